#!/bin/sh
# Renders the guide's pictures from the scripts beside them, off screen, with the
# screenshot tool of a build (default build/): each script runs until the frame named
# here is shown, which is saved. The scripts are the guide's examples word for word (its
# test checks that).
#   docs/images/render.sh [BUILD_DIR]
set -eu
cd "$(dirname "$0")"
tool="${1:-../../build}/resources/kovrel_screenshot"
export SDL_VIDEODRIVER=dummy SDL_RENDER_DRIVER=software
"$tool" first_drawing.kv 1 first_drawing.png
"$tool" drawing_loop.kv 70 drawing_loop.png
"$tool" draw_and_fill.kv 1 draw_and_fill.png
"$tool" game_loop.kv 70 game_loop.png "40 key_down right" "60 key_up right"
