# The Windows Installer packages, for fleets: Tidewarden-x64.msi (the 64-bit
# programs) and Tidewarden.msi (the 32-bit ones), built from
# installer/tidewarden.wxs. The package of this prefix's kind runs through
# msiexec, silently, as a management suite deploys it; both are checked by
# reading their tables and files (where the kernel runs no 32-bit code that is
# all the 32-bit package gets here). Uses the helpers of 90_installer.sh.

TW_MSI_SOURCE_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
TW_EVENT_SOURCE_KEY='HKLM\System\CurrentControlSet\Services\EventLog\Application\Tidewarden'
TW_PRODUCTS_KEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
TW_UPGRADE_CODE='{093973CE-6C98-4DA6-AFD3-8DB381CF4F73}'

# The package of this prefix's kind.
msi_under_test() {
  if [ "$TW_WINE_ARCH" = win64 ]; then echo "$TW_WINDOWS_BUILD/Tidewarden-x64.msi"; else echo "$TW_WINDOWS_BUILD/Tidewarden.msi"; fi
}

# The version the packages carry: resources/version.h's four numbers.
msi_version() {
  awk '$1 == "#define" && $2 ~ /^TW_VERSION_(MAJOR|MINOR|PATCH|BUILD)$/ { v = v (v == "" ? "" : ".") $3 } END { print v }' \
    "$TW_MSI_SOURCE_ROOT/resources/version.h"
}

# A package of an older version with this build's programs, made as the build
# makes the real one.
build_older_package() {  # output version
  local arch=x86
  [ "$TW_WINE_ARCH" = win64 ] && arch=x64
  bash "$TW_MSI_SOURCE_ROOT/installer/build_msi.sh" "$1" "$arch" "$2" "$TW_WINDOWS_BUILD" \
    "$TW_PRODUCT_BUILD/tidewarden.chm" "$TW_WINDOWS_BUILD/PolicyDefinitions" 2>/dev/null ||
    fail "no package of version $2"
}

# One row of a table of a package: the fields of the row whose first field is $3.
msi_row() {  # package table key
  msiinfo export "$1" "$2" | tail -n +4 | tr -d '\r' | awk -F'\t' -v k="$3" '$1 == k'
}

msi_property() {  # package property
  msi_row "$1" Property "$2" | cut -f2
}

# msiexec without any window (/qn), logged into the artifacts; its exit code as
# a Linux process ends with it: the low eight bits (1603, a failed
# installation, comes out as 67).
run_msiexec() {  # log-name msiexec-args...
  local log="$TW_ARTIFACTS/msi-$1.log" rc=0
  shift
  wine msiexec "$@" /qn /l*v "$(winepath -w "$log")" || rc=$?
  echo "$rc"
}

# The product of the package is registered with the system, with its version.
check_product_registered() {  # package
  local code
  code=$(msi_property "$1" ProductCode)
  expect_eq "$(reg_text "$TW_PRODUCTS_KEY\\$code" DisplayVersion)" "$(msi_property "$1" ProductVersion)" \
    "registered version of $(basename "$1")"
  expect_eq "$(reg_text "$TW_PRODUCTS_KEY\\$code" DisplayName)" "Quenvolt Tidewarden" "registered product name"
}

check_product_gone() {  # package
  if wine reg query "$TW_PRODUCTS_KEY\\$(msi_property "$1" ProductCode)" >/dev/null 2>&1; then
    fail "$(basename "$1") is still registered"
  fi
}

