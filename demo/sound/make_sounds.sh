#!/usr/bin/env bash
# Makes the demo's plain WAVE files (kept in this folder; the build scrambles
# them into the game's sound files).  Needs sox and espeak-ng; run it again
# only to change the sounds.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fmt=(-r 22050 -c 1 -b 16 -e signed-integer)

# Effects: a chime and a click.
sox -n "${fmt[@]}" se_chime.wav synth 0.5 sine 880 sine 1320 remix - fade l 0 0.5 0.45 gain -3
sox -n "${fmt[@]}" se_click.wav synth 0.08 pluck A5 fade l 0 0.08 0.07 gain -2
# The choices' sounds: a soft tick when the pointer comes onto a choice, a
# brighter one when a choice is taken.
sox -n "${fmt[@]}" sys_hover.wav synth 0.05 sine 1760 fade l 0 0.05 0.045 gain -12
sox -n "${fmt[@]}" sys_click.wav synth 0.12 sine 1320 sine 1980 remix - fade l 0 0.12 0.11 gain -6

# A voice line.
espeak-ng -v en -s 150 -w "$tmp/voice.wav" "Welcome to the TALVEK demo."
sox "$tmp/voice.wav" "${fmt[@]}" koe_0001.wav gain -n -3

# Music: a one-second intro, then a four-second phrase that loops (the loop
# point, 22050 frames, is in the demo's configuration).
note() { sox -n "${fmt[@]}" "$tmp/$1.wav" synth "$2" pluck "$3" pluck "$4" remix - fade l 0 "$2" 0.05; }
i=0
for n in "0.5 C3 G3" "0.5 G3 D4"; do note "i$i" $n; i=$((i+1)); done
sox "$tmp"/i0.wav "$tmp"/i1.wav "$tmp/intro.wav"
i=0
for n in "0.25 C4 E4" "0.25 E4 G4" "0.25 G4 C5" "0.25 E4 G4" \
         "0.25 A3 C4" "0.25 C4 E4" "0.25 E4 A4" "0.25 C4 E4" \
         "0.25 F3 A3" "0.25 A3 C4" "0.25 C4 F4" "0.25 A3 C4" \
         "0.25 G3 B3" "0.25 B3 D4" "0.25 D4 G4" "0.25 B3 D4"; do
    note "l$(printf %02d $i)" $n
    i=$((i+1))
done
sox "$tmp"/l*.wav "$tmp/loop.wav"
sox "$tmp/intro.wav" "$tmp/loop.wav" "${fmt[@]}" bgm01.wav gain -n -4
