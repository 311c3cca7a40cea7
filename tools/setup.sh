#!/usr/bin/env bash
# Installs the Debian 12 packages the build needs (skipped when all are present) and configures
# the build tree. Sourced by tools/main.sh and tools/test.sh.
set -euo pipefail

PACKAGES=(
    build-essential cmake ninja-build pkg-config ccache patch
    libgtest-dev libgmock-dev libbenchmark-dev
    libfftw3-dev libsleef-dev nlohmann-json3-dev
    juce-modules-source
    libasound2-dev libfreetype-dev libx11-dev libxext-dev libxrandr-dev libxinerama-dev
    libxcursor-dev libxrender-dev libgl-dev libflac-dev libvorbis-dev libogg-dev
    libjpeg-dev libpng-dev zlib1g-dev
    locales libcairo2-dev libegl-dev libgl1-mesa-dri xvfb xauth imagemagick xdotool xclip
    python3-fonttools fonts-dejavu-core fonts-dejavu-extra fonts-roboto-unhinted
    libharfbuzz-dev libfribidi-dev libfontconfig-dev libunibreak-dev fonts-inter-variable
    liblilv-dev libsndfile1-dev libxtst-dev
)

# A caller may name a file of further packages, one a line ('#' starts a comment).
if [ -n "${HALDEN_EXTRA_PACKAGES:-}" ] && [ -f "$HALDEN_EXTRA_PACKAGES" ]; then
    while read -r line; do
        line="${line%%#*}"
        line="${line//[[:space:]]/}"
        [ -n "$line" ] && PACKAGES+=("$line")
    done < "$HALDEN_EXTRA_PACKAGES"
fi

# Root installs directly; anyone else through sudo (tools/test.sh uses the same for the locale).
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${HALDEN_BUILD_DIR:-$ROOT/build}"
export CCACHE_SLOPPINESS=time_macros
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
JOBS="${HALDEN_JOBS:-$(nproc)}"
# The CJK face the drawing generator sets the Japanese, Korean and Chinese labels in: Debian's
# fonts-wqy-microhei, unpacked into the build tree rather than installed, so that no program's
# default face changes (JUCE takes its default sans-serif face from the system's fonts).
CJK_FONT_DIR="$BUILD/_fonts/wqy-microhei"
if [ ! -f "$CJK_FONT_DIR/usr/share/fonts/truetype/wqy/wqy-microhei.ttc" ]; then
    mkdir -p "$CJK_FONT_DIR"
    ( cd "$CJK_FONT_DIR" && { apt-get download fonts-wqy-microhei >/dev/null 2>&1 \
        || { $SUDO apt-get update -qq && apt-get download fonts-wqy-microhei >/dev/null; }; } \
        && dpkg-deb -x fonts-wqy-microhei_*.deb . && rm -f fonts-wqy-microhei_*.deb )
fi
# The install step puts the same face beside the text fonts (tools/install-text-fonts.sh).
export HALDEN_CJK_FONT_FILE="$CJK_FONT_DIR/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DHALDEN_CJK_FONT_DIR="$CJK_FONT_DIR/usr/share/fonts/truetype/wqy" >/dev/null
