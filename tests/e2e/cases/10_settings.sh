# The settings store on the real registry, written by the real settings code.

# Defaults that follow the machine's memory, computed independently of the programs.
expected_ram_available() { local b=$1 v=$(($1 >> 23)); echo $((v > 2060 ? 2060 : v)); }
expected_max_cache_size() {
  local v=$(( ($1 / 102400) * 78 ))
  v=$(( v & ~511 ))
  echo $((v > 2095083 ? 2095083 : v))
}

check_common_defaults() {  # physical-bytes
  expect_eq "$(reg_dword "$TW_SETTINGS_KEY" RamAvailable)" "$(expected_ram_available "$1")" RamAvailable
  expect_eq "$(reg_dword "$TW_SETTINGS_KEY" MaxCacheSize)" "$(expected_max_cache_size "$1")" MaxCacheSize
  expect_eq "$(reg_dword "$TW_SETTINGS_KEY" DataSafe)" 1 DataSafe
  expect_eq "$(reg_dword "$TW_SETTINGS_KEY" CacheUsage)" 12 CacheUsage
  expect_eq "$(reg_dword "$TW_SETTINGS_KEY" BasedOnRam)" 72 BasedOnRam
  expect_eq "$(reg_dword "$TW_SETTINGS_KEY" CacheCheck)" 1 CacheCheck
}

test_settings_service_first_start_creates_its_values() {
  reg_delete_key "$TW_SETTINGS_KEY"
  local memory basic
  memory=$(driver memory)
  basic=$(field basic_total <<<"$memory")
  driver settings service >/dev/null
  check_common_defaults "$basic"
  expect_eq "$(reg_dword "$TW_SETTINGS_KEY" MemoryFurlexPlus)" 0 "MemoryFurlexPlus (service)"
  # The mode and the auto-optimise values are the cache manager's to read later.
  for name in Settings AutoOptHour IsAutoOptHour; do
    expect_eq "$(reg_value "$TW_SETTINGS_KEY" $name)" "" "$name before the cache manager runs"
  done
}

test_settings_control_panel_first_start_creates_every_value() {
  reg_delete_key "$TW_SETTINGS_KEY"
  local memory extended
  memory=$(driver memory)
  extended=$(field extended_total <<<"$memory")
  driver settings panel >/dev/null
  check_common_defaults "$extended"
  expect_eq "$(reg_dword "$TW_SETTINGS_KEY" MemoryFurlexPlus)" 1 "MemoryFurlexPlus (control panel)"
  expect_eq "$(reg_dword "$TW_SETTINGS_KEY" Settings)" 0 Settings
  expect_eq "$(reg_dword "$TW_SETTINGS_KEY" AutoOptHour)" 2 AutoOptHour
  expect_eq "$(reg_dword "$TW_SETTINGS_KEY" IsAutoOptHour)" 1 IsAutoOptHour
}

test_settings_read_clamps_and_foreign_types() {
  reg_delete_key "$TW_SETTINGS_KEY"
  wine reg add "$TW_SETTINGS_KEY" /v MaxCacheSize /t REG_DWORD /d 3000000 /f >/dev/null
  wine reg add "$TW_SETTINGS_KEY" /v Settings /t REG_SZ /d 3 /f >/dev/null
  # The control panel's settings object reads them clamped.
  local read
  read=$(driver panel-settings)
  expect_eq "$(field mode <<<"$read")" 0 "a string-typed Settings must read 0"
  expect_eq "$(field max_cache_size <<<"$read")" 2095083 "MaxCacheSize must read at its ceiling"
  # A wrong-typed value is left alone; the stored ceiling is kept as stored.
  expect_eq "$(reg_value "$TW_SETTINGS_KEY" Settings)" "REG_SZ 3" "Settings stays a string"
  expect_eq "$(reg_dword "$TW_SETTINGS_KEY" MaxCacheSize)" 3000000 "MaxCacheSize as stored"
}

test_rights_test_sees_elevation() {
  expect_eq "$(driver rights | field admin)" 1 "elevated process"
  expect_eq "$(driver limited rights | field admin)" 0 "process on the linked limited token"
}

test_settings_store_nothing_without_rights() {
  reg_delete_key "$TW_SETTINGS_KEY"
  driver settings panel >/dev/null
  local out
  out=$(driver limited set-mode 3)
  expect_eq "$(field can_write <<<"$out")" 0 "CanWrite without rights"
  expect_eq "$(field result <<<"$out")" 0 "setter result without rights"
  expect_eq "$(reg_dword "$TW_SETTINGS_KEY" Settings)" 0 "Settings after a refused write"
  out=$(driver set-mode 3)
  expect_eq "$(field result <<<"$out")" 3 "setter result with rights"
  expect_eq "$(reg_dword "$TW_SETTINGS_KEY" Settings)" 3 "Settings after a write"
}
