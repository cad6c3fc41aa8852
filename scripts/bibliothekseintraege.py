#!/usr/bin/env python3
"""The entries each vendor library must export, read from the drivers' own bindings.

Every driver binds its library through platform::VendorLibrary with a file name and a list of
entry names; a library (or a wrapper around another one) lacking any of them counts as missing.
This script reads those lists from the driver sources and writes them between the markers of
docs/libraries.md, or with --check fails when the page no longer says what the sources bind.

    scripts/bibliothekseintraege.py ROOT --write   # rewrite the list in docs/libraries.md
    scripts/bibliothekseintraege.py ROOT --check   # exit 1 when the page differs
"""
import glob
import os
import re
import sys

BEGIN = "<!-- entries begin: written by scripts/bibliothekseintraege.py -->"
END = "<!-- entries end -->"


def bindings(root):
    libnames = {}
    sources = sorted(glob.glob(os.path.join(root, "drivers/**/*.cpp"), recursive=True))
    headers = sorted(glob.glob(os.path.join(root, "drivers/**/*.h"), recursive=True))
    for f in sources + headers:
        for m in re.finditer(r'(\w+LibName)\s*(?:\[\])?\s*=\s*"([^"]+)"', open(f, encoding="utf-8").read()):
            libnames[m.group(1)] = m.group(2)
    found = {}  # file -> (entries in order, sources)
    for f in sources:
        text = open(f, encoding="utf-8").read()
        pairs = [(libnames.get(m.group(1)), m.group(2))
                 for m in re.finditer(r'VendorLibrary\s+\w+\((\w+),\s*(\w+)\)', text)]
        pairs += [(m.group(1), m.group(2))
                  for m in re.finditer(r'\w+\("(lib[\w.]+\.so)",\s*(\w+)\s*,', text)]
        for lib, arr in pairs:
            if not lib:
                continue
            am = re.search(r'\b' + arr + r'\s*\[\s*\w*\s*\]\s*=\s*\{(.*?)\};', text, re.S)
            if not am:
                sys.exit(f"{f}: the entry list {arr} was not found")
            names, quellen = found.setdefault(lib, ([], []))
            for n in re.findall(r'"([^"]+)"', am.group(1)):
                if n not in names:
                    names.append(n)
            rel = os.path.relpath(f, root)
            if rel not in quellen:
                quellen.append(rel)
    return found


def markdown(found):
    lines = [BEGIN, ""]
    for lib in sorted(found, key=str.lower):
        names, quellen = found[lib]
        header = ", ".join(f"`{q[:-4]}.h`" for q in quellen)
        lines.append(f"- `{lib}` ({len(names)} entries; signatures in {header}):")
        lines.append("  " + ", ".join(f"`{n}`" for n in names))
    lines += ["", END]
    return "\n".join(lines)


def main():
    root = sys.argv[1]
    mode = sys.argv[2] if len(sys.argv) > 2 else "--check"
    page = os.path.join(root, "docs/libraries.md")
    text = open(page, encoding="utf-8").read()
    start, stop = text.index(BEGIN), text.index(END) + len(END)
    want = markdown(bindings(root))
    if mode == "--write":
        open(page, "w", encoding="utf-8").write(text[:start] + want + text[stop:])
        return 0
    if text[start:stop] != want:
        print("docs/libraries.md lists other entries than the drivers bind; run "
              "scripts/bibliothekseintraege.py . --write", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
