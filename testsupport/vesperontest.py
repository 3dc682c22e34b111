# SPDX-License-Identifier: GPL-3.0-or-later
"""What Vesperon's Python tests and benchmarks share: an X display with a window manager, private
D-Bus buses with Vesperon's own python-dbusmock templates for them (template()), a tray host and a
StatusNotifierItem watcher of their own, the Xfce desktop's own programs (xfconfd, xfwm4,
xfce4-panel, xfce4-notifyd) on them, and an environment in which nothing leads to the machine's
own session.

Everything is started as a context manager and stopped when the block is left, whether normally or
by an exception; every process is also started so that it is sent SIGTERM when the test itself dies
(when CTest's time limit kills it, say), so that nothing of a test outlives it.

    with vesperontest.scratch_folder("vesperon-tray-") as folder, \\
            vesperontest.xvfb() as display, \\
            vesperontest.private_bus("session") as bus:
        environment = vesperontest.private_environment(folder, display=display, session_bus=bus)
        ...

The tests import this module through PYTHONPATH, which their CTest registration sets to this folder
(vesperon_add_test(... PYTHON ...)); scripts run by hand put this folder on sys.path themselves.
"""

import contextlib
import ctypes
import glob
import os
import shutil
import signal
import socket
import struct
import subprocess
import tempfile
import threading
import time
import unittest
import zlib
from dataclasses import dataclass

# What the machine's session offers before a test changes anything: these addresses are never a
# test's own.
MACHINE_BUS_ADDRESSES = frozenset(
    {os.environ[variable] for variable in
     ("DBUS_SYSTEM_BUS_ADDRESS", "DBUS_SESSION_BUS_ADDRESS", "DBUS_STARTER_ADDRESS")
     if os.environ.get(variable)}
    | {"unix:path=/run/dbus/system_bus_socket", "unix:path=/var/run/dbus/system_bus_socket"})

# The variables through which a program finds the machine's session, display and settings.
SESSION_VARIABLE_PREFIXES = ("DBUS_", "XDG_", "QT_", "WAYLAND_", "AT_SPI_")
SESSION_VARIABLES = ("DISPLAY", "XAUTHORITY", "SESSION_MANAGER")

_PR_SET_PDEATHSIG = 1
_libc = ctypes.CDLL(None, use_errno=True)


def _die_with_parent():
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGTERM)


def start(command, setup=None, **popen_arguments):
    """Starts command (a subprocess.Popen) so that it is sent SIGTERM if this process dies first;
    setup, when given, runs in the child before the command (to set a limit, say)."""
    def prepare():
        _die_with_parent()
        if setup is not None:
            setup()

    return subprocess.Popen(command, preexec_fn=prepare, **popen_arguments)


def stop(process, timeout=5):
    """Ends process if it still runs: SIGTERM, and SIGKILL when it has not ended after timeout seconds."""
    if process is None or process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


@contextlib.contextmanager
def running(command, **popen_arguments):
    """The started process (start()) for the length of the block."""
    process = start(command, **popen_arguments)
    try:
        yield process
    finally:
        stop(process)


@contextlib.contextmanager
def running_group(command, timeout=5, **popen_arguments):
    """The started process (start()) for the length of the block, in a process group of its own
    with the processes it starts in turn (a panel's plugins, say); leaving the block ends the whole
    group: SIGTERM, and SIGKILL to what is left after timeout seconds."""
    process = start(command, start_new_session=True, **popen_arguments)
    try:
        yield process
    finally:
        with contextlib.suppress(ProcessLookupError):
            os.killpg(process.pid, signal.SIGTERM)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            process.poll()
            try:
                os.killpg(process.pid, 0)
            except ProcessLookupError:
                break
            time.sleep(0.05)
        with contextlib.suppress(ProcessLookupError):
            os.killpg(process.pid, signal.SIGKILL)
        stop(process)


@contextlib.contextmanager
def scratch_folder(prefix="vesperon-test-"):
    """A new folder that only this user can enter (fit for XDG_RUNTIME_DIR), removed afterwards."""
    with tempfile.TemporaryDirectory(prefix=prefix) as folder:
        yield folder


def program_folder(binary, folder, sounds=()):
    """A copy of the program in folder, with a sound/ folder beside it that holds sounds: a mapping
    of file name to the bytes of the file, or to the path of a file to copy. Vesperon finds its
    sounds and its settings file beside itself; its libraries it finds where it was built. Gives
    the path of the copy."""
    os.makedirs(os.path.join(folder, "sound"), exist_ok=True)
    copy = os.path.join(folder, os.path.basename(binary))
    shutil.copy2(binary, copy)
    for name, content in dict(sounds).items():
        target = os.path.join(folder, "sound", name)
        if isinstance(content, bytes):
            with open(target, "wb") as out:
                out.write(content)
        else:
            shutil.copyfile(content, target)
    return copy


