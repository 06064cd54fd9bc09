#!/bin/bash
# Without a display the program ends at once with a clear message and exit
# code 1, before its start-up runs.
# shellcheck source=tests/desktop/lib.sh
source "$2/tests/desktop/lib.sh"
dt_init "$1" "$2"

[ -x "$DT_BUILD/talvek35" ] || dt_fail "talvek35 is not built"
dt_start talvek35 env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$DT_BUILD/talvek35" "$DT_TMP"
dt_expect_exit "$DT_PID" 1 20
grep -q "talvek35: cannot open the display" "$DT_TMP/talvek35.log" || dt_fail "unexpected output: $(dt_log talvek35)"
