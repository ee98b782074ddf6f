# The real tray monitor and control panel over many timer ticks and repaints:
# their GDI objects and kernel handles, counted from outside the process after a
# warm-up and again at the end, stay where they were. The GDI count may end a
# little lower: the display changes make the skin's pictures anew when they are
# next drawn, and a picture not drawn again since the last one is not counted.

LEAK_WARM_UP=300
LEAK_TICKS=10000

# Checks the output of a driver leaks-* command: both counts were shown to
# follow objects made in the driver itself (else a flat count proves nothing),
# every tick and repaint was handled, and nothing was left behind.
leaks_expect_flat() {  # output what
  local out=$1
  echo "$out"
  expect_eq "$(field gdi_count_follows <<<"$out")" 1 "GDI count of a process follows its objects"
  expect_eq "$(field handle_count_follows <<<"$out")" 1 "handle count of a process follows its handles"
  expect_eq "$(field ticks <<<"$out")" "$LEAK_TICKS" "$2: ticks"
  expect_eq "$(field failed <<<"$out")" 0 "$2: ticks or repaints not handled"
  [ "$(field gdi_before <<<"$out")" -gt 0 ] || fail "$2: no GDI objects counted"
  [ "$(field handles_before <<<"$out")" -gt 0 ] || fail "$2: no handles counted"
  [ "$(field gdi_after <<<"$out")" -le "$(field gdi_before <<<"$out")" ] ||
    fail "$2: GDI objects after $LEAK_TICKS ticks: $(field gdi_after <<<"$out"), $(field gdi_before <<<"$out") before"
  expect_eq "$(field handles_after <<<"$out")" "$(field handles_before <<<"$out")" \
    "$2: kernel handles after $LEAK_TICKS ticks"
}

# The text of the Run value, empty when there is none.
leaks_run_value() {
  { wine reg query "$TW_RUN_KEY" /v Tidewarden 2>/dev/null || true; } | tr -d '\r' |
    sed -n 's/^ *Tidewarden *REG_SZ *//p'
}

# The monitor writes its Run value at start and again as it ends; once the
# process is gone the value is put back as it was, or removed.
LEAKS_RUN_VALUE=''
leaks_tray_cleanup() {
  local i
  for i in $(seq 1 50); do
    [ "$(driver mutex tray | field exists)" = 0 ] && break
    sleep 0.1
  done
  if [ -n "$LEAKS_RUN_VALUE" ]; then
    wine reg add "$TW_RUN_KEY" /v Tidewarden /t REG_SZ /d "$LEAKS_RUN_VALUE" /f >/dev/null 2>&1 || true
  else
    wine reg delete "$TW_RUN_KEY" /v Tidewarden /f >/dev/null 2>&1 || true
  fi
  return 0
}

test_leaks_tray_ticks_and_redraws_keep_handles_flat() {
  # A registered (stopped) service, as on a user's machine. Every 200th tick the
  # driver also sends a display change, after which the gauge makes its drawing
  # objects again.
  service_present
  LEAKS_RUN_VALUE=$(leaks_run_value)
  on_exit leaks_tray_cleanup
  tray_start
  local out
  out=$(driver leaks-tray "$TRAY_TITLE" $LEAK_WARM_UP $LEAK_TICKS)
  leaks_expect_flat "$out" twtray
  # The gauge can only be drawn anew when the available memory changes, which
  # Wine lets a process see once a second: the driver moved it every second, and
  # saw it change itself.
  [ "$(field available_changes <<<"$out")" -ge $(($(field elapsed_ms <<<"$out") / 4000)) ] ||
    fail "the available memory hardly changed during the ticks"
  [ "$(field busy_ticks <<<"$out")" -gt 0 ] || fail "no tick showed the busy picture"
  expect_eq "$(driver tray-entry "$TRAY_TITLE" | field entry)" 1 "the monitor's entry after the ticks"
}

# Every 200 ticks another page comes forward and goes again and the main window
# hears of a display change (the skin's kept bitmaps are made again). The
# service stays stopped throughout: a change of its state would bring the
# other picture of the service button into the skin's bitmaps, once.
test_leaks_control_panel_ticks_and_repaints_keep_handles_flat() {
  xdotool mousemove 1000 750  # no tip over the page
  service_present
  service_stop
  panel_open
  local out
  out=$(driver leaks-panel "page:$IDD_MEMORY_STATUS" $LEAK_WARM_UP $LEAK_TICKS)
  leaks_expect_flat "$out" tw
  expect_eq "$(field still_open <<<"$out")" 1 "the main window after the ticks"
  [ "$(field page_repaints <<<"$out")" -gt 0 ] && [ "$(field window_repaints <<<"$out")" -gt 0 ] ||
    fail "the page or the main window was not repainted"
  panel_close
}