# What a package installation holds: the service registered for automatic start
# under the local system account from the installed program and running, its
# event source, the tray monitor's start at logon (a quoted path) and the Start
# menu entries.
check_package_installation() {
  check_installed_files "$TW_INSTALL_WIN" no-uninstaller
  wait_service_state RUNNING 10
  # The installer's service table registers its key file's path; this Wine does
  # so without quotes (Program Files lets only administrators add a program
  # that an unquoted path could reach first).
  expect_eq "$(reg_text "$TW_SERVICE_KEY" ImagePath | tr -d '"')" "$TW_INSTALL_WIN\\twsrv.exe" "registered service program"
  expect_eq "$(reg_dword "$TW_SERVICE_KEY" Start)" 2 "service start type (automatic)"
  expect_eq "$(reg_text "$TW_SERVICE_KEY" ObjectName)" LocalSystem "service account"
  expect_eq "$(reg_text "$TW_SERVICE_KEY" DisplayName)" "Tidewarden Performance Optimizer and Tuner Service" \
    "service display name"
  expect_eq "$(prefix_pids "$TW_INSTALL_WIN\\twsrv.exe" | wc -l)" 1 "services running from the installation"
  expect_eq "$(reg_value "$TW_EVENT_SOURCE_KEY" EventMessageFile | cut -d' ' -f1)" REG_EXPAND_SZ \
    "type of the event source's message file"
  expect_eq "$(reg_text "$TW_EVENT_SOURCE_KEY" EventMessageFile)" "$TW_INSTALL_WIN\\twsrv.exe" \
    "message file of the event source"
  expect_eq "$(reg_dword "$TW_EVENT_SOURCE_KEY" TypesSupported)" 7 "event types of the event source"
  expect_eq "$(reg_text "$TW_RUN_KEY" Tidewarden)" "\"$TW_INSTALL_WIN\\twtray.exe\"" "Run value"
  local menu
  menu=$(start_menu_dir)
  [ -n "$menu" ] || fail "no Start menu folder Tidewarden"
  expect_eq "$(ls "$menu" | tr '\n' '|')" \
    "Tidewarden Control Panel.lnk|Tidewarden Help.lnk|Tidewarden Tray Monitor.lnk|Uninstall Tidewarden.lnk|" \
    "Start menu shortcuts"
}

# "name=value" of the settings a package may set first, and of the mode.
package_settings() {
  local name
  for name in Settings MemoryFurlexPlus RamAvailable DataSafe; do
    echo "$name=$(reg_dword "$TW_SETTINGS_KEY" $name)"
  done
}

# Nothing of the package is left but the settings, as they were.
check_package_removed() {  # package settings
  local package=$1
  if wine reg query "$TW_SERVICE_KEY" >/dev/null 2>&1; then fail "the service is still registered"; fi
  expect_eq "$(service_state)" none "state of the removed service"
  if wine reg query "$TW_EVENT_SOURCE_KEY" >/dev/null 2>&1; then fail "the event source is still registered"; fi
  if reg_text "$TW_RUN_KEY" Tidewarden >/dev/null; then fail "the Run value is still there"; fi
  check_product_gone "$package"
  [ ! -e "$(prefix_path "$TW_INSTALL_WIN")" ] || fail "left in $TW_INSTALL_WIN: $(ls -R "$(prefix_path "$TW_INSTALL_WIN")")"
  [ -z "$(start_menu_dir)" ] || fail "the Start menu folder is still there"
  expect_eq "$(prefix_pids "$TW_INSTALL_WIN\\" | wc -l)" 0 "programs still running from the installation"
  expect_eq "$(package_settings)" "$2" "settings after the uninstallation"
}

