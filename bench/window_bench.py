#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Start-up time, memory and armed CPU of Vesperon beside a bare Qt window, and whether Vesperon's
memory grows while it is armed.

    bench/window_bench.py build                      # build/bin/Vesperon and build/bench/bare_window
    bench/window_bench.py --vesperon PATH --bare PATH
    bench/window_bench.py build --growth 600         # the memory check over a real 10 minutes
    bench/window_bench.py build --vesperon before=/tmp/old/lib/vesperon/Vesperon   # two Vesperons, one run
    bench/window_bench.py build --kshutdown /usr/bin/kshutdown --tray xfce   # the peer, with a real tray

Builds nothing: the bare window is the target bare_window of bench/ (built with the tests). The
bare window and Vesperon are started alternately, --runs times each, every start on an X server
of its own (Xvfb, no window manager, no sound server, no session bus). Vesperon is started as a
dry run armed from the command line ("--dry-run --shutdown-in 1h"), so nothing can end the session.
Further Vesperons (--vesperon NAME=PATH, say an earlier build installed elsewhere) join the same
alternation, so that before and after are measured in one run on the same machine.

For each start: the time from starting the process to the MapNotify of its window (seen as an X
event, not polled), the resident memory --settle seconds later, and over the next --seconds the CPU
time of all its threads (from the scheduler, in nanoseconds) and its wake-ups (the times its
threads went to sleep and woke again; being pushed aside by other programs does not count).
With --text-window the bare window is also started with a line of text and a button: the floor of
any window that draws text, which loads fonts that the bare window never needs.
The medians are compared with the goals. Then each armed Vesperon is sampled every second for
--growth seconds and the slope of its resident memory is given (least squares, per hour).
With --callgrind each program is also started once under valgrind's callgrind, which counts the
instructions of all its threads from the start to the MapNotify of its window: a figure that,
unlike the times, stays the same on a busy machine.

