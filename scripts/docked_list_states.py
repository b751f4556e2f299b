#!/usr/bin/env python3
"""Shades, maximises and restores image-control dialogs in a virtual X server and checks their docked lists.

Starts Xvfb and a window manager, then, per export, zthost with --open and the sample files that answer
its dialogs (as window_placement.py does). Once the dialog and the file list docked under it show, it
changes the dialog's state many times, by the window manager's own requests (wmctrl) and by a double
click on the title bar (which shades under some managers and maximises under others), and after each
change (and after minimising, activating and moving it, as before), once the screen is still, reads
where the list is:
  minimised  the list is hidden;
  shaded     the list is hidden;
  maximised  the list shows wholly within the work area (_NET_WORKAREA, else the screen);
  normal     the list shows right under the dialog's frame, the frame's width.
It prints a count per state and export, and every miss; a dialog that did not show, a host that does
not end through its close and shared memory its instance left are misses too (zthost_session.py).

Needs: xvfb, the window manager named, wmctrl, xdotool, xprop.

Usage: scripts/docked_list_states.py [--build DIR] [--display :N] [--screen WxH] --wm openbox
                                     [--rounds N] [export ...]
"""
import argparse
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True  # nothing cached in the source tree
import window_placement as wp  # noqa: E402
import zthost_session as zs  # noqa: E402

EXPORTS = ["ZT4120GamCtl", "ZT4120MTXCtl", "ZTTest"]

# A state counts once nothing the check reads has changed for this long.
STILL = 0.4
# The longest a change may take to settle.
SETTLE_LIMIT = 8.0
# The longest the host may take to show the dialog and its list.
SHOW_LIMIT = 120.0


