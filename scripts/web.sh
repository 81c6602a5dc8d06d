#!/usr/bin/env bash
# The programs as web pages:
#   scripts/web.sh build   installs what is missing (apt-get), builds the
#                          programs' data natively (build/, or the configured
#                          folder PLANOR_NATIVE_BUILD), configures build-web/
#                          with emscripten and lays the pages out in
#                          build-web/site/ (PLANOR_WEB_DIR: another folder
#                          than build-web/)
#   scripts/web.sh serve   serves the site on 127.0.0.1 (PORT, default 8097)
#                          and prints its address
#   scripts/web.sh test    builds, then runs the pages in headless Chromium
#                          (tests/web: puppeteer-core from npm, as pinned in
#                          its package-lock.json, driving /usr/bin/chromium)
# The site is static: any web server can serve the folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
web=${PLANOR_WEB_DIR:-$root/build-web}
site=$web/site
# emscripten's tools find Debian's node modules here.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

usage() { echo "usage : scripts/web.sh build | serve | test" >&2; exit 2; }

# The pages: program, title, what the query means (arguments: a command
# line; input: lines typed at the program's prompt; none), whether the page
# shows the program's files, and the hint under the picture.
PAGES=(
  "blixor97|the game|none|0|Enter starts a game, Esc ends it. Steer with the mouse (click the picture), or press K for the arrow keys; Ctrl or a mouse button fires, P pauses."
  "tavi|the bitmap editor|arguments|1|Paint with the mouse, F1 for help, L and S load and save. The page's query is the command line: tavi.html?/m+5+PIC.PBM"
  "modeshow|the Mode X resolutions|input|0|The query picks the mode: modeshow.html?8 (0 to 13); without one it asks in the text below."
  "fontshow|the fonts|none|0|A key goes on."
  "hwshow|the hardware report|none|0|The report appears below."
  "tutordemo|the tutorial|none|0|Keys as the screen says; Esc ends it."
  "bmbench|the bitmap benchmark|arguments|0|The query names a PBM file of its data: bmbench.html?bird.pbm"
  "flipshow|page flipping|none|0|Esc ends it."
)

install_missing() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return
  echo "installing: ${missing[*]}"
  local as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get -o DPkg::Lock::Timeout=900 install -y -q "${missing[@]}" ||
    { "${as_root[@]}" apt-get update -q &&
      "${as_root[@]}" apt-get -o DPkg::Lock::Timeout=900 install -y -q "${missing[@]}"; }
}

# Replaces @NAME@ fields of the page template.
page() {
  local program=$1 title=$2 query=$3 files=$4 hint=$5
  sed -e "s|@PROGRAM@|$program|g" -e "s|@TITLE@|$title|g" -e "s|@QUERY@|$query|g" \
      -e "s|@FILES@|$files|g" -e "s|@HINT@|$hint|g" "$root/platform/host/web/page.html"
}

index() {
  cat <<HEAD
<!doctype html>
<html lang="en">
<head><meta charset="utf-8"><title>planor in the browser</title><link rel="stylesheet" href="planor.css"><link rel="icon" href="data:,"></head>
<body>
<header><b>planor</b>: the programs in the browser</header>
<p class="note">Nothing is installed: each page runs its program on an emulated PC. What a program saves
  stays in this browser. There is no CD drive and no PNG screenshots here.</p>
<div class="programs">
HEAD
  for entry in "${PAGES[@]}"; do
    IFS='|' read -r program title _ _ _ <<<"$entry"
    local picture="<span></span>"
    [ -f "$site/screenshots/$program.png" ] && picture="<img src=\"screenshots/$program.png\" alt=\"$program\">"
    echo "<a href=\"$program.html\">$picture<b>$program</b>: $title</a>"
  done
  echo "</div></body></html>"
}

build() {
  install_missing emscripten python3
  local native=${PLANOR_NATIVE_BUILD:-$root/build}
  if [ -n "${PLANOR_NATIVE_BUILD:-}" ]; then
    [ -f "$native/CMakeCache.txt" ] || { echo "web.sh: PLANOR_NATIVE_BUILD=$native is not a configured build folder" >&2; exit 2; }
    cmake --build "$native" --target programs
  else
    "$root/scripts/setup.sh" default programs
  fi
  if [ ! -f "$web/CMakeCache.txt" ]; then
    emcmake cmake -S "$root" -B "$web" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLANOR_NATIVE_BUILD="$native"
  fi
  cmake --build "$web" --target programs
  rm -rf "$site.new"
  mkdir -p "$site.new/screenshots"
  cp "$web"/pages/*.js "$web"/pages/*.wasm "$site.new/"
  cp "$web"/pages/*.data "$site.new/" 2>/dev/null || true
  cp "$root/platform/host/web/planor.css" "$root/platform/host/web/planor-page.js" "$site.new/"
  cp "$root"/docs/screenshots/*.png "$site.new/screenshots/"
  for entry in "${PAGES[@]}"; do
    IFS='|' read -r program title query files hint <<<"$entry"
    page "$program" "$title" "$query" "$files" "$hint" >"$site.new/$program.html"
  done
  site=$site.new index >"$site.new/index.html"
  rm -rf "$site"
  mv "$site.new" "$site"
  echo "web.sh: the pages are in $site (scripts/web.sh serve shows them)"
}

serve() {
  [ -f "$site/index.html" ] || { echo "web.sh: no pages yet: run scripts/web.sh build first" >&2; exit 2; }
  local port=${PORT:-8097}
  [[ "$port" =~ ^[0-9]+$ ]] && [ "$port" -ge 1 ] && [ "$port" -le 65535 ] ||
    { echo "web.sh: PORT=$port is not a port number (1 to 65535)" >&2; exit 2; }
  echo "web.sh: serving $site at http://127.0.0.1:$port/ (Ctrl+C stops)"
  exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$site"
}

browser_test() {
  build
  install_missing chromium
  # npm may come with node itself rather than as a package of its own.
  command -v npm >/dev/null || install_missing npm
  # npm brings the driver only: it never downloads a browser of its own.
  (cd "$root/tests/web" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
  PLANOR_SITE=$site node --test "$root/tests/web/"
}

case "${1:-}" in
  build) build ;;
  serve) serve ;;
  test) browser_test ;;
  *) usage ;;
esac
