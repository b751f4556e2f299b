#!/usr/bin/env python3
"""Opens host menu entries in a virtual X server and records where their windows go.

Starts Xvfb (and a window manager with --wm), then, per export, zthost with --open and the sample
files that answer its dialogs, and samples every mapped window of the program every few milliseconds
until the host's call of the export has come back and its windows have stood still for a while: its
client area and its outer frame (the window manager's decoration included) on the root window. It
prints, per window, where it first showed and every later change of place or size (a jump), and tells
a frame that reaches past the screen's edge. With --compare it runs each entry without and with the
window manager and tells a client smaller under the manager. A window it could not record is a
finding: none shown within the limit, or (with --compare) a window shown in one run only. So is a host
that does not end through its close, or shared memory its instance left (zthost_session.py).

Needs: xvfb, and the window manager named (e.g. openbox). Reads the X server through libX11.

Usage: scripts/window_placement.py [--build DIR] [--display :N] [--screen WxH] [--wm openbox]
                                   [--compare] [--still S] [--limit S] [export ...]
"""
import argparse
import collections
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True  # nothing cached in the source tree
import zthost_session as zs  # noqa: E402

# Every entry of the host's menus that opens a window of a library to stay (ZTRegDBCtlMLD1 shows its
# dialog and closes it within the same call: nothing stays on the screen to place).
WINDOW_EXPORTS = [
    "ZTRegFuncCtl", "ZTRegFuncCtl2", "ZTRegFuncCtl3", "ZTRegFuncCtl4", "ZTRegFuncCtl4a", "ZTRegFuncCtl5",
    "ZTRegFuncCtl_N", "ZTRegFuncCtlEx", "ZTRegFunc2Ctl3", "ZTRegFunc2Ctl4", "ZTRegFunc2Ctl4a", "ZTRegFunc3Ctl3",
    "ZTRegFunc3Ctl3a", "ZTRegFunc3Ctl4", "ZTRegFunc3Ctl4a", "ZTRegFunc4Ctl_N", "ZTRegDBCtlMLD",
    "NWFileList", "NWFileList1", "NWFileList2", "ZTAllFormatView", "ZT5230AntiShake", "ZT4120AWBCtl",
    "ZT4120GamCtl", "ZT4120GamCtl2", "ZT4120LENSCtl", "ZT4120MTXCtl", "ZT4120RegChkCtl", "ZT4120WndCtl",
    "ZT4120WndCtl2", "ZTTest", "ZTTest1", "ZTTest2", "ZTDSTessel", "ZTDSTesselEx", "OpenTabrin",
]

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


contains = zs.contains


def within(r, screen):
    return r[0] >= 0 and r[1] >= 0 and r[0] + r[2] <= screen[0] and r[1] + r[3] <= screen[1]


def record(x, session, still, limit):
    """Samples the windows of the session's export until they have shown and stood still; returns
    ({window: [(t, title, client, frame), ...]}, problems).

    The export has opened its windows once the host's call of it has come back and no window of the
    program has changed for `still` seconds. A modal window that has stood still for that long is
    recorded, and closed as its Escape closes it: what waits behind it (the window of an export that
    shows a box first, the host's call) then goes on."""
    history, problems = {}, []
    start = time.monotonic()
    changed, shown, asked = start, None, {}
    while True:
        now = time.monotonic()
        if not session.alive():
            break  # a finding of the host's end
        windows = [w for w in x.program_windows() if not x.is_main(w[0], w[1])]
        for window, title, client, frame in windows:
            title = title.replace(session.root, "<folder>")
            states = history.setdefault(window, [])
            if not states or states[-1][2:] != (client, frame) or states[-1][1] != title:
                states.append((now, title, client, frame))
                changed = now
        if frozenset(w[0] for w in windows) != shown:
            shown, changed = frozenset(w[0] for w in windows), now
        if now - changed >= still:
            modal = [w[0] for w in windows if x.modal(w[0])]
            if modal:
                if now - asked.get(modal[-1], -still) >= still:
                    x.close(modal[-1])
                    asked[modal[-1]] = now
            elif history and session.returned():
                break
        if now - start > limit:
            if not history:
                why = "no window showed"
            elif not session.returned():
                why = "the host's call of the export did not come back"
            else:
                why = "its windows did not stand still"
            problems.append(f"NOT RECORDED within {limit:.0f} s: {why}")
            break
        time.sleep(0.004)
    return history, problems


