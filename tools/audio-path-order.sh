#!/usr/bin/env bash
# Writes plugin/audio-path-functions.txt: the sections of the functions the plug-in runs inside its
# audio callback, which the plug-in's link places side by side after the rest of its code. A short
# block touches a few hundred functions once each; packed together they take fewer instruction-cache
# lines and pages than spread over the whole library.
#
# Run it after the audio path changed (a function renamed, added or moved); a stale list costs only
# speed, never correctness: names the build no longer has are ignored, and functions missing from the
# list stay with the rest of the code, ahead of the listed ones.
#
#   tools/audio-path-order.sh [BUILD_DIR]     (default: build; needs valgrind)
#
# It renders a second of the demonstration signal through the build tree's LV2 at blocks of 16 with
# HQ off and on under callgrind, collecting only within run(), which finds every function however
# rarely it runs, most costly first. Valgrind runs the AVX2 kernels: each kernel of the AVX2 class
# is listed with its AVX-512 counterpart next to it; where perf can sample this machine, the
# functions of its own instruction set that take time in the same renders follow.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$(cd "${1:-$ROOT/build}" && pwd)"
OUT="$ROOT/plugin/audio-path-functions.txt"
command -v valgrind >/dev/null || { echo "audio-path-order: valgrind is needed (apt-get install valgrind)" >&2; exit 1; }
cmake --build "$BUILD" --target HaldenCompressor3_LV2 lv2render halden_demo_signal >/dev/null

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
"$BUILD/tools/lv2render/halden_demo_signal" "$WORK/in.wav" 1 >/dev/null
export LV2_PATH="$BUILD/plugin/HaldenCompressor3_artefacts/Release/LV2"
uri=urn:tarnwell:halden-compressor-3
for hq in 0 1; do
    valgrind --tool=callgrind --demangle=no --toggle-collect='*LV2PluginInstance3run*' \
        --callgrind-out-file="$WORK/hq$hq.out" \
        "$BUILD/tools/lv2render/lv2render" -b 16 -p 16=$hq "$uri" "$WORK/in.wav" "$WORK/out.wav" >/dev/null 2>&1
    callgrind_annotate --threshold=100 "$WORK/hq$hq.out" >"$WORK/hq$hq.txt"
done
"$BUILD/tools/lv2render/halden_demo_signal" "$WORK/long.wav" 10 >/dev/null
: >"$WORK/sampled.txt"
if command -v perf >/dev/null; then
    for hq in 0 1; do
        if perf record -F 20000 -o "$WORK/perf$hq.data" "$BUILD/tools/lv2render/lv2render" -b 16 -p 16=$hq "$uri" \
            "$WORK/long.wav" "$WORK/out.wav" >/dev/null 2>&1; then
            perf report -i "$WORK/perf$hq.data" --no-children --no-demangle --dsos 'libHalden Compressor 3.so' \
                --stdio -F sample,sym 2>/dev/null | awk '$2 == "[.]" {print $1, $3}' >>"$WORK/sampled.txt"
        fi
    done
fi

python3 - "$WORK/sampled.txt" "$WORK/hq0.txt" "$WORK/hq1.txt" "$OUT" <<'PY'
import re, sys
sampled, *inputs, out = sys.argv[1:]
# "   1,234 (0.5%)  file:_ZN... [/path/libHalden Compressor 3.so]", most costly first.
line = re.compile(r'^\s*([\d,]+)\s.*?:(_Z\S+) \[(.*)\]$')
counts = {}
for path in inputs:
    for text in open(path):
        m = line.match(text)
        if m and m.group(3).endswith('libHalden Compressor 3.so'):
            name = m.group(2)
            counts[name] = counts.get(name, 0) + int(m.group(1).replace(',', ''))

def wider(name):
    """The AVX-512 class's name of an AVX2 class's function (mangled: lengths must follow)."""
    wide = name.replace('avx2fma5D256FE', 'avx512f4D512E')
    return wide.replace('avx2fma', 'avx512f').replace('TNWAVX2FMA', 'TNWAVX512F')

names = []
for name in sorted(counts, key=lambda n: (-counts[n], n)):
    for variant in (wider(name), name):
        if variant not in names:
            names.append(variant)
# Then what only this machine's own instruction set runs (sampled, so in name order: the list
# changes only where the code did).
seen = {}
for text in open(sampled):
    count, name = text.split()
    seen[name] = seen.get(name, 0) + int(count)
names += sorted(n for n in seen if n.startswith('_Z') and seen[n] > 1 and n not in names)
with open(out, 'w') as f:
    for name in names:
        f.write('.text.' + name + '\n')
print(f'audio-path-order: {len(names)} functions in {out}')
PY
