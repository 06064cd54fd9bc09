#!/usr/bin/env bash
# Makes the demo's movie (kept in this folder; the build copies it into the
# game's Mov folder): three seconds of moving colour bars, 320 by 240 at 15
# frames a second, Ogg Theora.  Needs gst-launch-1.0 (gstreamer1.0-tools)
# with gstreamer1.0-plugins-base; run it again only to change the movie.
set -euo pipefail
cd "$(dirname "$0")"
gst-launch-1.0 -q videotestsrc num-buffers=45 pattern=smpte horizontal-speed=4 \
  ! video/x-raw,width=320,height=240,framerate=15/1 ! videoconvert \
  ! theoraenc quality=6 keyframe-force=45 ! oggmux ! filesink location=sample.ogv