With --kshutdown the peer KShutdown joins the alternation, armed with its Test action ("--test
1h", which only shows a message), with a fresh HOME and no system bus; it has no session bus either
unless the tray needs one. Its window is the first one mapped on the display (it maps it before it
gives it a title).
With --tray every start gets a tray on its display: "xembed" (trayer, as Xfce, MATE and LXDE
docked icons for years) or "xfce" (xfce4-panel with its notification area, which hosts
StatusNotifierItem icons as well as docked ones, on a private session bus with its own settings).
Then the tray host's CPU (all processes of the host) is measured over the same seconds and shown
beside each program's. With --minimised the window is minimised once shown (the window manager JWM
runs for that; with a tray Vesperon's window goes into the tray) before anything is measured; the
start is then timed to the first visible window of the process, polled, and is less exact.
"""
import argparse
import contextlib
import ctypes
import ctypes.util
import os
import platform
import re
import select
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "testsupport"))
import vesperontest  # noqa: E402

GOAL_START_RATIO = 1.3
GOAL_MEMORY_RATIO = 1.25
GOAL_ARMED_CPU = 0.05  # % of a core
GOAL_PEER_CPU_RATIO = 0.8

VESPERON_TITLE = "The Vesperon"
BARE_TITLE = "Bare Window"


class MapWatch:
    """A connection to the X server that hears of every top-level window being mapped."""

    _MAP_NOTIFY = 19
    _SUBSTRUCTURE_NOTIFY_MASK = 1 << 19

    class _MapEvent(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("event", ctypes.c_ulong), ("window", ctypes.c_ulong),
                    ("override_redirect", ctypes.c_int)]

    def __init__(self, display):
        x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        x11.XFlush.argtypes = [ctypes.c_void_p]
        x11.XPending.argtypes = [ctypes.c_void_p]
        x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
        x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        x11.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
        x11.XFree.argtypes = [ctypes.c_void_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self._x11 = x11
        self._display = x11.XOpenDisplay(display.encode())
        if not self._display:
            raise RuntimeError("cannot open the display " + display)
        x11.XSelectInput(self._display, x11.XDefaultRootWindow(self._display), self._SUBSTRUCTURE_NOTIFY_MASK)
        x11.XFlush(self._display)

    def close(self):
        self._x11.XCloseDisplay(self._display)

    def _title(self, window):
        name = ctypes.c_char_p()
        if not self._x11.XFetchName(self._display, window, ctypes.byref(name)) or not name.value:
            return ""
        title = name.value.decode("utf-8", "replace")
        self._x11.XFree(name)
        return title

    def wait_for(self, title, process, timeout=60):
        """The time.monotonic() at which a window with that title (a text, or a function that
        tells a title that fits) was mapped; None when the process ended or the timeout passed
        first."""
        fits = title if callable(title) else (lambda seen: seen == title)
        event = ctypes.create_string_buffer(192)  # sizeof(XEvent)
        connection = self._x11.XConnectionNumber(self._display)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline and process.poll() is None:
            while self._x11.XPending(self._display):
                self._x11.XNextEvent(self._display, event)
                mapped = MapWatch._MapEvent.from_buffer(event)
                if mapped.type == self._MAP_NOTIFY and not mapped.override_redirect:
                    seen = time.monotonic()
                    if fits(self._title(mapped.window)):
                        return seen
            select.select([connection], [], [], 0.1)
        return None


def thread_counts(pid):
    """{thread id: (CPU seconds, wake-ups)} of the process's threads so far; a wake-up is a voluntary
    context switch."""
    counts = {}
    tasks = "/proc/%d/task" % pid
    for task in os.listdir(tasks):
        try:
            with open(os.path.join(tasks, task, "schedstat")) as schedstat:
                cpu = int(schedstat.read().split()[0]) / 1e9
            with open(os.path.join(tasks, task, "status")) as status:
                switches = next(int(line.split()[1]) for line in status if line.startswith("voluntary_ctxt_switches:"))
            counts[task] = (cpu, switches)
        except (FileNotFoundError, StopIteration):  # a thread that ended meanwhile
            pass
    return counts


def cpu_and_wakeups(pid, since=None):
    """The CPU seconds and wake-ups of all the process's threads so far, or since the thread_counts()
    given: counted thread by thread, so that a thread ending in between (Qt's pooled threads end when
    idle) takes nothing off the figures."""
    before = since or {}
    cpu, switches = 0.0, 0
    for task, (task_cpu, task_switches) in thread_counts(pid).items():
        earlier_cpu, earlier_switches = before.get(task, (0.0, 0))
        cpu += task_cpu - earlier_cpu
        switches += task_switches - earlier_switches
    return cpu, switches


def group_cpu(group):
    """The CPU time in seconds of every process in the process group so far."""
    total = 0.0
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as stat:
                fields = stat.read().rpartition(")")[2].split()
            if int(fields[2]) == group:
                total += cpu_and_wakeups(int(entry))[0]
        except (FileNotFoundError, ProcessLookupError, IndexError):
            pass
    return total


def memory_kib(pid):
    """VmRSS and RssAnon of the process, in KiB."""
    values = {}
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            key, _, rest = line.partition(":")
            if key in ("VmRSS", "RssAnon"):
                values[key] = int(rest.split()[0])
    return values.get("VmRSS", 0), values.get("RssAnon", 0)


@contextlib.contextmanager
def measured_display(tray="none", minimised=False):
    """An X server of its own without sound server, and without window manager or session bus
    unless the tray or minimising needs one: (scratch folder, environment for a dry run on it,
    MapWatch on it, process group of the tray host or None). The window manager and the tray
    start before the MapWatch listens, so that their windows are not taken for the program's."""
    with contextlib.ExitStack() as stack:
        folder = stack.enter_context(vesperontest.scratch_folder("vesperon-bench-"))
        display = stack.enter_context(vesperontest.xvfb("1024x768x24"))
        bus = stack.enter_context(vesperontest.private_bus("session")) if tray == "xfce" else None
        env = vesperontest.private_environment(folder, display=display, session_bus=bus)
        env.update(VESPERON_DRY_RUN="1", HOME=folder)
        host = None
        if tray == "xembed":
            host = stack.enter_context(vesperontest.tray_host(env)).pid
        elif tray == "xfce":
            stack.enter_context(vesperontest.xfconf(env, bus, os.path.join(folder, "config"),
                                                    {"xfce4-panel": vesperontest.panel_channel(["systray"])}))
            host = stack.enter_context(vesperontest.xfce4_panel(env)).pid
            time.sleep(1)  # the panel's plugins start after its window
        if minimised:
            stack.enter_context(vesperontest.window_manager(env, folder))
        watch = MapWatch(display)
        stack.callback(watch.close)
        yield folder, env, watch, host


def host_cpu(host):
    """The tray host's CPU time so far: trayer alone, or every process of the panel's group."""
    if host is None:
        return 0.0
    return group_cpu(host) if os.getpgid(host) == host else cpu_and_wakeups(host)[0]


def minimise(env, pid):
    """Minimises the program's main window: the largest of its visible windows, since its XEmbed
    tray icon is a visible window of its own too."""
    def visible():
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], env=env,
                               capture_output=True, text=True, timeout=20).stdout.split()
        sizes = {}
        for window in found:
            info = vesperontest.window_info(env, window)
            sizes[window] = int(info.get("Width", 0)) * int(info.get("Height", 0))
        return sizes
    windows = visible()
    if not windows:
        raise RuntimeError("no visible window to minimise")
    main = max(windows, key=windows.get)
    subprocess.run(["xdotool", "windowminimize", main], env=env, check=True, timeout=20)
    vesperontest.wait_until(lambda: main not in visible(), 10, "the window was not minimised")


