#!/usr/bin/env bash
# The real back end's input, as a window procedure gets it (the probe prints
# each message): clicks and keys sent faster than the probe's loop looks
# arrive all and in order with their virtual keys, the wheel as one message
# per notch; Alt alone gives the menu bar the keyboard (drawn highlighted),
# the arrows pass over a greyed item, Enter and mnemonics run items, a
# greyed item's mnemonic runs nothing; typing reaches a text box only while
# it has the focus; a key held while the program loses the keyboard gets its
# key-up before WM_KILLFOCUS.
set -u
source "$2/tests/desktop/lib.sh"
dt_init "$1" "$2"

probe="$DT_BUILD/tests/talvek-input-probe"
[ -x "$probe" ] || dt_fail "no $probe"
dt_start probe "$probe"
pid=$DT_PID
dt_wait_window "input probe" 20 "$pid"
wid=$DT_WID
log="$DT_TMP/probe.log"
dt_focus "$wid"
sleep 0.5

mark=0
since_mark() { tail -n +$((mark + 1)) "$log" | tr '\n' ' ' | sed 's/ *$//'; }
set_mark() { mark=$(wc -l < "$log"); }
# expect "WHAT" "LINES" [any]: waits up to 5 s for the probe to print
# exactly these lines since the mark (with "any", in any order: a menu
# command is posted behind the keys that are already waiting), then moves
# the mark past them.
lines() { if [ "$1" = any ]; then sed 's/ \([A-Z]\)/\n\1/g' | sort | tr '\n' ' '; else cat; fi; }
expect() {
    local what=$1 want end=$((SECONDS + 5)) got
    want=$(echo "$2" | lines "${3:-}")
    while :; do
        got=$(since_mark | lines "${3:-}")
        [ "$got" = "$want" ] && break
        if [ $SECONDS -ge $end ]; then
            dt_fail "$what: got '$(since_mark)', expected ${3:+(in any order) }'$2'"
        fi
        sleep 0.1
    done
    set_mark
    dt_note "$what: ok"
}
set_mark

# Ten clicks 5 ms apart: every press and release, in order, at the game-area
# position (the menu bar above it is 20 rows).
xdotool mousemove --sync --window "$wid" 100 200 click --repeat 10 --delay 5 1
want=""
for i in $(seq 10); do want="$want LDOWN 100 180 LUP 100 180"; done
expect "fast clicks" "${want# }"

# The wheel: one message per notch, +120 away from the player, -120 towards.
xdotool click --delay 5 4 click --delay 5 5 click --repeat 2 --delay 5 5
expect "wheel" "WHEEL 0 120 WHEEL 0 -120 WHEEL 0 -120 WHEEL 0 -120"

# Keys the program reads, 5 ms apart.
xdotool key --delay 5 Return space Escape Home End Prior Next ctrl a Left Up Right Down
want=""
for vk in 0D 20 1B 24 23 21 22 11 41 25 26 27 28; do want="$want KEYDOWN $vk 0 KEYUP $vk"; done
expect "fast keys" "${want# }"
xdotool key alt+F4
expect "Alt+F4" "SYSKEYDOWN 12 SYSKEYDOWN 73 SYSKEYUP 12 KEYUP 73"

# Alt alone: the bar takes the keyboard at its first item, highlighted.
xdotool key alt
expect "Alt alone" "SYSKEYDOWN 12 SYSKEYUP 12 MENUSELECT 11 0"
sleep 0.3
dt_screenshot "$DT_TMP/menu.png"
dt_expect_pixel "$DT_TMP/menu.png" $(($(dt_window_geometry "$wid" | cut -d' ' -f1) + 3)) \
    $(($(dt_window_geometry "$wid" | cut -d' ' -f2) + 3)) CCE8FF
xdotool key Right
expect "Right over the greyed item" "MENUSELECT 14 0"
xdotool key Return
expect "Enter" "COMMAND 14 0"
xdotool key alt Escape Return
expect "Esc leaves the bar" "SYSKEYDOWN 12 SYSKEYUP 12 MENUSELECT 11 0 KEYDOWN 0D 0 KEYUP 0D" any

# Mnemonics with Alt; the greyed item's does nothing.
xdotool key alt+t alt+g
expect "mnemonics" "SYSKEYDOWN 12 SYSKEYDOWN 54 SYSKEYUP 12 KEYUP 54 SYSKEYDOWN 12 SYSKEYDOWN 47 SYSKEYUP 12 KEYUP 47 COMMAND 14 0" any

# The text box: typing goes into it while it has the focus (its input
# method open), to the window's keys again once it is closed.
xdotool key alt+i
expect "box opens" "SYSKEYDOWN 12 SYSKEYDOWN 49 SYSKEYUP 12 COMMAND 17 0 KILLFOCUS COMMAND 452 256 KEYUP 49" any
sleep 0.3  # the next frame turns text input on
xdotool type --delay 40 "abc"
end=$((SECONDS + 5))
until since_mark | grep -q "TEXT abc"; do
    [ $SECONDS -ge $end ] && dt_fail "typing into the box: got '$(since_mark)'"
    sleep 0.1
done
since_mark | grep -q "KEYDOWN" && dt_fail "typed keys reached the window: $(since_mark)"
set_mark
xdotool key alt+c
expect "box closes" "COMMAND 18 0 COMMAND 452 512 SETFOCUS"
sleep 0.3
xdotool type --delay 40 "x"
expect "keys back to the window" "KEYDOWN 58 0 KEYUP 58"

# Ctrl held while another window takes the keyboard.
xdotool keydown ctrl
expect "Ctrl down" "KEYDOWN 11 0"
root=$(xwininfo -root | awk '/Window id/{print $4}')
xdotool windowfocus "$root"
sleep 0.5
xdotool keyup ctrl
expect "focus lost mid-press" "KEYUP 11 KILLFOCUS"
dt_focus "$wid"
expect "focus back" "SETFOCUS"

xdotool key alt+x
dt_expect_exit "$pid" 0 20
echo "ok"