def run_entry(x, args, export, sessions):
    """The settled states of each window the export showed, and what kept it from being recorded or
    its host from ending through its close. The session goes to `sessions`, to be finished."""
    session = zs.HostSession(args.build, args.display, export, "placement")
    sessions.append(session)
    session.start()
    history, problems = record(x, session, args.still, args.limit)
    problems += session.end(x)
    return [settled(states) for states in history.values()], problems


def report(export, windows, problems, screen):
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
    for problem in problems:
        print(f"{export:18} {problem}")
        faults += 1
    return faults


def titles(windows):
    return collections.Counter(states[-1][1] for states in windows)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.environ.get("ZT_BUILD_DIR", os.path.join(zs.TOP, "build")))
    parser.add_argument("--display", default=":62")
    parser.add_argument("--screen", default="1024x768")
    parser.add_argument("--wm", default="")
    parser.add_argument("--compare", action="store_true", help="run without and with the window manager")
    parser.add_argument("--still", type=float, default=3.0,
                        help="seconds the windows stand still before an entry's record ends")
    parser.add_argument("--limit", type=float, default=120.0,
                        help="seconds an entry may take to show its windows (a finding past it)")
    parser.add_argument("exports", nargs="*")
    args = parser.parse_args()
    args.build = os.path.abspath(args.build)
    screen = tuple(int(v) for v in args.screen.split("x"))
    exports = args.exports or WINDOW_EXPORTS
    if args.compare and not args.wm:
        raise SystemExit("--compare needs --wm")

    server = zs.start_server(args, screen)
    wm = None
    faults = recorded = 0
    sessions, complete = [], False
    try:
        x = zs.X(args.display)
        bare = {}
        if args.compare:
            print(f"-- without a window manager, {args.screen}")
            for export in exports:
                windows, problems = run_entry(x, args, export, sessions)
                faults += report(export, windows, problems, screen)
                recorded += len(windows)
                bare[export] = windows
        if args.wm:
            wm = zs.start_wm(args, x)
            print(f"-- under {args.wm}, {args.screen}")
        for export in exports:
            windows, problems = run_entry(x, args, export, sessions)
            faults += report(export, windows, problems, screen)
            recorded += len(windows)
            if export not in bare:
                continue
            before = {states[-1][1]: states[-1][2] for states in bare[export]}
            for states in windows:
                title, client = states[-1][1], states[-1][2]
                # Smaller only where the frame, with the windows docked to it, takes the whole screen.
                spanned = span([s[-1][3] for s in windows], states[-1][3])
                was = before.get(title)
                narrower = was and client[2] < was[2] and spanned[2] < screen[0]
                lower = was and client[3] < was[3] and spanned[3] < screen[1]
                if was and not title.startswith(FRAME_SIZED) and (narrower or lower):
                    print(f"{'':18}   CLIENT SMALLER than without a manager: {was[2]}x{was[3]}")
                    faults += 1
            # A window shown in one run and not in the other went unrecorded in one of them.
            bare_titles, managed_titles = titles(bare[export]), titles(windows)
            for title, count in (bare_titles - managed_titles).items():
                print(f"{'':18}   NOT RECORDED under {args.wm}: {count} x \"{title}\"")
                faults += count
            for title, count in (managed_titles - bare_titles).items():
                print(f"{'':18}   NOT RECORDED without a manager: {count} x \"{title}\"")
                faults += count
        complete = True
    finally:
        if wm:
            zs.stop(wm)
        zs.stop(server)
        # Each host's instance, its broker included, ended while the next entries ran.
        for session in sessions:
            if not complete:
                session.clean()
                continue
            for problem in session.finish():
                print(f"{session.export:18} {problem}")
                faults += 1
    print(f"{recorded} windows of {len(exports) * (2 if args.compare else 1)} entries recorded, {faults} findings")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
