#!/usr/bin/env python3
"""Opens host menu entries in a virtual X server and records where their windows go.

Starts Xvfb (and a window manager with --wm), then, per export, zthost with --open and the sample
files that answer its dialogs, and samples every mapped window of the program every few milliseconds
for a while: its client area and its outer frame (the window manager's decoration included) on the
root window. It prints, per window, where it first showed and every later change of place or size
(a jump), and tells a frame that reaches past the screen's edge. With --compare it runs each entry
without and with the window manager and tells a client smaller under the manager.

Needs: xvfb, and the window manager named (e.g. openbox). Reads the X server through libX11.

Usage: scripts/window_placement.py [--build DIR] [--display :N] [--screen WxH] [--wm openbox]
                                   [--compare] [--seconds S] [export ...]
"""
import argparse
import ctypes
import ctypes.util
import os
import shutil
import subprocess
import sys
import tempfile
import time

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Export -> files (in the sample folder) that answer its file and folder dialogs, in the order asked,
# as the host's menu tests answer them.
FUNCTIONS = "functions/sim_functions.txt"
ANSWERS = {
    **{name: [FUNCTIONS] for name in (
        "ZTRegFuncCtl", "ZTRegFuncCtl2", "ZTRegFuncCtl3", "ZTRegFuncCtl4", "ZTRegFuncCtl4a", "ZTRegFuncCtl5",
        "ZTRegFuncCtl_N", "ZTRegFuncCtlEx", "ZTRegFunc3Ctl3", "ZTRegFunc3Ctl3a", "ZTRegFunc3Ctl4",
        "ZTRegFunc3Ctl4a", "SetFileListName", "ChekRegTableType")},
    **{name: ["functions/sim_gain_slider.txt"] for name in ("ZTRegFunc2Ctl3", "ZTRegFunc2Ctl4", "ZTRegFunc2Ctl4a")},
    "ZTRegFunc4Ctl_N": ["functions/bars/"],
    "ZT5230AntiShake": ["pictal/"],
    "ZT4120AWBCtl": ["pictal/SimAWB.cfg"],
    "ZT4120GamCtl": ["pictal/SimGamma.cfg"],
    "ZT4120GamCtl2": ["pictal/SimGamma.cfg", "pictal/"],
    "ZT4120LENSCtl": ["pictal/SimLens.cfg", "pictal/"],
    "ZT4120MTXCtl": ["pictal/SimCMat.cfg", "pictal/"],
    "ZT4120RegChkCtl": ["pictal/SimRegCheck.txt"],
    "ZT4120WndCtl2": ["pictal/SimWindow.cfg"],
    "ZTDSTessel": ["scripts/sim_sensor.ztt"],
    "ZTDSTesselEx": ["scripts/sim_sensor.ztt"],
    "OpenTabrin": ["panels/sim_sensor_tuning.zts"],
}

