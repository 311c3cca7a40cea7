#!/usr/bin/env bash
# The libraries a host loads export their formats' entry points and nothing else
# (plugin/plugin-exports.map). A function of ours or of JUCE's left exported is called through the
# symbol tables from within the plug-in, and could meet another plug-in's copy in a host's process.
#   exports_only_entry_points.sh LIBRARY...
set -euo pipefail
allowed=" lv2_descriptor lv2ui_descriptor GetPluginFactory ModuleEntry ModuleExit "
status=0
for library in "$@"; do
    if [ ! -f "$library" ]; then
        echo "not built: $library"
        status=1
        continue
    fi
    count=0
    while read -r name _; do
        count=$((count + 1))
        case "$allowed" in
            *" $name "*) ;;
            *) echo "$library exports $name"; status=1 ;;
        esac
    done < <(nm -D --defined-only --format=posix "$library")
    if [ "$count" -eq 0 ]; then
        echo "$library exports nothing: a host could not load it"
        status=1
    fi
done
exit $status
