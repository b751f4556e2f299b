"""Runs zthost in a virtual X server as a user does, and ends it as it ends itself.

Shared by the scripts that look at the program's windows on a real X server (window_placement.py,
docked_list_states.py). A session gives the host a folder of its own with copies of the sample files,
an instance of its own (its shared memory names and runtime folder are its own) and the answers to its
export's file dialogs. It ends the host by closing its main window, the modal windows that block it
first, as a user must, so that every library lets go of what it holds, and meanwhile waits for the
instance's other programs (the broker) to end by themselves. Only a program that has not ended within
a limit is killed; whatever the instance left behind is removed.
"""
import ctypes
import ctypes.util
import itertools
import os
import shutil
import signal
import subprocess
import tempfile
import threading
import time

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PROGRAM = "zthost"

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

# The longest the host may take to end after its close, and its instance's other programs (the broker
# ends itself a few seconds after its last client) after it: far more than either takes when sound,
# however loaded the machine.
END_LIMIT = 60.0
# A close request that was not followed is made again after this long (a modal window may have come up
# in between and taken it).
ASK_AGAIN = 5.0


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


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


IS_VIEWABLE = 2
CLIENT_MESSAGE = 33
XA_ATOM = 4
SUBSTRUCTURE_REDIRECT = 1 << 20


class X:
    """The few libX11 calls that read the window tree and ask a window to close."""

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
        lib.XGetTransientForHint.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong)]
        lib.XInternAtom.restype = ctypes.c_ulong
        lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        lib.XGetWindowProperty.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long, ctypes.c_int,
            ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
            ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
            ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong))]
        lib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                   ctypes.POINTER(XEvent)]
        lib.XFree.argtypes = [ctypes.c_void_p]
        lib.XFlush.argtypes = [ctypes.c_void_p]
        lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        # A window that goes away between two calls is an error to ignore, not a reason to exit.
        self._handler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
        lib.XSetErrorHandler(self._handler)
        self.dpy = lib.XOpenDisplay(display.encode())
        if not self.dpy:
            raise SystemExit(f"cannot open display {display}")
        self.root = lib.XDefaultRootWindow(self.dpy)
        self._atoms = {}

    def atom(self, name):
        if name not in self._atoms:
            self._atoms[name] = self.lib.XInternAtom(self.dpy, name.encode(), False)
        return self._atoms[name]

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
        return hint.res_class.decode(errors="replace") if hint.res_class else ""

    def title(self, window):
        name = ctypes.c_char_p()
        if not self.lib.XFetchName(self.dpy, window, ctypes.byref(name)) or not name.value:
            return ""
        return name.value.decode(errors="replace")

    def transient(self, window):
        """Whether the window stands for another one (a dialog or box of the program)."""
        owner = ctypes.c_ulong()
        return bool(self.lib.XGetTransientForHint(self.dpy, window, ctypes.byref(owner))) and owner.value != 0

    def modal(self, window):
        kind, fmt, count, after = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
        data = ctypes.POINTER(ctypes.c_ulong)()
        if self.lib.XGetWindowProperty(self.dpy, window, self.atom("_NET_WM_STATE"), 0, 64, False, XA_ATOM,
                                       ctypes.byref(kind), ctypes.byref(fmt), ctypes.byref(count),
                                       ctypes.byref(after), ctypes.byref(data)) != 0 or not data:
            return False
        states = [data[i] for i in range(count.value)] if fmt.value == 32 else []
        self.lib.XFree(data)
        return self.atom("_NET_WM_STATE_MODAL") in states

    def close(self, window):
        """Asks the window to close, as a window manager's close button does."""
        event = XEvent()
        event.xclient.type = CLIENT_MESSAGE
        event.xclient.window = window
        event.xclient.message_type = self.atom("WM_PROTOCOLS")
        event.xclient.format = 32
        event.xclient.data[0] = self.atom("WM_DELETE_WINDOW")
        event.xclient.data[1] = 0  # the current time
        self.lib.XSendEvent(self.dpy, window, False, 0, ctypes.byref(event))
        self.lib.XFlush(self.dpy)

    def on_root(self, window):
        x, y, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
        self.lib.XTranslateCoordinates(self.dpy, window, self.root, 0, 0, ctypes.byref(x), ctypes.byref(y),
                                       ctypes.byref(child))
        return x.value, y.value

    def program_windows(self, app=PROGRAM):
        """(id, title, client rectangle, frame rectangle) of each viewable top-level window of `app`,
        lowest first."""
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

    def is_main(self, window, title):
        """The host's main window: its title is the program's name, and it stands for no other window
        (a box of a library, titled the same, does)."""
        return title == PROGRAM and not self.transient(window)