# Every entry of the host's menus that opens a window of a library.
WINDOW_EXPORTS = [
    "ZTRegFuncCtl", "ZTRegFuncCtl2", "ZTRegFuncCtl3", "ZTRegFuncCtl4", "ZTRegFuncCtl4a", "ZTRegFuncCtl5",
    "ZTRegFuncCtl_N", "ZTRegFuncCtlEx", "ZTRegFunc2Ctl3", "ZTRegFunc2Ctl4", "ZTRegFunc2Ctl4a", "ZTRegFunc3Ctl3",
    "ZTRegFunc3Ctl3a", "ZTRegFunc3Ctl4", "ZTRegFunc3Ctl4a", "ZTRegFunc4Ctl_N", "ZTRegDBCtlMLD", "ZTRegDBCtlMLD1",
    "NWFileList", "NWFileList1", "NWFileList2", "ZTAllFormatView", "ZT5230AntiShake", "ZT4120AWBCtl",
    "ZT4120GamCtl", "ZT4120GamCtl2", "ZT4120LENSCtl", "ZT4120MTXCtl", "ZT4120RegChkCtl", "ZT4120WndCtl",
    "ZT4120WndCtl2", "ZTTest", "ZTTest1", "ZTTest2", "ZTDSTessel", "ZTDSTesselEx", "OpenTabrin",
]


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("class", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
                ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
                ("save_under", ctypes.c_int), ("colormaps", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


class XClassHint(ctypes.Structure):
    _fields_ = [("res_name", ctypes.c_char_p), ("res_class", ctypes.c_char_p)]


IS_VIEWABLE = 2


class X:
    """The few libX11 calls that read the window tree."""

    def __init__(self, display):
        self.lib = ctypes.CDLL(ctypes.util.find_library("X11"))
        lib = self.lib
        lib.XOpenDisplay.restype = ctypes.c_void_p
        lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        lib.XDefaultRootWindow.restype = ctypes.c_ulong
        lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        lib.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                   ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                   ctypes.POINTER(ctypes.c_uint)]
        lib.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(XWindowAttributes)]
        lib.XGetClassHint.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(XClassHint)]
        lib.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
        lib.XTranslateCoordinates.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                              ctypes.c_int, ctypes.POINTER(ctypes.c_int),
                                              ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong)]
        lib.XFree.argtypes = [ctypes.c_void_p]
        lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        # A window that goes away between two calls is an error to ignore, not a reason to exit.
        self._handler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
        lib.XSetErrorHandler(self._handler)
        self.dpy = lib.XOpenDisplay(display.encode())
        if not self.dpy:
            raise SystemExit(f"cannot open display {display}")
        self.root = lib.XDefaultRootWindow(self.dpy)

    def children(self, window):
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        kids, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not self.lib.XQueryTree(self.dpy, window, ctypes.byref(root), ctypes.byref(parent), ctypes.byref(kids),
                                   ctypes.byref(count)):
            return []
        result = [kids[i] for i in range(count.value)]
        if kids:
            self.lib.XFree(kids)
        return result

    def parent(self, window):
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        kids, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not self.lib.XQueryTree(self.dpy, window, ctypes.byref(root), ctypes.byref(parent), ctypes.byref(kids),
                                   ctypes.byref(count)):
            return None
        if kids:
            self.lib.XFree(kids)
        return parent.value

    def attributes(self, window):
        a = XWindowAttributes()
        return a if self.lib.XGetWindowAttributes(self.dpy, window, ctypes.byref(a)) else None

    def app_class(self, window):
        hint = XClassHint()
        if not self.lib.XGetClassHint(self.dpy, window, ctypes.byref(hint)):
            return None
        name = hint.res_class.decode(errors="replace") if hint.res_class else ""
        return name

    def title(self, window):
        name = ctypes.c_char_p()
        if not self.lib.XFetchName(self.dpy, window, ctypes.byref(name)) or not name.value:
            return ""
        return name.value.decode(errors="replace")

    def on_root(self, window):
        x, y, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
        self.lib.XTranslateCoordinates(self.dpy, window, self.root, 0, 0, ctypes.byref(x), ctypes.byref(y),
                                       ctypes.byref(child))
        return x.value, y.value

    def program_windows(self, app):
        """(id, title, client rectangle, frame rectangle) of each viewable top-level window of `app`."""
        found = []
        for top in self.children(self.root):
            top_attr = self.attributes(top)
            if not top_attr or top_attr.map_state != IS_VIEWABLE:
                continue
            # A manager reparents a client as it frames it: a window listed on the root a moment ago may
            # lie in its frame by now, its place no longer one on the root.
            if self.parent(top) != self.root:
                continue
            frame = (top_attr.x, top_attr.y, top_attr.width + 2 * top_attr.border_width,
                     top_attr.height + 2 * top_attr.border_width)
            # The client is the window itself (no manager) or a window inside the manager's frame.
            stack = [top]
            while stack:
                window = stack.pop()
                if self.app_class(window) == app:
                    attr = self.attributes(window)
                    if attr and attr.map_state == IS_VIEWABLE:
                        x, y = self.on_root(window)
                        client = (x, y, attr.width, attr.height)
                        # A manager may map its frame before it moves it where the client is (fluxbox
                        # does): the client, outside its frame, does not show yet.
                        if window == top or contains(frame, client):
                            found.append((window, self.title(window), client, frame))
                    break
                if window == top or len(stack) < 64:
                    stack.extend(self.children(window))
        return found


# Windows whose outer frame, not their client area, is the size a program gives: under a window manager
# their client area is smaller by its decoration.
FRAME_SIZED = ("ZViewer .", "ZT Machine")

# A state a window manager passes through while it frames a window (the frame window made, not yet
# moved): shorter than a screen refresh, never drawn.
PASSING = 0.02


def settled(states):
    """The states that lasted, each with the time it began."""
    kept = []
    for i, state in enumerate(states):
        if i + 1 < len(states) and states[i + 1][0] - state[0] < PASSING:
            continue
        if kept and kept[-1][1:] == state[1:]:
            continue
        kept.append(state)
    return kept


def span(frames, frame):
    """The frame with the frames that touch it, as one rectangle."""
    x0, y0, x1, y1 = frame[0], frame[1], frame[0] + frame[2], frame[1] + frame[3]
    for f in frames:
        if f[0] <= x1 and f[0] + f[2] >= x0 and f[1] <= y1 and f[1] + f[3] >= y0:
            x0, y0, x1, y1 = min(x0, f[0]), min(y0, f[1]), max(x1, f[0] + f[2]), max(y1, f[1] + f[3])
    return (x0, y0, x1 - x0, y1 - y0)


def text(r):
    return f"{r[2]}x{r[3]}+{r[0]}+{r[1]}"


def contains(outer, inner):
    return (outer[0] <= inner[0] and outer[1] <= inner[1] and inner[0] + inner[2] <= outer[0] + outer[2]
            and inner[1] + inner[3] <= outer[1] + outer[3])


def within(r, screen):
    return r[0] >= 0 and r[1] >= 0 and r[0] + r[2] <= screen[0] and r[1] + r[3] <= screen[1]