test_msi_installs_upgrades_and_uninstalls_silently() {
  local package old="$TW_ARTIFACTS/Tidewarden-older.msi" rc
  package=$(msi_under_test)
  [ -f "$package" ] || fail "no package $package"
  installer_prefix_begin
  build_older_package "$old" 0.9.0.0

  # A setting the machine has already (an earlier installation's) stays as it
  # is; the properties set the others.
  wine reg add "$TW_SETTINGS_KEY" /v RamAvailable /t REG_DWORD /d 123 /f >/dev/null
  rc=$(run_msiexec older-install /i "$(winepath -w "$old")" MODE=2 RAMAVAILABLE=300 DATASAFE=0)
  expect_eq "$rc" 0 "exit code of the first installation"
  check_package_installation
  check_product_registered "$old"
  # MemoryFurlexPlus was not given: the service creates it with its own default,
  # once it has started (the installation does not wait for that).
  local i
  for i in $(seq 1 100); do
    [ -n "$(reg_value "$TW_SETTINGS_KEY" MemoryFurlexPlus)" ] && break
    sleep 0.1
  done
  expect_eq "$(package_settings | tr '\n' ' ')" "Settings=2 MemoryFurlexPlus=0 RamAvailable=123 DataSafe=0 " \
    "settings after the first installation"

  # The user's own choice, through the programs' own settings code.
  driver set-mode 3 >/dev/null
  local settings service
  settings=$(package_settings)
  expect_eq "$(grep '^Settings=' <<<"$settings")" Settings=3 "the mode just set"
  service=$(prefix_pids "$TW_INSTALL_WIN\\twsrv.exe")

  # The current package over the older one: one product, in place, the service
  # restarted from the new files, and no first setting overwrites a setting.
  rc=$(run_msiexec upgrade /i "$(winepath -w "$package")" MODE=1 DATASAFE=1 MEMORYFURLEXPLUS=1 RAMAVAILABLE=900)
  expect_eq "$rc" 0 "exit code of the upgrade"
  check_package_installation
  check_product_registered "$package"
  check_product_gone "$old"
  [ "$(prefix_pids "$TW_INSTALL_WIN\\twsrv.exe")" != "$service" ] || fail "the upgrade did not restart the service"
  expect_eq "$(package_settings)" "$settings" "settings after the upgrade"

  # The uninstallation: nothing left but the settings.
  rc=$(run_msiexec uninstall /x "$(winepath -w "$package")")
  expect_eq "$rc" 0 "exit code of the uninstallation"
  check_package_removed "$package" "$settings"

  # Installed and removed again at once: the service, stopped inside the pause
  # after its first optimisation, ends in time for the removal.
  rc=$(run_msiexec reinstall /i "$(winepath -w "$package")")
  expect_eq "$rc" 0 "exit code of the second installation"
  rc=$(run_msiexec quick-uninstall /x "$(winepath -w "$package")")
  expect_eq "$rc" 0 "exit code of the uninstallation right after the installation"
  check_package_removed "$package" "$settings"
}

# A first setting outside what the programs take, or an installation by the
# setup program already there, stops the package before it changes anything.
test_msi_refuses_bad_first_settings_and_a_setup_program_installation() {
  local package rc property
  package=$(msi_under_test)
  installer_prefix_begin
  for property in MODE=4 MODE=auto MEMORYFURLEXPLUS=2 RAMAVAILABLE=0 RAMAVAILABLE=2061 RAMAVAILABLE=many DATASAFE=on; do
    rc=$(run_msiexec "refused-${property/=/-}" /i "$(winepath -w "$package")" "$property")
    expect_eq "$rc" $((1603 % 256)) "exit code with $property"
  done
  wine reg add "$TW_UNINSTALL_KEY" /v InstallLocation /d "$TW_INSTALL_WIN" /f >/dev/null
  rc=$(run_msiexec refused-setup-program /i "$(winepath -w "$package")")
  expect_eq "$rc" $((1603 % 256)) "exit code beside the setup program's installation"
  # (This Wine logs no launch condition's message; the package found the
  # installation it names.)
  grep -qF "SetupProgramFolder = $TW_INSTALL_WIN" "$TW_ARTIFACTS/msi-refused-setup-program.log" ||
    fail "the package did not find the setup program's installation"

  if wine reg query "$TW_SERVICE_KEY" >/dev/null 2>&1; then fail "a refused package registered the service"; fi
  if wine reg query "$TW_SETTINGS_KEY" >/dev/null 2>&1; then fail "a refused package stored settings"; fi
  [ ! -e "$(prefix_path "$TW_INSTALL_WIN")/twsrv.exe" ] || fail "a refused package installed files"
}