def contains(outer, inner):
    return (outer[0] <= inner[0] and outer[1] <= inner[1] and inner[0] + inner[2] <= outer[0] + outer[2]
            and inner[1] + inner[3] <= outer[1] + outer[3])


def start_server(args, screen):
    server = subprocess.Popen(["Xvfb", args.display, "-screen", "0", f"{screen[0]}x{screen[1]}x24", "-nolisten",
                               "tcp"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 30
    while subprocess.run(["xdpyinfo"], env=dict(os.environ, DISPLAY=args.display), stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL).returncode != 0:
        if time.monotonic() > deadline or server.poll() is not None:
            stop(server)
            raise SystemExit(f"Xvfb did not start on {args.display}")
        time.sleep(0.1)
    return server


def start_wm(args, x):
    """Starts the window manager and waits until it manages the screen: it has taken the root window's
    substructure redirection, which only one client, the manager, can hold."""
    wm = subprocess.Popen([args.wm], env=dict(os.environ, DISPLAY=args.display), stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 60
    while not x.attributes(x.root).all_event_masks & SUBSTRUCTURE_REDIRECT:
        if time.monotonic() > deadline or wm.poll() is not None:
            stop(wm)
            raise SystemExit(f"{args.wm} did not start on {args.display}")
        time.sleep(0.05)
    return wm


def stop(process, seconds=5):
    """Ends a process, killed when it does not end on a termination request (fluxbox at times)."""
    if process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(seconds)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def instance_processes(instance):
    """The ids of the running processes started with the instance (the host, the broker it started)."""
    key = f"ZT_INSTANCE={instance}".encode()
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as f:
                environment = f.read().split(b"\0")
        except OSError:
            continue  # gone meanwhile, or not ours to read
        if key in environment:
            found.append(int(entry))
    return found


def end_processes(pids, seconds=5):
    for sig in (signal.SIGTERM, signal.SIGKILL):
        for pid in pids:
            try:
                os.kill(pid, sig)
            except ProcessLookupError:
                pass
        deadline = time.monotonic() + seconds
        while any(alive(pid) for pid in pids):
            if time.monotonic() > deadline:
                break
            time.sleep(0.05)


def alive(pid):
    """Whether the process runs (a zombie that nobody waits for does not)."""
    try:
        with open(f"/proc/{pid}/stat", "rb") as f:
            return f.read().rsplit(b")", 1)[1].split()[0] != b"Z"
    except (OSError, IndexError):
        return False


_sessions = itertools.count(1)


class HostSession:
    """zthost opening one export, in a folder and an instance of its own."""

    def __init__(self, build, display, export, prefix):
        self.export = export
        self.root = tempfile.mkdtemp(prefix=f"zt-{prefix}-")
        self.instance = f"{prefix}-{os.getpid()}-{next(_sessions)}"
        self.host = None
        # Set when the host did not end through its close: what its instance left is then not a
        # library's fault, only removed.
        self.cut_short = False
        self._rest, self._rest_problems = None, []
        data = os.path.join(self.root, "data")
        shutil.copytree(os.path.join(TOP, "data"), data)
        self.work = os.path.join(self.root, "work")
        shutil.copytree(os.path.join(TOP, "data", "viewer"), self.work)
        shutil.copytree(os.path.join(TOP, "data", "ZTDB"), os.path.join(self.work, "ZTDB"))
        self.env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", ZT_INSTANCE=self.instance,
                        XDG_CONFIG_HOME=os.path.join(self.work, ".config"),
                        XDG_DATA_HOME=os.path.join(self.work, ".local/share"), ASAN_OPTIONS="detect_leaks=0")
        # The colour matrix test dialogs read their configuration from the drive root: the instance's
        # data folder.
        drive = os.path.join(self.work, ".local/share", "ztools", self.instance)
        os.makedirs(drive, exist_ok=True)
        shutil.copy(os.path.join(data, "pictal", "SimCMat.cfg"), os.path.join(drive, "TCLR.cfg"))
        self.command = [os.path.join(build, "bin", PROGRAM), "--open", export]
        for answer in ANSWERS.get(export, []):
            self.command += ["--answer", os.path.join(data, answer)]
        self.log_path = os.path.join(self.root, "host.log")

    def start(self):
        with open(self.log_path, "w") as log:
            self.host = subprocess.Popen(self.command, cwd=self.work, env=self.env, stdout=log,
                                         stderr=subprocess.STDOUT)

    def alive(self):
        return self.host is not None and self.host.poll() is None

    def returned(self):
        """Whether the host's call of the export has come back: the host then logs a line that starts
        with the export's name (its result, or why it could not call it)."""
        with open(self.log_path, errors="replace") as log:
            return any(line.startswith(self.export) and line[len(self.export):][:1] in (" ", "(", ":")
                       for line in log)

    def end(self, x, limit=END_LIMIT):
        """Ends the host through its own close; returns what went wrong, each a finding. The instance's
        other programs are waited for meanwhile: finish() tells how they ended."""
        problems = []
        if not self.alive():
            problems.append(f"HOST ENDED by itself (exit status {self.host.returncode}) before its close")
            self.cut_short = True
        elif not self._close(x, limit):
            problems.append(f"HOST DID NOT END {limit:.0f} s after its close: killed")
            self.cut_short = True
            stop(self.host)
        self._rest = threading.Thread(target=self._wait_rest, args=(limit,), daemon=True)
        self._rest.start()
        return problems

    def finish(self):
        """Waits until the instance's other programs have ended (the broker ends itself a few seconds
        after its last client) and nothing of the session is left; returns what went wrong."""
        self._rest.join()
        return self._rest_problems

    def _wait_rest(self, limit):
        deadline = time.monotonic() + limit
        rest = [pid for pid in instance_processes(self.instance) if alive(pid)]
        while rest and time.monotonic() < deadline:
            time.sleep(0.1)
            rest = [pid for pid in rest if alive(pid)]
        if rest:
            names = ", ".join(self._name(pid) for pid in rest)
            self._rest_problems.append(f"STILL RUNNING {limit:.0f} s after the host ended: {names}, killed")
            end_processes(rest)
        elif not self.cut_short and self.shared_names():
            self._rest_problems.append("SHARED MEMORY LEFT after its programs ended: "
                                       + ", ".join(self.shared_names()))
        self._remove()

    def _close(self, x, limit):
        """Closes the host's main window, a modal window that blocks it first; True once the host ended."""
        deadline = time.monotonic() + limit
        asked = {}
        while time.monotonic() < deadline:
            if not self.alive():
                return True
            windows = x.program_windows()
            modal = [w for w, _, _, _ in windows if x.modal(w)]
            main = [w for w, title, _, _ in windows if x.is_main(w, title)]
            # The topmost modal window first: it keeps the window under it from closing.
            target = modal[-1] if modal else (main[0] if main else None)
            now = time.monotonic()
            if target and now - asked.get(target, -ASK_AGAIN) >= ASK_AGAIN:
                x.close(target)
                asked[target] = now
            time.sleep(0.05)
        return not self.alive()

    def _name(self, pid):
        try:
            with open(f"/proc/{pid}/comm") as f:
                return f"{f.read().strip()} ({pid})"
        except OSError:
            return str(pid)

    def shared_names(self):
        prefix = f"zt-{self.instance}-"
        return sorted(name for name in os.listdir("/dev/shm") if name.startswith(prefix))

    def runtime_dir(self):
        xdg = os.environ.get("XDG_RUNTIME_DIR")
        return os.path.join(xdg, f"zt-{self.instance}") if xdg else f"/tmp/zt-{os.getuid()}-{self.instance}"

    def clean(self):
        """Leaves nothing of a session cut short (the script stopped on the way): its programs are
        killed."""
        if self.alive():
            stop(self.host)
        end_processes([pid for pid in instance_processes(self.instance) if alive(pid)])
        self._remove()

    def _remove(self):
        """The instance's shared memory names and runtime folder go with the session's folder."""
        for name in self.shared_names():
            try:
                os.unlink(os.path.join("/dev/shm", name))
            except FileNotFoundError:
                pass
        shutil.rmtree(self.runtime_dir(), ignore_errors=True)
        shutil.rmtree(self.root, ignore_errors=True)
