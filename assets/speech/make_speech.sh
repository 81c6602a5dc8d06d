#!/usr/bin/env bash
# Makes the game's five spoken phrases: espeak-ng speaks them, sox turns
# them into what the speaker plays: raw unsigned 8-bit mono at 26000 Hz, no
# header (the rate the pulse-width player reaches on the emulated machine;
# see README.md). The RAW files are checked in; run this again only to
# change a phrase. Needs: espeak-ng, sox.
set -euo pipefail
cd "$(dirname "$0")"
RATE=26000
speak() {  # speak NAME "text" [espeak options...]
    local name=$1 text=$2
    shift 2
    espeak-ng -v en-us -s 150 -a 180 "$@" -w "/tmp/$name.$$.wav" "$text"
    # Cut the silence around it, lift the quiet parts (the speaker has little
    # headroom), bring the peak to full scale, resample.
    sox "/tmp/$name.$$.wav" -r $RATE -c 1 -b 8 -e unsigned-integer -t raw "$name.RAW" \
        silence 1 0.01 1% reverse silence 1 0.01 1% reverse \
        gain -6 highpass 150 compand 0.02,0.20 -60,-60,-30,-12,0,-3 -6 norm -1
    rm -f "/tmp/$name.$$.wav"
}
speak LETSGO "Let's go!"
speak XLIFE "Extra life!" -p 60
speak PAUSE "Pause."
speak CHEAT "Cheater!" -p 30
speak IAAAHOOO "Yeeee-haaa hoooo!" -p 80 -s 130
ls -l ./*.RAW
