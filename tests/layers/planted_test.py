#!/usr/bin/env python3
"""Plants includes that run up the layers into a copy of the tree; the check must refuse each."""
import os
import shutil
import subprocess
import sys
import tempfile

root = os.path.abspath(sys.argv[1])
check = os.path.join(root, "scripts", "checklayers.py")
# (file the include goes into, the include): each one runs up a layer.
PLANTED = [
    ("core/bauteil.cpp", "app/form1.h"),
    ("hardware/iointerface.cpp", "core/platine.h"),
    ("base/format.cpp", "hardware/iopin.h"),
    ("core/platine.cpp", "core/ui/bibo.h"),
    ("drivers/serial/portio.cpp", "core/bauteil.h"),
]
failed = False
with tempfile.TemporaryDirectory() as tmp:
    copy = os.path.join(tmp, "tree")
    for folder in ("platform", "base", "hardware", "core", "drivers", "panel", "components", "app"):
        shutil.copytree(os.path.join(root, folder), os.path.join(copy, folder))
    clean = subprocess.run([sys.executable, check, copy], capture_output=True, text=True)
    if clean.returncode != 0:
        print("the copy fails before anything is planted:\n" + clean.stdout)
        sys.exit(1)
    for source, include in PLANTED:
        path = os.path.join(copy, source)
        with open(path, encoding="utf-8") as f:
            original = f.read()
        with open(path, "w", encoding="utf-8") as f:
            f.write(f'#include "{include}"\n' + original)
        result = subprocess.run([sys.executable, check, copy], capture_output=True, text=True)
        if result.returncode == 0 or f'"{include}"' not in result.stdout:
            print(f"not refused: {source} including {include}\n{result.stdout}")
            failed = True
        with open(path, "w", encoding="utf-8") as f:
            f.write(original)
sys.exit(1 if failed else 0)