class SilentSoundServer:
    """A socket where a PulseAudio client finds its server (PULSE_SERVER=unix:path) that takes
    every connection and never answers: the client library waits half a minute on each."""

    def __init__(self, path):
        self.path = path
        self.accepted = 0
        self._listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self._listener.bind(path)
        self._listener.listen(16)
        self._connections = []
        self._thread = threading.Thread(target=self._accept, daemon=True)
        self._thread.start()

    def _accept(self):
        while True:
            try:
                connection, _ = self._listener.accept()
            except OSError:
                return
            self._connections.append(connection)
            self.accepted += 1

    @property
    def address(self):
        return "unix:" + self.path

    def close(self):
        self._listener.shutdown(socket.SHUT_RDWR)
        self._listener.close()
        for connection in self._connections:
            connection.close()


@contextlib.contextmanager
def silent_sound_server(folder):
    """A SilentSoundServer listening in folder for the length of the block."""
    server = SilentSoundServer(os.path.join(folder, "silent-sound-server"))
    try:
        yield server
    finally:
        server.close()


def _first_line(read_end):
    with os.fdopen(read_end) as pipe:
        return pipe.readline().strip()


@contextlib.contextmanager
def xvfb(screen="1024x768x24", log=None):
    """An X server of its own, on a display number that it picks free; gives the display (":N").

    log is a file object for the server's messages (discarded when None)."""
    read_end, write_end = os.pipe()
    server = start(["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen, "-nolisten", "tcp",
                    "-noreset"],
                   pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                   stderr=log if log is not None else subprocess.DEVNULL)
    os.close(write_end)
    try:
        number = _first_line(read_end)
        if not number:
            raise RuntimeError("Xvfb did not start")
        yield ":" + number
    finally:
        stop(server)


@contextlib.contextmanager
def weston(folder, log=None, timeout=20):
    """A headless Wayland compositor of its own (weston's headless backend with its desktop shell,
    drawing into memory), listening in folder, which serves as XDG_RUNTIME_DIR; gives the name of
    its socket for WAYLAND_DISPLAY. Its debug protocol is on, so that weston-screenshooter (run with
    the same XDG_RUNTIME_DIR and WAYLAND_DISPLAY) can take a picture of the screen.

    log is a file object for the compositor's messages (discarded when None)."""
    socket = "wayland-vesperontest"
    environment = {key: value for key, value in os.environ.items()
                   if not key.startswith(SESSION_VARIABLE_PREFIXES) and key not in SESSION_VARIABLES}
    environment.update(XDG_RUNTIME_DIR=folder)
    with running(["weston", "--backend=headless-backend.so", "--use-pixman", "--no-config", "--idle-time=0",
                  "--debug", "--socket=" + socket],
                 env=environment, stdout=subprocess.DEVNULL,
                 stderr=log if log is not None else subprocess.DEVNULL) as compositor:
        wait_until(lambda: compositor.poll() is not None or os.path.exists(os.path.join(folder, socket + ".lock"))
                   and os.path.exists(os.path.join(folder, socket)), timeout, "weston did not start")
        if compositor.poll() is not None:
            raise RuntimeError("weston ended early")
        yield socket


TEMPLATES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "templates")


def template(name):
    """The file of one of Vesperon's own python-dbusmock templates in testsupport/templates/, for
    spawn_server_template(): "logind" (logind as it answers shut-down requests, with AddInhibitor,
    SetPolkit, SetAgent, ... on its mock interface), "powermanagement", "portalinhibit"."""
    return os.path.join(TEMPLATES, name + ".py")


@dataclass(frozen=True)
class Bus:
    kind: str     # "session" or "system"
    address: str
    pid: int      # of the dbus-daemon that this test started for it


def bus_daemon_pid(address):
    """The process id of the bus daemon that answers at address."""
    import dbus  # python3-dbus, only where a test checks a bus

    connection = dbus.bus.BusConnection(address)
    try:
        return int(connection.call_blocking("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                            "org.freedesktop.DBus", "GetConnectionUnixProcessID", "s",
                                            ["org.freedesktop.DBus"]))
    finally:
        connection.close()


def check_own_buses(*buses):
    """Stops the test (SystemExit) unless each bus's address leads to exactly the daemon that the
    test started for it, none of them is one of the machine's, and no two share an address."""
    for bus in buses:
        if not bus.address or bus.address in MACHINE_BUS_ADDRESSES or not bus.pid:
            raise SystemExit(f"refusing to run: the {bus.kind} bus is not one of this test")
        if bus_daemon_pid(bus.address) != bus.pid:
            raise SystemExit(f"refusing to run: {bus.address} is not the {bus.kind} bus daemon "
                             f"{bus.pid} that this test started")
    if len({bus.address for bus in buses}) != len(buses):
        raise SystemExit("refusing to run: two buses of this test share an address")


