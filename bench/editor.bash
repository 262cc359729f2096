# Sourced by the bench scripts (after tests/e2e/lib.bash): driving the DXCC
# editor from the places the program's test hook reports, not from fixed
# offsets in its window, which differ with its size and place.

# Clicks the middle of the control whose place the hook writes as NAME.
click_at() { local x y; read -r x y <<<"$(e2e_state "$1")"; xdotool mousemove "$x" "$y" click 1; }

# editor_mark_stale WINDOW: types an edit into the Entity Name box of the
# editor WINDOW and waits for Save to be offered. Without a window manager a
# click may land before the window holds the keyboard, so it is tried again.
editor_mark_stale() {
  local editor=$1 _ return_ok=
  for _ in 1 2 3 4 5; do
    e2e_focus "$editor" DXCCdata || return 1
    e2e_until e2e_state_set EditorEntityNameAt || { echo "no Entity Name box on screen" >&2; return 1; }
    click_at EditorEntityNameAt
    for _ in $(seq 20); do e2e_state_is FocusControl "FieldBox(6)" && return_ok=1 && break; sleep 0.1; done
    [ -n "${return_ok:-}" ] && break
  done
  e2e_wait_for FocusControl "FieldBox(6)" || return 1
  xdotool type --delay 30 x
  e2e_wait_for EditorSaveCmd enabled
}