def record(x, command, cwd, env, seconds):
    """Runs the command and samples its windows; returns {window: [(t, title, client, frame), ...]}."""
    log = open(os.path.join(cwd, "host.log"), "w")
    host = subprocess.Popen(command, cwd=cwd, env=env, stdout=log, stderr=subprocess.STDOUT)
    history = {}
    start = time.monotonic()
    try:
        while time.monotonic() - start < seconds:
            now = time.monotonic() - start
            for window, title, client, frame in x.program_windows("zthost"):
                states = history.setdefault(window, [])
                if not states or states[-1][2:] != (client, frame) or states[-1][1] != title:
                    states.append((now, title, client, frame))
            time.sleep(0.004)
    finally:
        stop(host)
        log.close()
    return history


def run_entry(x, args, export, screen):
    root = tempfile.mkdtemp(prefix="zt-placement-")
    try:
        shutil.copytree(os.path.join(TOP, "data"), os.path.join(root, "data"))
        work = os.path.join(root, "work")
        shutil.copytree(os.path.join(TOP, "data", "viewer"), work)
        shutil.copytree(os.path.join(TOP, "data", "ZTDB"), os.path.join(work, "ZTDB"))
        env = dict(os.environ, DISPLAY=args.display, QT_QPA_PLATFORM="xcb", ZT_INSTANCE=f"placement-{os.getpid()}",
                   XDG_CONFIG_HOME=os.path.join(work, ".config"), XDG_DATA_HOME=os.path.join(work, ".local/share"),
                   ASAN_OPTIONS="detect_leaks=0")
        command = [os.path.join(args.build, "bin", "zthost"), "--open", export]
        for answer in ANSWERS.get(export, []):
            command += ["--answer", os.path.join(root, "data", answer)]
        history = record(x, command, work, env, args.seconds)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    windows = []
    for window, states in history.items():
        if states[-1][1] == "zthost":
            continue  # the host's own window
        windows.append(settled(states))
    return windows


def report(export, windows, screen):
    faults = 0
    for states in windows:
        t0, title, client, frame = states[0]
        line = f"{export:18} {states[-1][1][:40]:40} client {text(client):>18} frame {text(frame):>18}"
        if not within(states[-1][3], screen):
            line += "  PAST THE SCREEN'S EDGE"
            faults += 1
        print(line)
        for t, _, c, f in states[1:]:
            print(f"{'':18}   after {1000 * (t - t0):5.0f} ms: client {text(c):>18} frame {text(f):>18}")
            faults += 1
    return faults


def start_server(args, screen):
    server = subprocess.Popen(["Xvfb", args.display, "-screen", "0", f"{screen[0]}x{screen[1]}x24", "-nolisten",
                               "tcp"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 10
    while subprocess.run(["xdpyinfo"], env=dict(os.environ, DISPLAY=args.display), stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL).returncode != 0:
        if time.monotonic() > deadline or server.poll() is not None:
            raise SystemExit(f"Xvfb did not start on {args.display}")
        time.sleep(0.1)
    return server


def start_wm(args):
    wm = subprocess.Popen([args.wm], env=dict(os.environ, DISPLAY=args.display), stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL)
    time.sleep(1)
    return wm


def stop(process, seconds=5):
    """Ends a process, killed when it does not end on a termination request (fluxbox at times)."""
    process.terminate()
    try:
        process.wait(seconds)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.environ.get("ZT_BUILD_DIR", os.path.join(TOP, "build")))
    parser.add_argument("--display", default=":62")
    parser.add_argument("--screen", default="1024x768")
    parser.add_argument("--wm", default="")
    parser.add_argument("--compare", action="store_true", help="run without and with the window manager")
    parser.add_argument("--seconds", type=float, default=3.0)
    parser.add_argument("exports", nargs="*")
    args = parser.parse_args()
    args.build = os.path.abspath(args.build)
    screen = tuple(int(v) for v in args.screen.split("x"))
    exports = args.exports or WINDOW_EXPORTS
    if args.compare and not args.wm:
        raise SystemExit("--compare needs --wm")

    server = start_server(args, screen)
    wm = None
    faults = 0
    try:
        x = X(args.display)
        bare = {}
        if args.compare:
            print(f"-- without a window manager, {args.screen}")
            for export in exports:
                windows = run_entry(x, args, export, screen)
                faults += report(export, windows, screen)
                bare[export] = {states[-1][1]: states[-1][2] for states in windows}
        if args.wm:
            wm = start_wm(args)
            print(f"-- under {args.wm}, {args.screen}")
        for export in exports:
            windows = run_entry(x, args, export, screen)
            faults += report(export, windows, screen)
            for states in windows:
                title, client = states[-1][1], states[-1][2]
                before = bare.get(export, {}).get(title)
                # Smaller only where the frame, with the windows docked to it, takes the whole screen.
                spanned = span([s[-1][3] for s in windows], states[-1][3])
                narrower = client[2] < before[2] and spanned[2] < screen[0] if before else False
                lower = client[3] < before[3] and spanned[3] < screen[1] if before else False
                if before and not title.startswith(FRAME_SIZED) and (narrower or lower):
                    print(f"{'':18}   CLIENT SMALLER than without a manager: {before[2]}x{before[3]}")
                    faults += 1
    finally:
        if wm:
            stop(wm)
        server.terminate()
        server.wait()
    print(f"{faults} findings")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