def start_one(command, title, args):
    """One start on an X server of its own: (start seconds, RSS KiB, anonymous KiB, CPU %, wake-ups/s,
    tray host's CPU %)."""
    with measured_display(args.tray, args.minimised) as (_, env, watch, host):
        started = time.monotonic()
        with vesperontest.running(command, env=env, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL) as program:
            if args.minimised:
                # Under a window manager the window is mapped inside its frame, out of the MapWatch's
                # sight: the time to a visible window is polled, and so less exact.
                subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(program.pid)],
                               env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60, check=True)
                mapped = time.monotonic()
                time.sleep(1)
                minimise(env, program.pid)
            else:
                mapped = watch.wait_for(title, program)
            if mapped is None:
                raise RuntimeError("%s showed no window %r" % (command[0], title))
            time.sleep(args.settle)
            rss, anonymous = memory_kib(program.pid)
            counts = thread_counts(program.pid)
            host_before = host_cpu(host)
            time.sleep(args.seconds)
            cpu, switches = cpu_and_wakeups(program.pid, counts)
            host_after = host_cpu(host)
            if program.poll() is not None:
                raise RuntimeError("%s ended while it was measured" % command[0])
    return (mapped - started, rss, anonymous, cpu / args.seconds * 100, switches / args.seconds,
            max(0.0, host_after - host_before) / args.seconds * 100)


def growth(command, args):
    """Resident memory of one armed Vesperon sampled every second: (samples, slope in KiB/hour, CPU %)."""
    with measured_display(args.tray) as (_, env, watch, _):
        with vesperontest.running(command, env=env, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL) as program:
            if watch.wait_for(VESPERON_TITLE, program) is None:
                raise RuntimeError("Vesperon showed no window")
            time.sleep(args.settle)
            counts = thread_counts(program.pid)
            samples = []
            began = time.monotonic()
            next_sample = began
            while next_sample - began <= args.growth:
                samples.append((time.monotonic() - began, memory_kib(program.pid)[0]))
                next_sample += 1.0
                time.sleep(max(0.0, next_sample - time.monotonic()))
            cpu, _ = cpu_and_wakeups(program.pid, counts)
            spent = time.monotonic() - began
    xs = [t for t, _ in samples]
    ys = [kib for _, kib in samples]
    mean_x, mean_y = statistics.fmean(xs), statistics.fmean(ys)
    slope = sum((x - mean_x) * (y - mean_y) for x, y in zip(xs, ys)) / sum((x - mean_x) ** 2 for x in xs)
    return ys, slope * 3600, cpu / spent * 100


