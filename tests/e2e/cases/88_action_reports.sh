# What a squeeze or an emptying of the cache the user asked for did: the
# optimise page says it in a line under each button, the tray monitor in a
# notification balloon, once the action has ended and once per action.

REPORT_PAGE="page:$IDD_OPTIMIZE"

# "Freed 812 MB: available 1.25 GB → 2.04 GB", or a loss said as one.
REPORT_SQUEEZE_LINE='^Freed ([0-9.]+ (Bytes|KB|MB|GB): available [0-9.]+ (MB|GB) → [0-9.]+ (MB|GB)|nothing: available [0-9.]+ (MB|GB) → [0-9.]+ (MB|GB) \([0-9.]+ (Bytes|KB|MB|GB) less\))$'
REPORT_EMPTY_LINE='^(Emptied the cache|The cache did not shrink): [0-9.]+ (Bytes|KB|MB|GB) → [0-9.]+ (Bytes|KB|MB|GB); available [0-9.]+ (MB|GB) → [0-9.]+ (MB|GB)$'

# The text of a control, in UTF-8.
report_text() {  # window control
  driver texts "$1" "$2" 1 | sed -n 's/^text [0-9]* //p' | head -n 1
}

test_optimise_page_says_what_its_actions_did() {
  panel_open --page "$IDD_OPTIMIZE" optimizewnd
  local optimize empty line
  optimize=$(driver registered-message MSG_OPTIMIZE_SYS_MEM | field id)
  empty=$(driver registered-message MSG_EMPTY_SYS_CACHE | field id)
  expect_eq "$(report_text "$REPORT_PAGE" "$IDC_OPTIMIZE_REPORT")" "" "the squeeze line before any action"

  driver click "$REPORT_PAGE" "$empty"
  driver wait-text "$REPORT_PAGE" "$IDC_EMPTY_CACHE_REPORT" "available" 10000 >/dev/null ||
    fail "no line under Empty System Cache"
  line=$(report_text "$REPORT_PAGE" "$IDC_EMPTY_CACHE_REPORT")
  echo "empty: $line"
  [[ "$line" =~ $REPORT_EMPTY_LINE ]] || fail "the emptying's line: '$line'"

  # Three quick presses of Optimize Now: the squeeze they start is said once,
  # after it has ended, and not before.
  driver click "$REPORT_PAGE" "$optimize"
  driver click "$REPORT_PAGE" "$optimize"
  driver click "$REPORT_PAGE" "$optimize"
  driver squeeze-wait 1 5000 >/dev/null || fail "Optimize Now started no squeeze"
  expect_eq "$(report_text "$REPORT_PAGE" "$IDC_OPTIMIZE_REPORT")" "" "the squeeze line while it runs"
  driver squeeze-wait 0 120000 >/dev/null || fail "the squeeze did not end"
  driver wait-text "$REPORT_PAGE" "$IDC_OPTIMIZE_REPORT" "available" 5000 >/dev/null ||
    fail "no line under Optimize Now after its squeeze"
  line=$(report_text "$REPORT_PAGE" "$IDC_OPTIMIZE_REPORT")
  echo "optimize: $line"
  [[ "$line" =~ $REPORT_SQUEEZE_LINE ]] || fail "the squeeze's line: '$line'"
  # One line per action: the watch sees no second report come.
  expect_eq "$(driver texts "$REPORT_PAGE" "$IDC_OPTIMIZE_REPORT" 2000 | grep -c '^text ')" 1 \
    "reports of the one action"
  panel_close
}

test_tray_balloon_says_what_free_memory_did() {
  tray_start
  driver command "$TRAY_TITLE" "$ID_TRAY_BOOST"
  driver squeeze-wait 1 5000 >/dev/null || fail "Boost Memory Now started no squeeze"
  driver command "$TRAY_TITLE" "$ID_TRAY_BOOST"  # while it runs: no report of its own
  driver squeeze-wait 0 120000 >/dev/null || fail "the squeeze did not end"
  local out line
  out=$(driver balloon 10000 "available") || fail "no balloon after the squeeze: $out"
  line=$(sed -n 's/^balloon //p' <<<"$out")
  echo "balloon: $line"
  [[ "$line" =~ $REPORT_SQUEEZE_LINE ]] || fail "the balloon's text: '$line'"
  tray_stop
}

# The service with the settings' defaults does its first automatic
# optimisation; once its squeeze has ended it keeps the figures under the
# settings key, and the memory status page says them under the service line
# (and follows a newer record, or none, at its next samples).
LAST_OPTIMISATION_LINE='^Last automatic optimisation: [0-9]{2}:[0-9]{2}, freed ([0-9.]+ (MB|GB)|nothing \([0-9.]+ (MB|GB) less\))$'

