#!/usr/bin/env bash
# Installs the interface's text fonts into the user's support folder, where the plug-in reads them:
# <data folder>/Tarnwell/.assets/.textv.1 (the variable text font), .text2v.1 (the second text font)
# and .textcjk.1 (the Japanese, Korean and Chinese letters), the data folder being $XDG_DATA_HOME
# when it is an absolute path, else ~/.local/share. The first two come from Debian's
# fonts-inter-variable (Inter.var.ttf and InterDisplay.var.ttf), the third is WenQuanYi Micro Hei
# (fonts-wqy-microhei, the face the drawn CJK labels are set in): $HALDEN_CJK_FONT_FILE, else the
# package's installed file, else the copy tools/setup.sh unpacks into build/_fonts. Each is copied
# under a temporary name and renamed into place, so a running plug-in never opens a half-written
# file. Without them the interface's text is drawn in the system's faces (and a Japanese, Korean or
# Chinese text in a system's CJK face, where it has one).
set -euo pipefail

SOURCE_DIR="${HALDEN_INTER_DIR:-/usr/share/fonts/truetype/inter-vf}"
if [ -n "${XDG_DATA_HOME:-}" ] && [ "${XDG_DATA_HOME#/}" != "$XDG_DATA_HOME" ]; then
    DATA="$XDG_DATA_HOME"
elif [ -n "${HOME:-}" ]; then
    DATA="$HOME/.local/share"
else
    echo "install-text-fonts: neither XDG_DATA_HOME (absolute) nor HOME is set" >&2
    exit 1
fi
ASSETS="$DATA/Tarnwell/.assets"
mkdir -p "$ASSETS"

install_one() {
    local source="$1" target="$2"
    if [ ! -r "$source" ]; then
        echo "install-text-fonts: $source is missing" >&2
        exit 1
    fi
    local temporary
    temporary="$(mktemp "$ASSETS/.install.XXXXXX")"
    if ! cp "$source" "$temporary" || ! chmod 644 "$temporary"; then
        rm -f "$temporary"
        exit 1
    fi
    mv -f "$temporary" "$ASSETS/$target"
}

install_one "$SOURCE_DIR/Inter.var.ttf" .textv.1
install_one "$SOURCE_DIR/InterDisplay.var.ttf" .text2v.1

CJK_SOURCE="${HALDEN_CJK_FONT_FILE:-}"
if [ -z "$CJK_SOURCE" ]; then
    for candidate in /usr/share/fonts/truetype/wqy/wqy-microhei.ttc \
        "$(dirname "${BASH_SOURCE[0]}")/../build/_fonts/wqy-microhei/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"; do
        if [ -r "$candidate" ]; then
            CJK_SOURCE="$candidate"
            break
        fi
    done
fi
if [ -z "$CJK_SOURCE" ] || [ ! -r "$CJK_SOURCE" ]; then
    echo "install-text-fonts: wqy-microhei.ttc is missing (tools/setup.sh unpacks fonts-wqy-microhei into" \
        "build/_fonts; or name it in HALDEN_CJK_FONT_FILE)" >&2
    exit 1
fi
install_one "$CJK_SOURCE" .textcjk.1
echo "Text fonts installed in $ASSETS"