# Both packages, read: the programs of their own build (the 32-bit package the
# 32-bit ones, for 32-bit Windows only), the help file and the templates; one
# upgrade code and this version; the service tables; the first settings stored
# only where missing and kept when the product goes.
test_msi_packages_carry_their_build_and_tables() {
  local arch package build template bits out file version
  version=$(msi_version)
  for arch in x86 x64; do
    if [ $arch = x64 ]; then
      package="${TW_PRODUCT_BUILD%/*}/win64/Tidewarden-x64.msi" build="${TW_PRODUCT_BUILD%/*}/win64"
      template="x64;1033" bits=256
    else
      package="$TW_PRODUCT_BUILD/Tidewarden.msi" build=$TW_PRODUCT_BUILD template="Intel;1033" bits=0
    fi
    [ -f "$package" ] || fail "no package $package"
    expect_eq "$(msiinfo suminfo "$package" | tr -d '\r' | sed -n 's/^Template: //p')" "$template" "platform of $package"
    expect_eq "$(msi_property "$package" UpgradeCode)" "$TW_UPGRADE_CODE" "upgrade code of $package"
    expect_eq "$(msi_property "$package" ProductVersion)" "$version" "version of $package"

    out=$(mktemp -d)
    msiextract -C "$out" "$package" >/dev/null || fail "msiextract cannot read $package"
    for file in twsrv.exe twtray.exe tw.exe update.dll; do
      cmp -s "$(find "$out" -name "$file")" "$build/$file" || fail "$file in $package is not the $arch build's"
    done
    cmp -s "$(find "$out" -name tidewarden.chm)" "$TW_PRODUCT_BUILD/tidewarden.chm" || fail "help file in $package"
    cmp -s "$(find "$out" -name tidewarden.admx)" "$build/PolicyDefinitions/tidewarden.admx" || fail "template in $package"
    cmp -s "$(find "$out" -name tidewarden.adml)" "$build/PolicyDefinitions/en-US/tidewarden.adml" ||
      fail "language file in $package"
    expect_eq "$(find "$out" -type f | wc -l)" 7 "files in $package"
    rm -rf "$out"

    # Every component in the registry view and Program Files of its programs.
    expect_eq "$(msiinfo export "$package" Component | tail -n +4 | awk -F'\t' -v b=$bits \
      'int($4 / 256) % 2 != b / 256 { print $1 }')" "" "components of the other kind in $package"
    expect_eq "$(msi_row "$package" Directory TidewardenFolder | cut -f2)" \
      "$([ $arch = x64 ] && echo ProgramFiles64Folder || echo ProgramFilesFolder)" "folder of $package"
    # Service: own process (16), automatic (2), errors ignored (0), the local
    # system account; started on installation, stopped on both, deleted on
    # removal (1 + 2 + 32 + 128), waiting for each.
    expect_eq "$(msi_row "$package" ServiceInstall InstallService | cut -f2-6,9)" \
      "$(printf 'Tidewarden Service\tTidewarden Performance Optimizer and Tuner Service\t16\t2\t0\t')" \
      "service entry of $package"
    expect_eq "$(msi_row "$package" ServiceControl ControlService | cut -f2,3,5)" \
      "$(printf 'Tidewarden Service\t163\t1')" "service control of $package"
    local name attributes
    for name in Mode MemoryFurlexPlus RamAvailable DataSafe; do
      attributes=$(msi_row "$package" Component "First$name" | cut -f4)
      expect_eq "$((attributes & 16))" 16 "First$name of $package is permanent"
      expect_eq "$(msi_row "$package" Component "First$name" | cut -f5)" \
        "$(tr '[:lower:]' '[:upper:]' <<<"$name") <> \"\" AND NOT Stored$name" \
        "condition of First$name in $package"
    done
  done
  msiinfo export "$TW_PRODUCT_BUILD/Tidewarden.msi" LaunchCondition | grep -q "^Installed OR NOT Msix64"$'\t' ||
    fail "the 32-bit package does not refuse 64-bit Windows"
}
