#!/usr/bin/env bash
# Installs the interface's two text fonts into the user's support folder, where the plug-in reads
# them: <data folder>/Tarnwell/.assets/.textv.1 (the variable text font) and .text2v.1 (the second
# text font), the data folder being $XDG_DATA_HOME when it is an absolute path, else
# ~/.local/share. They come from Debian's fonts-inter-variable (Inter.var.ttf and
# InterDisplay.var.ttf); each is copied under a temporary name and renamed into place, so a running
# plug-in never opens a half-written file. Without them the interface's text is drawn in the
# system's default face.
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
        echo "install-text-fonts: $source is missing (install the Debian package fonts-inter-variable)" >&2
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
echo "Text fonts installed in $ASSETS"