def instructions_to_map(command, title):
    """Millions of instructions (callgrind, all threads) from the start to the mapped window."""
    with measured_display() as (folder, env, watch, _):
        counts = os.path.join(folder, "callgrind.out")
        with vesperontest.running(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + counts, *command],
                                  env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) as program:
            if watch.wait_for(title, program, timeout=300) is None:
                raise RuntimeError("%s showed no window %r under callgrind" % (command[0], title))
            # The counts so far go to callgrind.out.1.
            subprocess.run(["callgrind_control", "--dump", str(program.pid)], env=env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        with open(counts + ".1") as dump:
            return int(re.search(r"^(?:summary|totals): (\d+)", dump.read(), re.M).group(1)) / 1e6


def report(results, programs, text_window):
    """Prints the medians of the starts and the ratios to the bare window."""
    medians = {name: [statistics.median(column) for column in zip(*rows)] for name, rows in results.items()}
    width = max(len(name) for name in results)
    print()
    print("%-*s %10s %10s %10s %12s %11s %12s" % (width, "", "start ms", "RSS MiB", "anon MiB", "CPU % core",
                                                  "wake-ups/s", "tray CPU %"))
    for name, (start, rss, anonymous, cpu, wakeups, tray) in medians.items():
        print("%-*s %10.1f %10.1f %10.1f %12.3f %11.1f %12.3f" % (width, name, start * 1000, rss / 1024,
                                                                  anonymous / 1024, cpu, wakeups, tray))
    for name, rows in results.items():
        print("%-*s starts (ms): %s" % (width, name, " ".join("%.0f" % (row[0] * 1000) for row in rows)))
    bare_start, bare_rss = medians["bare window"][:2]

    def verdict(ok):
        return "ok" if ok else "OVER"

    for name in programs:
        start, rss, _, cpu, _, tray = medians[name]
        print()
        print("%s (%s)" % (name, programs[name]))
        print("  start ratio   %.2f  (goal <= %.2f)  %s" % (start / bare_start, GOAL_START_RATIO,
                                                           verdict(start / bare_start <= GOAL_START_RATIO)))
        print("  memory ratio  %.2f  (goal <= %.2f)  %s" % (rss / bare_rss, GOAL_MEMORY_RATIO,
                                                           verdict(rss / bare_rss <= GOAL_MEMORY_RATIO)))
        print("  armed CPU     %.3f %% of a core  (goal <= %.2f)  %s" % (cpu, GOAL_ARMED_CPU,
                                                                      verdict(cpu <= GOAL_ARMED_CPU)))
        if "KShutdown" in medians:
            peer_cpu = medians["KShutdown"][3]
            print("  beside KShutdown: CPU %.2f  (goal < %.2f)  %s" % (
                cpu / peer_cpu if peer_cpu else float("inf"), GOAL_PEER_CPU_RATIO,
                verdict(cpu < GOAL_PEER_CPU_RATIO * peer_cpu)))
        if tray:
            print("  the tray host's CPU while it shows the icon: %.3f %% of a core (%s Vesperon's)" % (
                tray, "not above" if tray <= cpu else "ABOVE"))
        if text_window:
            text_start, text_rss = medians["text window"][:2]
            print("  beside the text window: start %.2f, memory %.2f" % (start / text_start, rss / text_rss))


def machine():
    model = platform.processor()
    try:
        with open("/proc/cpuinfo") as cpuinfo:
            model = next(line.split(":", 1)[1].strip() for line in cpuinfo if line.startswith("model name"))
    except (OSError, StopIteration):
        pass
    return "%s, %d cores, load %.2f" % (model, os.cpu_count(), os.getloadavg()[0])


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build", nargs="?", help="the build folder (bin/Vesperon, bench/bare_window)")
    parser.add_argument("--vesperon", action="append", default=[], metavar="[NAME=]PATH",
                        help="a Vesperon to measure (again for more than one)")
    parser.add_argument("--bare", help="the bare window (bench/bare_window of a build)")
    parser.add_argument("--runs", type=int, default=5, help="starts of each program (default 5, 0: none)")
    parser.add_argument("--seconds", type=float, default=30, help="CPU measured over this long (default 30)")
    parser.add_argument("--settle", type=float, default=2, help="from the mapped window to the memory (default 2)")
    parser.add_argument("--growth", type=float, default=120,
                        help="seconds of the memory-growth check, sampled every second (default 120, 0: none)")
    parser.add_argument("--action", choices=("shutdown", "restart"), default="shutdown")
    parser.add_argument("--callgrind", action="store_true",
                        help="also count the instructions to the mapped window under callgrind, once each")
    parser.add_argument("--text-window", action="store_true",
                        help="also start the bare window with a line of text and a button")
    parser.add_argument("--kshutdown", metavar="PATH", help="also the peer KShutdown, armed with its Test action")
    parser.add_argument("--tray", choices=("none", "xembed", "xfce"), default="none",
                        help="a tray on every display: trayer, or xfce4-panel's notification area")
    parser.add_argument("--minimised", action="store_true",
                        help="minimise each window once shown (under the window manager JWM)")
    args = parser.parse_args()
    programs = {}
    if args.build:
        programs["Vesperon"] = os.path.join(args.build, "bin", "Vesperon")
    for given in args.vesperon:
        name, _, path = given.rpartition("=")
        programs[name or ("Vesperon" if not programs else "Vesperon %d" % (len(programs) + 1))] = path
    bare = args.bare or (args.build and os.path.join(args.build, "bench", "bare_window"))
    if not programs or not bare:
        parser.error("give the build folder, or --vesperon and --bare")
    for path in [bare, *programs.values()]:
        if not os.access(path, os.X_OK):
            parser.error("%s is not a program; build it first (cmake --build build --target Vesperon bare_window)"
                         % path)

    armed = {name: [path, "--dry-run", "--%s-in" % args.action, "1h"] for name, path in programs.items()}
    print("machine: " + machine())
    results = {"bare window": []}
    if args.text_window:
        results["text window"] = []
    results.update({name: [] for name in programs})
    if args.kshutdown:
        results["KShutdown"] = []
    for run in range(args.runs):
        results["bare window"].append(start_one([bare], BARE_TITLE, args))
        if args.text_window:
            results["text window"].append(start_one([bare, "--text"], BARE_TITLE, args))
        for name, command in armed.items():
            results[name].append(start_one(command, VESPERON_TITLE, args))
        if args.kshutdown:
            results["KShutdown"].append(start_one(
                [args.kshutdown, "--test", "1h"], lambda title: True, args))
        print("run %d: " % (run + 1) + ", ".join("%s %.0f ms" % (name, rows[-1][0] * 1000)
                                                 for name, rows in results.items()), flush=True)

    if args.runs > 0:
        print("medians of %d starts each, CPU over %g s" % (args.runs, args.seconds))
        report(results, programs, args.text_window)
    if args.callgrind:
        counted = {"bare window": ([bare], BARE_TITLE)}
        if args.text_window:
            counted["text window"] = ([bare, "--text"], BARE_TITLE)
        counted.update({name: (command, VESPERON_TITLE) for name, command in armed.items()})
        for name, (command, title) in counted.items():
            print("%s: %.1f million instructions to the mapped window" % (name, instructions_to_map(command, title)),
                  flush=True)
    if args.growth > 0:
        for name, command in armed.items():
            samples, slope, growth_cpu = growth(command, args)
            print("%s armed over %.0f s, %d samples: RSS %.1f -> %.1f MiB (max %.1f), slope %+.0f KiB/hour, "
                  "CPU %.3f %%" % (name, args.growth, len(samples), samples[0] / 1024, samples[-1] / 1024,
                                   max(samples) / 1024, slope, growth_cpu), flush=True)
    print("machine after: " + machine())


if __name__ == "__main__":
    main()