# What a stored record's line says: its end as the clock shows it here, and
# the change of available memory in MB as the page sizes it.
last_optimisation_expected() {  # filetime before_mb after_mb
  local seconds=$((($1 - 116444736000000000) / 10000000))
  awk -v when="$(date -d "@$seconds" +%H:%M)" -v b="$2" -v a="$3" '
    function size(mb) { if (mb == 0) return "0 MB"; if (mb < 1024) return mb " MB"; return sprintf("%.2f GB", mb / 1024) }
    BEGIN { line = "Last automatic optimisation: " when
            if (a >= b) print line ", freed " size(a - b); else print line ", freed nothing (" size(b - a) " less)" }'
}

test_status_page_says_what_the_last_automatic_optimisation_did() {
  local status="page:$IDD_MEMORY_STATUS" started value record line total
  service_present
  service_stop
  on_exit 'wine net stop "$TW_SERVICE" >/dev/null 2>&1'
  # The settings' defaults: an automatic optimisation at the first tick.
  reg_unset "$TW_SETTINGS_KEY" IsAutoOptHour
  reg_unset "$TW_SETTINGS_KEY" AutoOptHour
  reg_unset "$TW_SETTINGS_KEY" LastOptimisation
  driver squeeze-wait 0 60000 >/dev/null || fail "a squeeze of another program is still running"
  started=$(date +%s)
  wine net start "$TW_SERVICE" >/dev/null 2>&1 || fail "net start failed"

  # Kept once the squeeze has ended: the service's next tick after it.
  for _ in $(seq 1 180); do
    value=$(reg_value "$TW_SETTINGS_KEY" LastOptimisation) || true
    [ -n "$value" ] && break
    sleep 1
  done
  echo "stored: $value"
  [[ "$value" =~ ^REG_SZ\ 1\;auto\;([0-9]+)\;([0-9]+)\;([0-9]+)$ ]] || fail "the stored record: '$value'"
  record=("${BASH_REMATCH[@]:1}")
  local ended=$(((record[0] - 116444736000000000) / 10000000))
  [ "$ended" -ge $((started - 1)) ] && [ "$ended" -le $(($(date +%s) + 1)) ] ||
    fail "the record ended at $(date -d "@$ended"), the service started at $(date -d "@$started")"

  xdotool mousemove 1000 750
  panel_open
  total=$(driver status-figures | field total_bytes)
  [ "${record[1]}" -gt 0 ] && [ "${record[1]}" -le $((total >> 20)) ] && [ "${record[2]}" -le $((total >> 20)) ] ||
    fail "available memory before and after (MB): ${record[1]}, ${record[2]} of $((total >> 20))"
  line=$(report_text "$status" "$IDC_STATUS_LAST_OPTIMISATION")
  echo "line: $line"
  [[ "$line" =~ $LAST_OPTIMISATION_LINE ]] || fail "the status page's line: '$line'"
  expect_eq "$line" "$(last_optimisation_expected "${record[@]}")" "the line for the stored record"
  window_shot "$PANEL_TITLE" tw-status-last-optimisation.png

  # A newer record shows at the next samples: a RAM relief of yesterday at this
  # time that left less available, the longest line there is (with its date),
  # and it fits its control. A garbled value shows no line.
  local yesterday=$(($(date +%s) - 86400))
  wine reg add "$TW_SETTINGS_KEY" /v LastOptimisation /t REG_SZ \
    /d "1;relief;$((yesterday * 10000000 + 116444736000000000));2000;977" /f >/dev/null
  driver wait-text "$status" "$IDC_STATUS_LAST_OPTIMISATION" "(1023 MB less)" 6000 >/dev/null ||
    fail "the line did not follow the newer record: '$(report_text "$status" "$IDC_STATUS_LAST_OPTIMISATION")'"
  line=$(report_text "$status" "$IDC_STATUS_LAST_OPTIMISATION")
  echo "line: $line"
  [[ "$line" == "Last automatic optimisation: "*"$(date -d "@$yesterday" +%Y)"*" $(date -d "@$yesterday" +%H:%M), freed nothing (1023 MB less)" ]] ||
    fail "an earlier day's line: '$line'"
  expect_texts_fit "$status" Tahoma 13 "$IDC_STATUS_LAST_OPTIMISATION"
  wine reg add "$TW_SETTINGS_KEY" /v LastOptimisation /t REG_SZ /d "1;relief;garbled;2000;1360" /f >/dev/null
  for _ in $(seq 1 30); do
    line=$(report_text "$status" "$IDC_STATUS_LAST_OPTIMISATION")
    [ -z "$line" ] && break
    sleep 0.2
  done
  expect_eq "$line" "" "the line for a garbled record"
  panel_close
  reg_unset "$TW_SETTINGS_KEY" LastOptimisation
}
