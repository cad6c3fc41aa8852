"""Presses and releases one key through the X server's XTEST extension and prints
"<after> <before>": the wall-clock times just after the server has taken both events and just
before they were sent, so the rig knows when the key came to within a millisecond (a program
such as xdotool takes tens of milliseconds to start on a busy machine)."""
import ctypes
import sys
import time

x11 = ctypes.CDLL("libX11.so.6")
xtst = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

anzeige = x11.XOpenDisplay(None)
if not anzeige:
    sys.exit("no display")
code = x11.XKeysymToKeycode(anzeige, x11.XStringToKeysym(sys.argv[1].encode()))
if not code:
    sys.exit("no key " + sys.argv[1])
x11.XSync(anzeige, 0)
vorher = time.time()
xtst.XTestFakeKeyEvent(anzeige, code, 1, 0)
xtst.XTestFakeKeyEvent(anzeige, code, 0, 0)
x11.XSync(anzeige, 0)
print("%.6f %.6f" % (time.time(), vorher))
