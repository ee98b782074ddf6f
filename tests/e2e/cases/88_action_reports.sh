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