BUS_CONFIGURATION = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>{kind}</type>
  <keep_umask/>
  <listen>unix:dir={folder}</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


@contextlib.contextmanager
def private_bus(kind="session"):
    """A dbus-daemon of its own, of the session or the system kind, listening in a folder of its own
    and open to every name and call. Gives its Bus once check_own_buses() has found that its address
    leads to this very daemon."""
    with scratch_folder(f"vesperon-{kind}-bus-") as folder:
        configuration = os.path.join(folder, "bus.conf")
        with open(configuration, "w") as out:
            out.write(BUS_CONFIGURATION.format(kind=kind, folder=folder))
        read_end, write_end = os.pipe()
        daemon = start(["dbus-daemon", "--nofork", "--nopidfile", "--config-file=" + configuration,
                        "--print-address=" + str(write_end)],
                       pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        try:
            address = _first_line(read_end)
            if not address:
                raise RuntimeError("dbus-daemon did not start")
            bus = Bus(kind, address, daemon.pid)
            check_own_buses(bus)
            yield bus
        finally:
            stop(daemon)


@contextlib.contextmanager
def mock_buses():
    """A private system bus and a private session bus (Bus, Bus), checked by check_own_buses(), with
    this process's environment leading to them for the block, where python-dbusmock looks for them."""
    import unittest.mock

    with private_bus("system") as system, private_bus("session") as session, \
            unittest.mock.patch.dict(os.environ, {"DBUS_SYSTEM_BUS_ADDRESS": system.address,
                                                  "DBUS_SESSION_BUS_ADDRESS": session.address}):
        check_own_buses(system, session)
        yield system, session


def is_session_end_request(line):
    """Whether a line that a dry run printed is a session-end request (log off, shut down,
    restart, the privilege step, a request asked again), not the idle-sleep inhibitor taken or
    released or logind's backstop scheduled, moved or cancelled."""
    return (line.startswith("vesperon: dry run:") and "idle-sleep inhibitor" not in line
            and "schedule" not in line)


def private_environment(folder, display=None, session_bus=None, system_bus=None):
    """This process's environment without anything that leads to the machine's session (its buses,
    display, session manager, runtime folder, Qt and Wayland settings), and with the test's own: the
    display, the buses (a bus not given gets an address where no bus answers) and folder as the
    runtime folder, with the folders where Vesperon keeps what it keeps for the user (its countdown's
    record, autostart entries) inside it."""
    environment = {key: value for key, value in os.environ.items()
                   if not key.startswith(SESSION_VARIABLE_PREFIXES) and key not in SESSION_VARIABLES}
    no_bus = "unix:path=" + os.path.join(folder, "no-bus")
    environment.update(DBUS_SESSION_BUS_ADDRESS=session_bus.address if session_bus else no_bus,
                       DBUS_SYSTEM_BUS_ADDRESS=system_bus.address if system_bus else no_bus,
                       XDG_RUNTIME_DIR=folder, XDG_STATE_HOME=os.path.join(folder, "state"),
                       XDG_CONFIG_HOME=os.path.join(folder, "config"))
    if display:
        environment.update(DISPLAY=display, QT_QPA_PLATFORM="xcb")
    return environment


@contextlib.contextmanager
def tray_host(environment, timeout=20):
    """The tray host trayer on the environment's display, once its panel is shown."""
    with running(["trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
                  "--height", "24", "--transparent", "false"],
                 env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) as trayer:
        deadline = time.monotonic() + timeout
        while '"panel": ("panel" "trayer")' not in _xwininfo(environment, "-root", "-tree"):
            if time.monotonic() > deadline:
                raise RuntimeError("the tray host did not show its panel")
            time.sleep(0.1)
        yield trayer


WINDOW_MANAGER_CONFIGURATION = """<?xml version="1.0"?>
<JWM>
  <Tray x="0" y="-1" height="24" autohide="off"><TaskList/></Tray>
  <Key mask="A" key="F9">minimize</Key>
</JWM>
"""


@contextlib.contextmanager
def window_manager(environment, folder, timeout=20):
    """The window manager JWM on the environment's display, with a taskbar along the bottom and no
    tray of its own, and Alt+F9 minimising the active window (its configuration goes into folder),
    once it manages the screen: it has put _NET_SUPPORTING_WM_CHECK on the root window. It keeps
    each window's _NET_WM_STATE as EWMH says and changes it when a client asks with a _NET_WM_STATE
    client message."""
    configuration = os.path.join(folder, "jwmrc")
    with open(configuration, "w") as out:
        out.write(WINDOW_MANAGER_CONFIGURATION)
    with running(["jwm", "-f", configuration], env=environment, stdout=subprocess.DEVNULL,
                 stderr=subprocess.DEVNULL) as manager:
        wait_until(lambda: "window id" in _xprop(environment, "-root", "_NET_SUPPORTING_WM_CHECK"), timeout,
                   "the window manager did not start")
        yield manager


AT_SPI_BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"


@contextlib.contextmanager
def accessibility_bus(environment, timeout=20):
    """The accessibility bus of AT-SPI for the environment's own session bus and display: Debian's
    at-spi-bus-launcher started there (its bus starts at-spi2-registryd when a program asks), once it
    owns org.a11y.Bus. Gives the bus's address, which lies in the environment's runtime folder: set it
    as AT_SPI_BUS_ADDRESS in this process before pyatspi is imported. A Qt program finds the bus
    through org.a11y.Bus on the session bus; Qt 6.4 given AT_SPI_BUS_ADDRESS never shows up on it."""
    import dbus

    session = environment.get("DBUS_SESSION_BUS_ADDRESS", "")
    folder = environment.get("XDG_RUNTIME_DIR", "")
    if not session or session in MACHINE_BUS_ADDRESSES or not folder:
        raise SystemExit("refusing to run: the accessibility bus needs the test's own session bus and runtime folder")
    connection = dbus.bus.BusConnection(session)
    try:
        with running([AT_SPI_BUS_LAUNCHER, "--launch-immediately"], env=environment, stdout=subprocess.DEVNULL,
                     stderr=subprocess.DEVNULL) as launcher:
            wait_until(lambda: launcher.poll() is not None or _has_owner(connection, "org.a11y.Bus"), timeout,
                       "at-spi-bus-launcher did not start")
            if launcher.poll() is not None:
                raise RuntimeError("at-spi-bus-launcher ended early")
            address = str(connection.call_blocking("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                                                   "", []))
            if "path=" + folder + "/" not in address:
                raise SystemExit(f"refusing to run: the accessibility bus {address} is not in {folder}")
            yield address
    finally:
        connection.close()


def wm_state(environment, window):
    """The window's ICCCM state as the window manager keeps it in WM_STATE: "Normal", "Iconic",
    "Withdrawn", or None while the property is missing."""
    for line in _xprop(environment, "-id", window, "WM_STATE").splitlines():
        if "window state:" in line:
            return line.partition(":")[2].strip()
    return None


def same_window(first, second):
    """Whether two window ids ("0x60000e", "0x060000e", 6291470) name the same window."""
    def number(window):
        return window if isinstance(window, int) else int(str(window), 16)

    return number(first) == number(second)


def root_windows(environment, name):
    """The windows that the window manager lists in a property of the root window (_NET_CLIENT_LIST,
    _NET_ACTIVE_WINDOW), as numbers."""
    value = _xprop(environment, "-root", name).partition("#")[2]
    return [int(item, 16) for item in (part.strip() for part in value.split(",")) if item and int(item, 16)]


def window_place(environment, window):
    """Where the window manager keeps the window: "shown" (mapped, in the normal state), "minimised"
    (iconic) or "withdrawn" (unmapped and left alone: WM_STATE withdrawn or gone)."""
    state = wm_state(environment, window)
    if state == "Iconic":
        return "minimised"
    if state == "Normal" and window_info(environment, window).get("Map State") == "IsViewable":
        return "shown"
    if state in (None, "Withdrawn") and window_info(environment, window).get("Map State") == "IsUnMapped":
        return "withdrawn"
    return f"{state}, {window_info(environment, window).get('Map State')}"


def has_taskbar_button(environment, window):
    """Whether a taskbar lists the window: the window manager manages it and it does not ask to be
    left out."""
    return (any(same_window(listed, window) for listed in root_windows(environment, "_NET_CLIENT_LIST"))
            and "_NET_WM_STATE_SKIP_TASKBAR" not in net_wm_state(environment, window))


def _top_level(environment, window):
    """The child of the root window that holds the window (its frame, under a window manager) and
    the root's children from the bottom of the stack to its top, as numbers."""
    root = None
    current = int(str(window), 16) if not isinstance(window, int) else window
    while True:
        lines = _xwininfo(environment, "-id", hex(current), "-children").splitlines()
        parent = next((line.split()[3] for line in lines if "Parent window id:" in line), "0x0")
        root = next((line.split()[3] for line in lines if "Root window id:" in line), None)
        if int(parent, 16) == 0 or root is None or int(parent, 16) == int(root, 16):
            break
        current = int(parent, 16)
    # xwininfo lists the children from the top of the stack down.
    stack = [int(line.split()[0], 16) for line in _xwininfo(environment, "-root", "-children").splitlines()
             if line.strip().startswith("0x")]
    return current, stack[::-1]


def is_active_in_front(environment, window, *others):
    """Whether the window is the active one and stacked above each of the other windows (as the X
    server stacks their frames)."""
    if not any(same_window(active, window) for active in root_windows(environment, "_NET_ACTIVE_WINDOW")):
        return False
    frame, stack = _top_level(environment, window)
    return frame in stack and all(
        stack.index(frame) > stack.index(other_frame)
        for other_frame in (_top_level(environment, other)[0] for other in others) if other_frame in stack)


def click_title_button(environment, window, from_right):
    """Clicks the button of the window's title bar whose middle lies from_right pixels left of the
    frame's right edge, halfway down the title bar (as the window manager's frame extents give it)."""
    left, right, top, _ = (int(value) for value in
                           _xprop(environment, "-id", window, "_NET_FRAME_EXTENTS").partition("=")[2].split(","))
    info = window_info(environment, window)
    x = int(info["Absolute upper-left X"]) + int(info["Width"]) + right - from_right
    y = int(info["Absolute upper-left Y"]) - top + top // 2
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], env=environment, check=True, timeout=20)


def xdotool(environment, *arguments):
    """Runs xdotool on the environment's display: real pointer and key events through XTEST."""
    subprocess.run(["xdotool", *arguments], env=environment, check=True, timeout=20)


def _xprop(environment, *arguments):
    return subprocess.run(["xprop", *arguments], env=environment, capture_output=True, text=True,
                          timeout=20).stdout


def net_wm_state(environment, window):
    """The atoms of the window's _NET_WM_STATE, as a set of names."""
    value = _xprop(environment, "-id", window, "_NET_WM_STATE").partition("=")[2]
    return {atom.strip() for atom in value.split(",") if atom.strip()}


def wait_until(condition, timeout=10, failure="the condition did not come true"):
    """Asks condition() every 50 ms until it gives something true, and gives that; raises
    RuntimeError(failure) after timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise RuntimeError(failure)
        time.sleep(0.05)


STATUS_NOTIFIER_WATCHER = "org.kde.StatusNotifierWatcher"
_WATCHER_SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "statusnotifierwatcher.py")
_WATCHER_INTROSPECTION = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "platform",
                                      "components", "dbus", "org.kde.StatusNotifierWatcher.xml")


def _has_owner(connection, name):
    return bool(connection.call_blocking("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                         "NameHasOwner", "s", [name]))


class PrintedLines:
    """The lines a process prints on a stream, each with the time.monotonic() it was read, collected
    by a thread of their own as they come."""

    def __init__(self, stream):
        self.timed = []
        threading.Thread(target=self._read, args=(stream,), daemon=True).start()

    def _read(self, stream):
        with stream:
            for line in stream:
                self.timed.append((time.monotonic(), line.rstrip("\n")))

    @property
    def lines(self):
        return [line for _, line in self.timed]

    def first(self, text):
        """When the line was first read; None while it has not been."""
        return next((at for at, line in self.timed if line == text), None)

    def requests(self):
        """The session-end requests among the lines (is_session_end_request())."""
        return [line for line in self.lines if is_session_end_request(line)]

    def wait_for(self, line, timeout=20):
        deadline = time.monotonic() + timeout
        while line not in self.lines:
            if time.monotonic() > deadline:
                raise AssertionError(f"{line!r} not printed; printed: {self.lines}")
            time.sleep(0.05)


class DryRunTest(unittest.TestCase):
    """A test of the real program (binary, set by the test's module) as a dry run, offscreen, on a
    private session bus of each test's own (the system bus points where nothing answers), with a
    scratch folder of each test's own for its runtime, state and configuration folders."""

    binary = None
    NAME = "org.vesperon.Vesperon"

    def setUp(self):
        self.stack = contextlib.ExitStack()
        self.addCleanup(self.stack.close)
        folder = self.stack.enter_context(scratch_folder())
        self.bus = self.stack.enter_context(private_bus("session"))
        self.env = private_environment(folder, session_bus=self.bus)
        self.env.update(QT_QPA_PLATFORM="offscreen")

    def start(self, *arguments):
        """A Vesperon in a dry run, once it owns its name (stdout and stderr as text pipes)."""
        program = self.stack.enter_context(running(
            [self.binary, "--dry-run", *arguments], env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            text=True))
        wait_until(lambda: program.poll() is not None or self.name_owned(), 30, "Vesperon never took its name")
        if program.poll() is not None:
            self.fail("Vesperon ended: " + program.stderr.read())
        return program

    def name_owned(self):
        return name_owned(self.bus, self.NAME)

    def kill(self, program):
        program.send_signal(signal.SIGKILL)
        program.wait(timeout=10)
        wait_until(lambda: not self.name_owned(), 10, "the name outlived the killed Vesperon")

    def status(self):
        """--status of a second start: (exit code, what it printed)."""
        done = subprocess.run([self.binary, "--status"], env=self.env, capture_output=True, text=True, timeout=30)
        return done.returncode, done.stdout


def name_owned(bus, name):
    """Whether the name has an owner on the bus (one of private_bus()'s), asked by dbus-send."""
    reply = subprocess.run(["dbus-send", "--bus=" + bus.address, "--print-reply=literal",
                            "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                            "org.freedesktop.DBus.NameHasOwner", "string:" + name],
                           capture_output=True, text=True, timeout=20)
    return "true" in reply.stdout


@contextlib.contextmanager
def status_notifier_watcher(bus, timeout=20):
    """The test watcher of StatusNotifierItems (statusnotifierwatcher.py) on the test's session bus,
    once it owns org.kde.StatusNotifierWatcher."""
    import dbus

    check_own_buses(bus)
    environment = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=bus.address)
    connection = dbus.bus.BusConnection(bus.address)
    try:
        with running(["/usr/bin/python3", _WATCHER_SCRIPT, _WATCHER_INTROSPECTION], env=environment) as watcher:
            wait_until(lambda: watcher.poll() is not None or _has_owner(connection, STATUS_NOTIFIER_WATCHER),
                       timeout, "the watcher did not start")
            if watcher.poll() is not None:
                raise RuntimeError("the watcher ended early")
            yield watcher
    finally:
        connection.close()


@contextlib.contextmanager
def status_notifier_host(bus, name="org.kde.StatusNotifierHost-vesperontest"):
    """A tray host for the watcher: a connection of its own to the test's session bus that owns
    name and registers it with the watcher. Leaving the block closes the connection, so that the
    name goes and the watcher forgets the host."""
    import dbus

    check_own_buses(bus)
    connection = dbus.bus.BusConnection(bus.address)
    try:
        connection.request_name(name, dbus.bus.NAME_FLAG_DO_NOT_QUEUE)
        connection.call_blocking(STATUS_NOTIFIER_WATCHER, "/StatusNotifierWatcher", STATUS_NOTIFIER_WATCHER,
                                 "RegisterStatusNotifierHost", "s", [name])
        yield connection
    finally:
        connection.close()


def _xwininfo(environment, *arguments):
    return subprocess.run(["xwininfo", *arguments], env=environment, capture_output=True, text=True,
                          timeout=20).stdout


def window_info(environment, window):
    """The fields that xwininfo gives for window ("Width", "Absolute upper-left X", ...)."""
    fields = {}
    for line in _xwininfo(environment, "-id", window).splitlines():
        key, _, value = line.strip().partition(":")
        fields[key] = value.strip()
    return fields


def find_window(environment, title):
    """The id of a viewable window with that title and its window_info(), or None while there is none."""
    for line in _xwininfo(environment, "-root", "-tree").splitlines():
        if f'"{title}"' in line:
            window = line.split()[0]
            info = window_info(environment, window)
            if info.get("Map State") == "IsViewable":
                return window, info
    return None


def wait_for_window(environment, process, title="The Vesperon", timeout=30):
    """The id of the started process's viewable window with that title, once there is one; raises
    RuntimeError when the process ends first or no window comes."""
    found = wait_until(lambda: process.poll() is not None or find_window(environment, title), timeout,
                       f"no window {title!r} appeared")
    if found is True:
        raise RuntimeError(f"the program ended (exit code {process.returncode}) before its window appeared")
    return found[0]


def missing_programs(*programs):
    """Those of programs that are not on PATH."""
    return [program for program in programs if shutil.which(program) is None]


def read_png(data):
    """The pixels of a PNG with 8-bit RGB or RGBA colour, not interlaced (as Vesperon's artwork and
    weston's screenshots are): (width, height, pixel), pixel(x, y) -> (r, g, b, a)."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    position, chunks, header = 8, [], None
    while position < len(data):
        (length,) = struct.unpack(">I", data[position:position + 4])
        kind, body = data[position + 4:position + 8], data[position + 8:position + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            chunks.append(body)
        position += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError("only 8-bit RGB or RGBA PNGs without interlacing")
    channels = 4 if colour == 6 else 3
    stride = width * channels
    raw = zlib.decompress(b"".join(chunks))
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up, up_left = previous[i], previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                guess = left + up - up_left
                nearest = min((abs(guess - left), 0, left), (abs(guess - up), 1, up),
                              (abs(guess - up_left), 2, up_left))[2]
                line[i] = (line[i] + nearest) & 0xFF
        rows.append(line)
        previous = line

    def pixel(x, y):
        values = rows[y][x * channels:(x + 1) * channels]
        return tuple(values) if channels == 4 else (*values, 255)

    return width, height, pixel



def read_xwd(data):
    """The pixels of an XWD dump (as xwd writes it) of a true colour screen or window with 8-bit red,
    green and blue, 24 or 32 bits a pixel: (width, height, pixel), pixel(x, y) -> (r, g, b)."""
    fields = struct.unpack(">25I", data[:100])
    header_size, width, height, byte_order = fields[0], fields[4], fields[5], fields[7]
    bits_per_pixel, bytes_per_line, colours = fields[11], fields[12], fields[19]
    if bits_per_pixel not in (24, 32) or fields[14:17] != (0xFF0000, 0xFF00, 0xFF):
        raise ValueError("only true colour pictures with 8-bit red, green and blue")
    pixels = data[header_size + 12 * colours:]
    size = bits_per_pixel // 8

    def pixel(x, y):
        value = pixels[y * bytes_per_line + x * size:y * bytes_per_line + (x + 1) * size]
        if byte_order == 0:
            return value[2], value[1], value[0]
        return tuple(value[size - 3:size])

    return width, height, pixel


def screenshot(environment, window="-root"):
    """The screen of the environment's display (or the window with that id) as read_xwd() gives it."""
    arguments = ["-root"] if window == "-root" else ["-id", window]
    return read_xwd(subprocess.run(["xwd", *arguments, "-silent"], env=environment, capture_output=True,
                                   check=True, timeout=20).stdout)


def find_colour(shot, colour, area, tolerance=24):
    """The first point (x, y) in area (x, y, width, height) of a screenshot() whose pixel is within
    tolerance of colour in each channel, row by row; None when there is none."""
    width, height, pixel = shot
    left, top, area_width, area_height = area
    for y in range(max(0, top), min(height, top + area_height)):
        for x in range(max(0, left), min(width, left + area_width)):
            if all(abs(c - e) <= tolerance for c, e in zip(pixel(x, y), colour)):
                return x, y
    return None


# The Xfce desktop's own programs. Each runs on the test's display and session bus with its settings
# in a folder of the test (xfconf()), never under xfce4-session.

def xfce_program(relative):
    """The path of an Xfce program kept outside PATH (under /usr/lib/<arch>/xfce4/), or None."""
    found = sorted(glob.glob(os.path.join("/usr/lib/*/xfce4", relative)))
    return found[0] if found else None


XFCONFD = "xfconf/xfconfd"
XFCE4_NOTIFYD = "notifyd/xfce4-notifyd"


def missing_xfce_programs():
    """Those of the Xfce programs that are not installed."""
    missing = missing_programs("xfwm4", "xfce4-panel", "xwd")
    return missing + [name.rpartition("/")[2] for name in (XFCONFD, XFCE4_NOTIFYD) if xfce_program(name) is None]


def xfconf_channel(name, properties):
    """The XML text of an xfconf channel: properties maps each property's path below the channel
    ("/expire-timeout") to a value (bool, int or str)."""
    tree = {}
    for path, value in properties.items():
        node = tree
        parts = path.strip("/").split("/")
        for part in parts[:-1]:
            node = node.setdefault(part, {})
        node[parts[-1]] = value

    def element(key, value, indent):
        if isinstance(value, dict):
            inner = "".join(element(k, v, indent + "  ") for k, v in value.items())
            return f'{indent}<property name="{key}" type="empty">\n{inner}{indent}</property>\n'
        kind = "bool" if isinstance(value, bool) else "int" if isinstance(value, int) else "string"
        text = str(value).lower() if isinstance(value, bool) else str(value)
        return f'{indent}<property name="{key}" type="{kind}" value="{text}"/>\n'

    body = "".join(element(key, value, "  ") for key, value in tree.items())
    return f'<?xml version="1.0" encoding="UTF-8"?>\n<channel name="{name}" version="1.0">\n{body}</channel>\n'


def panel_channel(plugins, size=28):
    """The xfconf channel "xfce4-panel" of one panel along the top of the screen holding plugins in
    that order ("systray", "tasklist", "sntray", ...)."""
    ids = "".join(f'        <value type="int" value="{number}"/>\n' for number in range(1, len(plugins) + 1))
    entries = "".join(f'    <property name="plugin-{number}" type="string" value="{plugin}"/>\n'
                      for number, plugin in enumerate(plugins, 1))
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="{size}"/>
      <property name="plugin-ids" type="array">
{ids}      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
{entries}  </property>
</channel>
"""


def _wait_for_name(bus, name, process, timeout, what):
    import dbus

    connection = dbus.bus.BusConnection(bus.address)
    try:
        wait_until(lambda: process.poll() is not None or _has_owner(connection, name), timeout,
                   f"{what} did not start")
    finally:
        connection.close()
    if process.poll() is not None:
        raise RuntimeError(f"{what} ended early")


@contextlib.contextmanager
def xfconf(environment, bus, folder, channels, timeout=20):
    """xfconfd, the settings store of the Xfce programs, on the test's session bus, once it owns
    org.xfce.Xfconf. channels (name: XML text, see xfconf_channel()) are the user's settings, kept
    in folder, which becomes the environment's XDG_CONFIG_HOME; the environment also gets
    NO_AT_BRIDGE=1, so that the Xfce programs started with it look for no accessibility bus. What
    no channel sets comes from the system's defaults, as in a new user's session."""
    check_own_buses(bus)
    if environment.get("DBUS_SESSION_BUS_ADDRESS") != bus.address:
        raise SystemExit("refusing to run: the environment's session bus is not the test's")
    settings = os.path.join(folder, "xfce4", "xfconf", "xfce-perchannel-xml")
    os.makedirs(settings, exist_ok=True)
    for name, text in channels.items():
        with open(os.path.join(settings, name + ".xml"), "w") as out:
            out.write(text)
    environment.update(XDG_CONFIG_HOME=folder, NO_AT_BRIDGE="1")
    with running([xfce_program(XFCONFD)], env=environment, stdout=subprocess.DEVNULL,
                 stderr=subprocess.DEVNULL) as daemon:
        _wait_for_name(bus, "org.xfce.Xfconf", daemon, timeout, "xfconfd")
        yield daemon


@contextlib.contextmanager
def xfwm4(environment, timeout=20):
    """Xfce's window manager xfwm4 on the environment's display (xfconf() first, for its settings
    and keys), without its compositor and session management, once it manages the screen."""
    with running(["xfwm4", "--compositor=off", "--sm-client-disable"], env=environment,
                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) as manager:
        wait_until(lambda: manager.poll() is not None
                   or "window id" in _xprop(environment, "-root", "_NET_SUPPORTING_WM_CHECK"), timeout,
                   "xfwm4 did not start")
        if manager.poll() is not None:
            raise RuntimeError("xfwm4 ended early")
        yield manager


@contextlib.contextmanager
def xfce4_panel(environment, timeout=30):
    """Xfce's panel on the environment's display (xfconf() first, with a panel_channel()), once its
    window is shown; its plugins start in processes of their own right after, and end with it."""
    with running_group(["xfce4-panel", "--sm-client-disable"], env=environment, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL) as panel:
        wait_until(lambda: panel.poll() is not None or find_window(environment, "xfce4-panel"), timeout,
                   "xfce4-panel did not show its panel")
        if panel.poll() is not None:
            raise RuntimeError("xfce4-panel ended early")
        yield panel


@contextlib.contextmanager
def xfce4_notifyd(environment, bus, timeout=20):
    """Xfce's notification server on the environment's display and the test's session bus
    (xfconf() first, for its settings), once it owns org.freedesktop.Notifications."""
    check_own_buses(bus)
    with running([xfce_program(XFCE4_NOTIFYD)], env=environment, stdout=subprocess.DEVNULL,
                 stderr=subprocess.DEVNULL) as server:
        _wait_for_name(bus, "org.freedesktop.Notifications", server, timeout, "xfce4-notifyd")
        yield server


@contextlib.contextmanager
def bus_monitor(bus, folder, *rules):
    """dbus-monitor on the test's bus, writing each message that matches one of rules (every
    message when none is given) as a line into a file in folder; gives a function that reads the
    messages so far, each as (kind, sender, destination, path, interface, member), kind being
    "mc" for a method call, "mr" for a return, "err" for an error and "sig" for a signal."""
    check_own_buses(bus)
    path = os.path.join(folder, "bus-monitor.log")
    with open(path, "w") as log, running(["dbus-monitor", "--address", bus.address, "--profile", *rules],
                                         stdout=log, stderr=subprocess.DEVNULL) as monitor:
        def messages():
            if monitor.poll() is not None:
                raise RuntimeError("dbus-monitor ended")
            found = []
            with open(path) as lines:
                for line in lines:
                    fields = line.rstrip("\n").split("\t")
                    if len(fields) >= 3 and fields[0] in ("mc", "mr", "err", "sig"):
                        found.append((fields[0], *(fields[3:] + [""] * 5)[:5]))
            return found

        # The first line dbus-monitor writes tells that it listens.
        wait_until(lambda: monitor.poll() is not None or os.path.getsize(path) > 0, 10, "dbus-monitor did not start")
        yield messages


# The tray icon as a tray shows it: blue-grey (natural revolver) or dark red (red revolver) pixels.
TRAY_ICON_COLOURS = ((62, 75, 92), (144, 15, 15))


def tray_icon_point(environment, area):
    """A point on Vesperon's tray icon within area (x, y, width, height) of the screen: the middle
    of its own window where the tray docked one (XEmbed), else the first pixel of the revolver's
    colours (a StatusNotifierItem tray draws the icon itself); None while there is none."""
    for line in _xwininfo(environment, "-root", "-tree").splitlines():
        fields = line.split()
        if '"Vesperon": ("Vesperon" "Vesperon")' in line and fields[-1].startswith("+"):
            width, height = (int(value) for value in fields[-2].split("+")[0].split("x"))
            x, y = (int(value) for value in fields[-1].split("+")[1:3])
            return x + width // 2, y + height // 2
    shot = screenshot(environment)
    for colour in TRAY_ICON_COLOURS:
        point = find_colour(shot, colour, area, tolerance=12)
        if point:
            return point
    return None
