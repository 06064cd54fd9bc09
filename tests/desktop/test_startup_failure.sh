#!/usr/bin/env bash
# The demo started without its registry entry, as `talvek35 GAME_FOLDER`
# alone would: the registry failure box shows, and after it the program ends
# with exit code 1 and one line on the terminal naming the registry file and
# the key.  Then a game folder whose path CP932 cannot write (an accent):
# the configuration failure box shows, and the program ends with exit code 1.
set -u
source "$2/tests/desktop/lib.sh"
dt_init "$1" "$2"
export SDL_AUDIODRIVER=dummy

dt_copy_demo
dt_start game "$DT_BUILD/talvek35" "$DT_GAME"
pid=$DT_PID
dt_wait_window "ERROR - TALVEK35.EXE" 20 "$pid"
box=$DT_WID
sleep 0.5
dt_key "$box" Return
dt_expect_exit "$pid" 1 20
reg="$XDG_CONFIG_HOME/talvek/registry.reg"
grep -qF "talvek35: cannot read the registry file $reg: No such file or directory (the game reads [HKEY_CURRENT_USER\\Software\\Studio Talvek\\DEMO])" \
    "$DT_TMP/game.log" || dt_fail "unexpected output: $(dt_log game)"

accented="$DT_TMP/jeu-été"
mv "$DT_GAME" "$accented"
dt_start accented "$DT_BUILD/talvek35" "$accented"
pid=$DT_PID
dt_wait_window "ERROR - TALVEK35.DAT" 20 "$pid"
box=$DT_WID
sleep 0.5
dt_key "$box" Return
dt_expect_exit "$pid" 1 20
grep -qF "talvek35: the game folder $accented cannot be used (its path must be CP932 text)" \
    "$DT_TMP/accented.log" || dt_fail "unexpected output: $(dt_log accented)"
echo "ok"
