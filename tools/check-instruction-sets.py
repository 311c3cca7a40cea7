#!/usr/bin/env python3
"""Checks that instruction-set code stays where each class is built with its own flags.

Intrinsics (the <*intrin.h> headers, _mm_/_mm256_/_mm512_ calls, __m128/__m256/__m512 and __mmask
types, __builtin_ia32_ builtins) and instruction-set choices in the source (gnu::target,
__attribute__((target ...)), target_clones, #pragma GCC target) belong to the vector library's
per-class kernels (vector/kernels/), the product's stage kernels built with the vector library's
per-class machinery (product/dsp/kernels/) and the platform's per-class routines
(platform/maths/routines/) only. Everywhere else in the libraries and programs (platform/, vector/,
dsp/, product/, framework/, plugin/, resources/, and the render tool tools/lv2render/) such a line is an error: the code it names would run
on every processor, or be chosen by a level test of its own instead of the vector library's class.
Comments are not read. Tests and benchmarks (which may save and restore the floating-point control
word, or call a class's kernels by name) and this checker are not checked.

Exits 1 and names each offending line. Usage: check-instruction-sets.py [REPOSITORY_ROOT]
                                              check-instruction-sets.py --self-test
"""
import os
import re
import sys
import tempfile

CHECKED = ["platform", "vector", "dsp", "product", "framework", "plugin", "resources", "tools/lv2render"]
ALLOWED = ["vector/kernels", "product/dsp/kernels", "platform/maths/routines"]
SOURCES = (".h", ".hpp", ".inl", ".c", ".cc", ".cpp", ".mm")
PATTERNS = [
    (re.compile(r'#\s*include\s*[<"]\w*intrin\.h[>"]'), "includes an intrinsics header"),
    (re.compile(r"\b_mm(?:256|512)?_\w+"), "calls an intrinsic"),
    (re.compile(r"\b__m(?:64|128|256|512)[di]?\b|\b__mmask\d+\b"), "uses an intrinsic vector type"),
    (re.compile(r"\b__builtin_ia32_\w+"), "calls an instruction-set builtin"),
    (re.compile(r"\bgnu::target(?:_clones)?\b"), "chooses an instruction set by attribute"),
    (re.compile(r"__attribute__\s*\(\(\s*(?:__)?target(?:_clones)?(?:__)?\b"), "chooses an instruction set by attribute"),
    (re.compile(r"#\s*pragma\s+(?:GCC|clang)\s+(?:target|attribute\s+push)"), "chooses an instruction set by pragma"),
]
COMMENT = re.compile(r"//.*?$|/\*.*?\*/", re.S | re.M)
STRING = re.compile(r'"(?:\\.|[^"\\\n])*"')


def code_lines(text):
    """The text with comments blanked (line numbers kept) and string literals emptied, except in
    #include lines, whose quoted name is the point."""
    text = COMMENT.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)
    lines = text.split("\n")
    return [line if line.lstrip().startswith("#") else STRING.sub('""', line) for line in lines]


def offences(root):
    problems = []
    for top in CHECKED:
        for here, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for name in sorted(files):
                if not name.endswith(SOURCES):
                    continue
                path = os.path.relpath(os.path.join(here, name), root).replace(os.sep, "/")
                if any(path.startswith(allowed + "/") for allowed in ALLOWED):
                    continue
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                    lines = code_lines(f.read())
                for number, line in enumerate(lines, 1):
                    for pattern, what in PATTERNS:
                        m = pattern.search(line)
                        if m:
                            problems.append(f"{path}:{number}: {what} ({m.group(0).strip()}) outside "
                                            f"{', '.join(a + '/' for a in ALLOWED)}")
                            break
    return problems


def self_test():
    """The checker on a small tree: every kind of offence outside the per-class folders is named,
    the same lines inside them, in comments and in strings are not."""
    bad = {
        "product/dsp/A.cpp": "#include <immintrin.h>\nint f() { return 0; }\n",
        "product/dsp/B.cpp": "double g(__m128d v) { return v[0]; }\n",
        "dsp/C.h": "inline void h() { _mm_pause(); }\n",
        "framework/processor/D.cpp": "[[gnu::target(\"avx2\")]] void k() {}\n",
        "plugin/E.cpp": "__attribute__((target(\"avx\"))) void k() {}\n",
        "vector/F.cpp": "void p() { __builtin_ia32_pause(); }\n",
        "platform/maths/G.cpp": "#pragma GCC target(\"avx512f\")\n",
        "product/dsp/H.cpp": "unsigned m(__mmask8 k) { return k; }\n",
        "product/dsp/kernelsextra/J.cpp": "auto y = _mm256_setzero_pd();\n",
        "dsp/I.cpp": "auto x = _mm512_setzero_pd();\n",
    }
    good = {
        "vector/kernels/K.inl": "#include <immintrin.h>\nauto v = _mm256_setzero_pd();\n",
        "platform/maths/routines/R.inl": "[[gnu::target(\"avx\")]] void r() {}\n",
        "product/dsp/kernels/S.cpp": "#include <immintrin.h>\nunsigned s(__m128d v) { return _mm_movemask_pd(v); }\n",
        "product/dsp/Comment.cpp": "// _mm_pause() and gnu::target stay in the kernels\n/* __m256d */ int c;\n",
        "product/dsp/Text.cpp": "char const* t = \"gnu::target _mm_add_pd\";\n",
        "tests/T.cpp": "#include <immintrin.h>\nunsigned s = _mm_getcsr();\n",
    }
    with tempfile.TemporaryDirectory() as root:
        for path, text in {**bad, **good}.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(text)
        found = {p.split(":")[0] for p in offences(root)}
    missed = sorted(set(bad) - found)
    wrong = sorted(found - set(bad))
    for path in missed:
        print(f"self-test: {path} was not named")
    for path in wrong:
        print(f"self-test: {path} was named but is allowed")
    if missed or wrong:
        return 1
    print(f"self-test: all {len(bad)} offences named, {len(good)} allowed files passed")
    return 0


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--self-test":
        return self_test()
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    problems = offences(root)
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} line(s) of instruction-set code outside the per-class folders "
              "(tools/check-instruction-sets.py)")
        return 1
    print(f"instruction-set code only in {', '.join(a + '/' for a in ALLOWED)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