def run(command, env):
    return subprocess.run(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout


class Screen:
    def __init__(self, x, display, size):
        self.x, self.display, self.size = x, display, size
        self.env = dict(os.environ, DISPLAY=display)

    def work_area(self):
        out = run(["xprop", "-root", "_NET_WORKAREA"], self.env)
        if "=" in out:
            v = [int(s) for s in out.split("=", 1)[1].replace(",", " ").split()[:4]]
            if len(v) == 4:
                return tuple(v)
        return (0, 0, self.size[0], self.size[1])

    def net_state(self, client):
        out = run(["xprop", "-id", str(client), "_NET_WM_STATE"], self.env)
        return set(s.strip() for s in out.split("=", 1)[1].split(",")) if "=" in out else set()

    def outer(self, window):
        a = self.x.attributes(window)
        if not a:
            return None
        return (a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width), a.map_state == zs.IS_VIEWABLE

    def frame_of(self, client):
        window = client
        while True:
            parent = self.x.parent(window)
            if parent is None or parent == 0:
                return None
            if parent == self.x.root:
                return window
            window = parent

    def find(self, title_part):
        """(dialog client, docked list) once both show; the list is the program's override-redirect window."""
        dialog = docked = None
        for top in self.x.children(self.x.root):
            a = self.x.attributes(top)
            if not a or a.map_state != zs.IS_VIEWABLE:
                continue
            if a.override_redirect and self.x.app_class(top) == "zthost" and a.height >= 100:
                docked = top
        out = run(["wmctrl", "-l"], self.env)
        for line in out.splitlines():
            parts = line.split(None, 3)
            if len(parts) == 4 and title_part in parts[3]:
                dialog = int(parts[0], 16)
        return dialog, docked

    def snapshot(self, dialog, docked):
        frame = self.frame_of(dialog)
        f = self.outer(frame) if frame else None
        d = self.outer(docked)
        return (f, d, tuple(sorted(self.net_state(dialog))), self.work_area())

    def settle(self, dialog, docked):
        start = time.monotonic()
        last, since = None, start
        while True:
            now = time.monotonic()
            snap = self.snapshot(dialog, docked)
            if snap != last:
                last, since = snap, now
            elif now - since >= STILL or now - start > SETTLE_LIMIT:
                return snap
            time.sleep(0.05)


def verdict(snap):
    """(state, held, text) for one settled snapshot."""
    frame, docked, states, area = snap
    if not frame or not docked:
        return "gone", False, f"frame {frame} list {docked}"
    (fr, fshown), (dr, dshown) = frame, docked
    text = f"frame {wp.text(fr)} list {wp.text(dr)} {'shown' if dshown else 'hidden'} area {wp.text(area)}"
    if "_NET_WM_STATE_HIDDEN" in states or not fshown:
        return "minimised", not dshown, text
    if "_NET_WM_STATE_SHADED" in states:
        return "shaded", not dshown, text
    if "_NET_WM_STATE_MAXIMIZED_VERT" in states or "_NET_WM_STATE_FULLSCREEN" in states:
        return "maximised", dshown and wp.contains(area, dr), text
    under = dr[0] == fr[0] and dr[1] == fr[1] + fr[3] and dr[2] == fr[2]
    return "normal", dshown and under, text


def title_bar_double_click(screen, dialog):
    frame = screen.frame_of(dialog)
    fr, _ = screen.outer(frame)
    x, y = fr[0] + fr[2] // 2, fr[1] + 8
    run(["xdotool", "mousemove", str(x), str(y), "click", "--repeat", "2", "--delay", "60", "1"], screen.env)


def exercise(screen, dialog, docked, rounds, tally, misses, export):
    def check(after):
        snap = screen.settle(dialog, docked)
        state, held, text = verdict(snap)
        key = (export, state)
        done, ok = tally.get(key, (0, 0))
        tally[key] = (done + 1, ok + held)
        if not held:
            misses.append(f"{export:14} after {after:22} {state:9} MISS {text}")

    wid = hex(dialog)
    check("opening")
    for _ in range(rounds):
        for action in ("add,shaded", "remove,shaded", "add,maximized_vert,maximized_horz",
                       "remove,maximized_vert,maximized_horz"):
            run(["wmctrl", "-i", "-r", wid, "-b", action], screen.env)
            check(f"wmctrl {action.split(',')[0]} {action.split(',')[1][:9]}")
        for _ in range(2):
            title_bar_double_click(screen, dialog)
            check("title bar double click")
        # What held before, checked again: minimised and back, moved.
        run(["xdotool", "windowminimize", str(dialog)], screen.env)
        check("minimising")
        run(["wmctrl", "-i", "-a", wid], screen.env)
        check("activating")
        run(["xdotool", "windowmove", str(dialog), "40", "60"], screen.env)
        check("moving")
    # Back to normal for whoever comes next.
    for action in ("remove,shaded", "remove,maximized_vert,maximized_horz"):
        run(["wmctrl", "-i", "-r", wid, "-b", action], screen.env)


def run_export(screen, args, export, tally, misses):
    session = zs.HostSession(args.build, args.display, export, "dockstate")
    try:
        session.start()
        deadline = time.monotonic() + SHOW_LIMIT
        title = "ZT Gamma" if "Gam" in export else "ZT Color Matrix"
        dialog = docked = None
        while time.monotonic() < deadline and session.alive() and not (dialog and docked):
            dialog, docked = screen.find(title)
            time.sleep(0.2)
        if dialog and docked:
            exercise(screen, dialog, docked, args.rounds, tally, misses, export)
        else:
            misses.append(f"{export:14} did not show its dialog and list")
        problems = session.end(screen.x)
        problems += session.finish()
    except BaseException:
        session.clean()
        raise
    misses.extend(f"{export:14} {problem}" for problem in problems)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.environ.get("ZT_BUILD_DIR", os.path.join(zs.TOP, "build")))
    parser.add_argument("--display", default=":63")
    parser.add_argument("--screen", default="1366x768")
    parser.add_argument("--wm", required=True)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("exports", nargs="*")
    args = parser.parse_args()
    args.build = os.path.abspath(args.build)
    size = tuple(int(v) for v in args.screen.split("x"))
    server = zs.start_server(args, size)
    wm = None
    tally, misses = {}, []
    try:
        screen = Screen(zs.X(args.display), args.display, size)
        wm = zs.start_wm(args, screen.x)
        for export in args.exports or EXPORTS:
            run_export(screen, args, export, tally, misses)
    finally:
        if wm:
            zs.stop(wm)
        zs.stop(server)
    for line in misses:
        print(line)
    print(f"-- {args.wm} {args.screen}")
    total = held = 0
    for (export, state), (done, ok) in sorted(tally.items()):
        print(f"{export:14} {state:9} {ok} of {done}")
        total, held = total + done, held + ok
    print(f"{held} of {total} held")
    # A miss that is not a state's (the dialog not shown, the host not ending cleanly) fails the run too.
    return 0 if held == total and len(misses) == total - held else 1


if __name__ == "__main__":
    sys.exit(main())
