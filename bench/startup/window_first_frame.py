#!/usr/bin/python3
"""Launch to the first picture a person sees in a real window, for one or more builds.

Each round starts every build's `tovarin` in turn (the order reversed every
other round) on a desktop of its own (Xvfb, software OpenGL) with a fresh save
area, and watches the screen through Xlib from the moment of launch: it
reports when the program's window was first mapped, and when the screen first
held a picture that is not black (the login screen). A window mapped before
its picture shows black in between: that gap is reported too ("black_ms").
Prints each round and the medians, with the machine's load.

    bench/startup/window_first_frame.py --rounds 5 /work/main/build build
"""
import argparse
import ctypes
import ctypes.util
import os
import shutil
import statistics
import subprocess
import tempfile
import struct
import time
import zlib

X = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
X.XOpenDisplay.restype = ctypes.c_void_p
X.XOpenDisplay.argtypes = [ctypes.c_char_p]
X.XDefaultRootWindow.restype = ctypes.c_ulong
X.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
X.XGetImage.restype = ctypes.c_void_p
X.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                        ctypes.c_ulong, ctypes.c_int]
X.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                         ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                         ctypes.POINTER(ctypes.c_uint)]
X.XFree.argtypes = [ctypes.c_void_p]
X.XCloseDisplay.argtypes = [ctypes.c_void_p]

WIDTH, HEIGHT = 1280, 800
ALL_PLANES = 0xFFFFFFFF
Z_PIXMAP = 2
TIMEOUT = 30.0


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


X.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(XWindowAttributes)]
IS_VIEWABLE = 2


def mapped_children(display, root):
    """Whether the root has a child shown on the desktop (mapped and viewable)."""
    r, p, n = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_uint()
    children = ctypes.POINTER(ctypes.c_ulong)()
    if not X.XQueryTree(display, root, ctypes.byref(r), ctypes.byref(p), ctypes.byref(children), ctypes.byref(n)):
        return False
    shown = False
    attributes = XWindowAttributes()
    for i in range(n.value):
        if X.XGetWindowAttributes(display, children[i], ctypes.byref(attributes)) and \
                attributes.map_state == IS_VIEWABLE:
            shown = True
    if children:
        X.XFree(children)
    return shown


def screen(display, root):
    """The screen's pixels (32 bits each, BGRX) and the bytes of one row."""
    image = X.XGetImage(display, root, 0, 0, WIDTH, HEIGHT, ALL_PLANES, Z_PIXMAP)
    if not image:
        return b"", 0
    img = ctypes.cast(image, ctypes.POINTER(XImage)).contents
    stride = img.bytes_per_line
    data = ctypes.string_at(img.data, stride * img.height)
    # XDestroyImage is a macro: free the data and the structure ourselves.
    X.XFree(ctypes.cast(img.data, ctypes.c_void_p))
    X.XFree(image)
    return data, stride


def not_black(data):
    # The fourth byte of each pixel is padding (a GL window may fill it).
    return any(data[c::4].strip(b"\0") for c in range(3))


def write_png(path, data, stride):
    rows = b"".join(b"\0" + bytes(data[y * stride + x * 4 + c] for x in range(WIDTH) for c in (2, 1, 0))
                    for y in range(HEIGHT))
    chunk = lambda kind, body: struct.pack(">I", len(body)) + kind + body + struct.pack(
        ">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def free_display():
    for n in range(90, 200):
        if not os.path.exists(f"/tmp/.X11-unix/X{n}") and not os.path.exists(f"/tmp/.X{n}-lock"):
            return n
    raise SystemExit("no free X display number")


def one_launch(build, picture=None):
    number = free_display()
    xvfb = subprocess.Popen(["Xvfb", f":{number}", "-screen", "0", f"{WIDTH}x{HEIGHT}x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    home = tempfile.mkdtemp(prefix="tovarin-first-frame-")
    display = None
    app = None
    try:
        name = f":{number}".encode()
        deadline = time.monotonic() + 10
        while not display and time.monotonic() < deadline:
            display = X.XOpenDisplay(name)
            if not display:
                time.sleep(0.02)
        if not display:
            raise SystemExit("Xvfb did not start")
        root = X.XDefaultRootWindow(display)
        env = dict(os.environ, DISPLAY=f":{number}", XDG_DATA_HOME=home)
        env.pop("TOVARIN_HEADLESS", None)
        program = os.path.join(build, "tovarin")
        game = os.path.join(build, "tovarin-bundle", "game.ios")
        launched = time.monotonic()
        app = subprocess.Popen([program, "-game", game], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
        mapped_at = picture_at = None
        while time.monotonic() - launched < TIMEOUT:
            now = time.monotonic()
            if mapped_at is None and mapped_children(display, root):
                mapped_at = now
            data, stride = screen(display, root)
            if not_black(data):
                picture_at = now
                if picture:
                    write_png(picture, data, stride)
                break
            if app.poll() is not None:
                raise SystemExit(f"{program} ended before its first picture")
            time.sleep(0.005)
        if picture_at is None:
            raise SystemExit(f"{program}: no picture within {TIMEOUT} s")
        if mapped_at is None:
            mapped_at = picture_at
        return 1000 * (mapped_at - launched), 1000 * (picture_at - launched)
    finally:
        if app:
            app.terminate()
            try:
                app.wait(10)
            except subprocess.TimeoutExpired:
                app.kill()
        if display:
            X.XCloseDisplay(display)
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(home, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--pictures", help="a folder for the first picture of each build's first round (PNG)")
    parser.add_argument("builds", nargs="+")
    args = parser.parse_args()
    results = {b: [] for b in args.builds}
    loads = []
    for r in range(args.rounds):
        order = args.builds if r % 2 == 0 else list(reversed(args.builds))
        for build in order:
            loads.append(os.getloadavg()[0])
            shot = None
            if args.pictures and r < 2:
                os.makedirs(args.pictures, exist_ok=True)
                shot = os.path.join(args.pictures, f"first-picture-{len(results[build])}-" +
                                    build.strip("/").replace("/", "_") + ".png")
            mapped, picture = one_launch(build, shot)
            results[build].append((mapped, picture))
            print(f"round {r + 1} {build}: window mapped {mapped:.0f} ms, first picture {picture:.0f} ms, "
                  f"black {picture - mapped:.0f} ms", flush=True)
    print(f"load average {min(loads):.1f} to {max(loads):.1f}")
    for build, rows in results.items():
        mapped = statistics.median(m for m, _ in rows)
        picture = statistics.median(p for _, p in rows)
        black = statistics.median(p - m for m, p in rows)
        print(f"{build}: median first_picture_ms {picture:.0f}, window_mapped_ms {mapped:.0f}, black_ms {black:.0f}")


if __name__ == "__main__":
    main()
