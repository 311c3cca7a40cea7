#!/usr/bin/env bash
# Installs the built plug-in where hosts look for it: the VST3 bundle into ~/.vst3/ and the LV2
# bundle into ~/.lv2/. The Standalone stays in the build tree. Then the files the plug-in reads from
# the user's support folder (the translations of the interface's labels) into the data folder:
# $XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
#
#   bash tools/install-plugin.sh [BUILD_DIR]
#
# A host may scan while this runs, so it must never see half a bundle: each bundle is copied into a
# staging folder inside the destination (hidden, and named so that no scanner takes it for a
# plug-in: LV2 hosts read only the manifests one level down, VST3 hosts only folders named .vst3),
# then renamed into place; an old bundle is renamed out of the way first and removed afterwards.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:-${HALDEN_BUILD_DIR:-$ROOT/build}}"
PRODUCT="Halden Compressor 3"
ARTEFACTS="$BUILD/plugin/HaldenCompressor3_artefacts/Release"
if [ -z "${HOME:-}" ]; then
    echo "install-plugin: HOME is not set" >&2
    exit 1
fi

install_bundle() {
    local source="$1" destination="$2"
    local name
    name="$(basename "$source")"
    if [ ! -d "$source" ]; then
        echo "install-plugin: $source is missing (build the plug-in first)" >&2
        exit 1
    fi
    mkdir -p "$destination"
    local staging
    staging="$(mktemp -d "$destination/.halden-install.XXXXXX")"
    trap 'rm -rf "$staging"' RETURN
    cp -R "$source" "$staging/new"
    if [ -e "$destination/$name" ]; then
        mv "$destination/$name" "$staging/old"
    fi
    mv "$staging/new" "$destination/$name"
    rm -rf "$staging"
    echo "$destination/$name"
}

# Each support file is copied under a temporary name beside its place and renamed into place, so a
# plug-in that reads it meanwhile never reads half a file.
install_support_files() {
    local source="$1" data="$2"
    if [ ! -d "$source" ]; then
        echo "install-plugin: $source is missing (build the plug-in first)" >&2
        exit 1
    fi
    local relative target temporary
    while IFS= read -r -d '' relative; do
        relative="${relative#./}"
        target="$data/$relative"
        mkdir -p "$(dirname "$target")"
        temporary="$(mktemp "$(dirname "$target")/.install.XXXXXX")"
        if ! cp "$source/$relative" "$temporary" || ! chmod 644 "$temporary"; then
            rm -f "$temporary"
            exit 1
        fi
        mv -f "$temporary" "$target"
        echo "Support file:      $target"
    done < <(cd "$source" && find . -type f -print0)
}

install_bundle "$ARTEFACTS/VST3/$PRODUCT.vst3" "$HOME/.vst3" >/dev/null
install_bundle "$ARTEFACTS/LV2/$PRODUCT.lv2" "$HOME/.lv2" >/dev/null
if [ -n "${XDG_DATA_HOME:-}" ] && [ "${XDG_DATA_HOME#/}" != "$XDG_DATA_HOME" ]; then
    DATA="$XDG_DATA_HOME"
else
    DATA="$HOME/.local/share"
fi
install_support_files "$BUILD/resources/generated/support" "$DATA"
echo "VST3 installed:    $HOME/.vst3/$PRODUCT.vst3"
echo "LV2 installed:     $HOME/.lv2/$PRODUCT.lv2"
echo "Standalone (build tree): $ARTEFACTS/Standalone/$PRODUCT"
