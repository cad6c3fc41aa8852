#!/usr/bin/env python3
"""Checks that every #include "..." of our sources runs down the layers.

platform <- base <- hardware <- core <- components / panel / drivers <- the programs.
Usage: checklayers.py [ROOT]. Prints each include that runs the wrong way; exit 1 if any.
"""
import os
import re
import sys

# Folder -> the folders its files may include besides their own. The longest matching folder
# names a file's layer; tests and benchmarks stand outside the layers.
LOW = ["platform"]
BASE = LOW + ["base"]
HARDWARE = BASE + ["hardware"]
HARDWARE_UI = HARDWARE + ["hardware/ui", "help"]
CORE = HARDWARE + ["core"]
CORE_UI = CORE + ["core/ui", "hardware/ui"]
SERIAL = HARDWARE_UI + ["drivers/serial"]
SERIAL_UI = SERIAL + ["drivers/serial/ui", "drivers/serial/ports"]
SERIAL_PORTS = SERIAL + ["drivers/serial/ports"]
DRIVERS = CORE + SERIAL + ["drivers/serial/ports", "drivers/dmm", "drivers/serialdev", "drivers/net", "drivers/usb"]
DRIVERS = DRIVERS + ["drivers/daq"]
PANEL = CORE_UI + ["panel"]
COMPONENTS = PANEL + ["components"]
ALLOWED = {
    "platform": LOW,
    "base": BASE,
    "help": BASE + ["help"],
    "hardware": HARDWARE,
    "hardware/ui": HARDWARE_UI,
    "core": CORE,
    "core/ui": CORE_UI,
    "drivers/serial": SERIAL,
    "drivers/serial/ui": SERIAL_UI,
    "drivers/serial/ports": SERIAL_PORTS,
    "drivers/dmm": SERIAL + ["drivers/dmm"],
    "drivers/serialdev": CORE + SERIAL + ["drivers/serialdev"],
    "drivers/net": CORE + SERIAL + ["drivers/net"],
    "drivers/usb": CORE + SERIAL + ["drivers/usb"],
    "drivers/daq": CORE + SERIAL + ["drivers/daq"],
    "drivers/net/ui": CORE + SERIAL + ["drivers/net", "drivers/net/ui"],
    "drivers": DRIVERS + ["drivers"],
    "panel": PANEL,
    "panel/webmedia": PANEL + ["panel/webmedia"],
    "components": COMPONENTS,
    "app": COMPONENTS + DRIVERS + ["drivers", "drivers/serial/ui", "drivers/net/ui", "app", "panel/webmedia", "help"],
    "gaugette": SERIAL + ["drivers/dmm", "gaugette", "gaugette/chart"],
    "gaugette/chart": BASE + ["core", "core/ui", "gaugette/chart"],
    "hwlist": BASE + ["hwlist"],
    "webserver": BASE + ["webserver"],
    "webserver/ui": BASE + ["webserver", "webserver/ui", "help"],
    # The program puts the server and its window together.
    "webserver/main.cpp": BASE + ["webserver", "webserver/ui"],
}
SKIP = ("tests", "bench", "build", ".git", "scripts", "examples")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def layer_of(path):
    best = None
    for folder in ALLOWED:
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(best):
                best = folder
    return best


def check(root):
    faults = []
    for dirpath, dirnames, filenames in os.walk(root):
        rel_dir = os.path.relpath(dirpath, root)
        if rel_dir == ".":
            dirnames[:] = [d for d in dirnames if d not in SKIP and not d.startswith("build")]
            continue
        for name in filenames:
            if not name.endswith((".h", ".cpp", ".c")):
                continue
            rel = os.path.join(rel_dir, name).replace(os.sep, "/")
            layer = layer_of(rel)
            if layer is None:
                faults.append(f"{rel}: folder belongs to no layer")
                continue
            with open(os.path.join(dirpath, name), encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m or "/" not in m.group(1):
                        continue  # a file of the same folder
                    target = m.group(1)
                    if layer_of(target) not in ALLOWED[layer]:
                        faults.append(f"{rel}:{number}: {layer} must not include \"{target}\"")
    return faults


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    faults = check(os.path.abspath(root))
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) against the layers")
        return 1
    print("includes follow the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
