#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""One Vesperon per session, driven from the command line: the real program, always as a dry run,
on a private session bus that the test starts (the system bus points where nothing answers).

A first Vesperon owns org.vesperon.Vesperon; later starts hand their request to it and end. At the
deadline the first one prints its dry-run request. The legacy switches act in the start that names
them, whether or not a Vesperon runs, and no value of the program's own options is ever read as
one of them; a mistyped option is refused before anything else happens, without needing a display.
CTest runs it with testsupport/ on PYTHONPATH.
"""
import contextlib
import subprocess
import sys
import time
import unittest

import vesperontest

BINARY = sys.argv.pop(1) if len(sys.argv) > 1 else "build/bin/Vesperon"
NAME = "org.vesperon.Vesperon"

# Mistyped options with values in which "-1".."-4" stand, and the one line each is refused with.
TYPOS = [
    (("-shutdown-at", "2026-12-24T18:00"), "unknown option -shutdown-at; did you mean --shutdown-at?"),
    (("-restart-at", "2026-12-14T10:00"), "unknown option -restart-at; did you mean --restart-at?"),
    (("--shutdwon-at", "2026-12-24T18:00"), "unknown option --shutdwon-at; did you mean --shutdown-at?"),
    (("\u2014shutdown-in", "90m"), "unknown option \u2014shutdown-in; did you mean --shutdown-in?"),
    (("\u2013restart-in=1h", "-2"), "unknown option \u2013restart-in=1h; did you mean --restart-in?"),
    (("-3", "\u2212postpone", "-1"), "unknown option \u2212postpone; did you mean --postpone?"),
    (("-cancel", "-4"), "unknown option -cancel; did you mean --cancel?"),
    (("--", "-12"), "unknown option --; see --help"),
    (("-qmljsdebugger", "--shutdown-at", "2026-12-24T18:00"), "missing value after -qmljsdebugger"),
]


class InstanceTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        stack = contextlib.ExitStack()
        cls.addClassCleanup(stack.close)
        folder = stack.enter_context(vesperontest.scratch_folder())
        cls.bus = stack.enter_context(vesperontest.private_bus("session"))
        cls.env = vesperontest.private_environment(folder, session_bus=cls.bus)
        cls.env.update(QT_QPA_PLATFORM="offscreen")

    def setUp(self):
        self.stack = contextlib.ExitStack()
        self.addCleanup(self.stack.close)
        # Each test keeps its countdown's record apart: a Vesperon ended by a test leaves one behind.
        self.env = dict(self.env, XDG_STATE_HOME=self.stack.enter_context(vesperontest.scratch_folder()))

    def start_first(self, *arguments):
        """The first Vesperon, once it owns its name."""
        program = self.stack.enter_context(vesperontest.running(
            [BINARY, "--dry-run", *arguments], env=self.env, stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL, text=True))
        output = vesperontest.PrintedLines(program.stdout)
        deadline = time.monotonic() + 30
        while not self.name_owned():
            self.assertIsNone(program.poll(), "the first Vesperon ended")
            self.assertLess(time.monotonic(), deadline, "the first Vesperon never took its name")
            time.sleep(0.1)
        return program, output

    def name_owned(self):
        return vesperontest.name_owned(self.bus, NAME)

    def vesperon(self, *arguments, env=None):
        """A later start; gives (exit code, standard output, standard error)."""
        done = subprocess.run([BINARY, *arguments], env=env or self.env, capture_output=True, text=True,
                              timeout=30)
        return done.returncode, done.stdout, done.stderr

    def without_display(self):
        """The test's environment with no display and no Qt platform named."""
        return {key: value for key, value in self.env.items() if key != "QT_QPA_PLATFORM"}

    @contextlib.contextmanager
    def calls_to_the_first(self):
        """The lines of a monitor of every call to the first Vesperon's object, for the block."""
        with vesperontest.running(["dbus-monitor", "--address", self.bus.address,
                                   "type='method_call',path='/org/vesperon/Vesperon'"],
                                  env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                  text=True) as monitor:
            calls = vesperontest.PrintedLines(monitor.stdout)
            time.sleep(0.5)  # the monitor is listening
            yield calls
            time.sleep(0.5)  # what was sent has reached the monitor

    def test_second_start_brings_the_first_forward(self):
        first, output = self.start_first()
        with vesperontest.running(["dbus-monitor", "--address", self.bus.address,
                                   "type='method_call',interface='org.freedesktop.Application'"],
                                  env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                  text=True) as monitor:
            calls = vesperontest.PrintedLines(monitor.stdout)
            time.sleep(0.5)  # the monitor is listening
            self.assertEqual(self.vesperon(), (0, "", ""))
            self.assertEqual(self.vesperon("--dry-run"), (0, "", ""))
            deadline = time.monotonic() + 10
            while sum("member=Activate" in line for line in calls.lines) < 2:
                self.assertLess(time.monotonic(), deadline, calls.lines)
                time.sleep(0.05)
        self.assertIsNone(first.poll())
        self.assertEqual(output.requests(), [])

    def test_armed_from_the_command_line_until_the_deadline(self):
        first, output = self.start_first()
        self.assertEqual(self.vesperon("--status"), (1, "disarmed\n", ""))
        self.assertEqual(self.vesperon("--shutdown-in", "3s"), (0, "", ""))
        code, status, _ = self.vesperon("--status")
        self.assertEqual(code, 0)
        self.assertRegex(status, r"^shutdown at \d{4}-\d\d-\d\d \d\d:\d\d:\d\d, 00:00:0[0-3] left"
                                 r"(, logind's backstop: .*)?\n$")
        # The final sound plays to its end (or its cap, without a sound device) before the request.
        output.wait_for("vesperon: dry run: force shut down", timeout=20)
        self.assertEqual(output.requests(), ["vesperon: dry run: enable shutdown privilege",
                                             "vesperon: dry run: force shut down"])
        # Disarmed from the command line afterwards.
        self.assertEqual(self.vesperon("--cancel"), (0, "", ""))
        self.assertEqual(self.vesperon("--status"), (1, "disarmed\n", ""))
        self.assertIsNone(first.poll())

    def test_requests_without_a_running_vesperon(self):
        self.assertFalse(self.name_owned())
        self.assertEqual(self.vesperon("--status"), (2, "", "vesperon: No Vesperon is running in this session.\n"))
        self.assertEqual(self.vesperon("--cancel"), (2, "", "vesperon: No Vesperon is running in this session.\n"))
        self.assertEqual(self.vesperon("--postpone", "10m"),
                         (2, "", "vesperon: No Vesperon is running in this session.\n"))
        code, _, error = self.vesperon("--shutdown-at", "2020-01-01T10:00")
        self.assertEqual((code, error), (2, "vesperon: The deadline 2020-01-01 10:00:00 has passed.\n"))

    def test_an_arming_start_without_a_running_vesperon_starts_armed(self):
        first, output = self.start_first("--restart-in", "1h")
        code, status, _ = self.vesperon("--status")
        self.assertEqual(code, 0)
        self.assertRegex(status, r"^restart at .*, (01:00:00|00:59:[0-9][0-9]) left"
                                 r"(, logind's backstop: .*)?\n$")
        self.assertEqual(output.requests(), [])

    def test_legacy_switches_act_with_a_running_vesperon(self):
        first, output = self.start_first()
        code, printed, _ = self.vesperon("--dry-run", "-3", "-1")
        self.assertEqual(code, 0)
        self.assertEqual(printed.splitlines(), ["vesperon: dry run: log off",
                                                "vesperon: dry run: enable shutdown privilege",
                                                "vesperon: dry run: shut down"])
        # The running Vesperon was asked for nothing.
        self.assertIsNone(first.poll())
        self.assertEqual(output.requests(), [])
        self.assertEqual(self.vesperon("--status"), (1, "disarmed\n", ""))

    def test_legacy_switches_act_without_a_running_vesperon(self):
        self.assertFalse(self.name_owned())
        program = self.stack.enter_context(vesperontest.running(
            [BINARY, "--dry-run", "x-4y"], env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
            text=True))
        output = vesperontest.PrintedLines(program.stdout)
        output.wait_for("vesperon: dry run: force shut down")
        # It stays, disarmed, as the one Vesperon of the session.
        deadline = time.monotonic() + 20
        while not self.name_owned():
            self.assertLess(time.monotonic(), deadline)
            time.sleep(0.1)
        self.assertEqual(self.vesperon("--status"), (1, "disarmed\n", ""))

    def test_option_values_are_never_legacy_switches(self):
        first, output = self.start_first()
        # A date of each month, in both forms an option takes it, and spans and times with "-1".."-4"
        # in them: each arms the running Vesperon or is refused, and none ends the session.
        year = time.localtime().tm_year + 1
        starts = []
        for month in range(1, 13):
            date = f"{year}-{month:02d}-{11 + month:02d}"
            starts += [("--shutdown-at", date + "T23:59"), ("--restart-at=" + date + "T01:02:03",)]
        starts += [("--shutdown-in", "1h1m1s"), ("--postpone", "14m"), ("--restart-in", "-1"),
                   ("--shutdown-at", "-4"), ("--postpone=-2",),
                   ("--when-ends", "-1"), ("--when-ends=-3",), ("--when-idle", "-4"),
                   ("--when-ends", "x-2y", "--restart-in", "1h1m1s"), ("--daily-shutdown", "-2"),
                   ("--daily-restart=-1",), ("--skip-next", "--daily-shutdown", "-3"), ("--skip-next",),
                   ("--no-daily",)]
        for arguments in starts:
            with self.subTest(arguments=arguments):
                code, printed, _ = self.vesperon("--dry-run", *arguments)
                self.assertIn(code, (0, 2))
                self.assertNotIn("dry run", printed)
        self.assertEqual(output.requests(), [])
        self.assertIsNone(first.poll())

    def assert_refused(self, arguments, line, env=None):
        self.assertEqual(self.vesperon("--dry-run", *arguments, env=env), (2, "", "vesperon: " + line + "\n"))

    def test_mistyped_options_are_refused_without_a_running_vesperon(self):
        # Refused before Qt would look for a display: the environment has none.
        for arguments, line in TYPOS:
            with self.subTest(arguments=arguments):
                self.assert_refused(arguments, line, env=self.without_display())
        self.assertFalse(self.name_owned())

    def test_mistyped_options_are_refused_with_a_running_vesperon(self):
        first, output = self.start_first()
        with self.calls_to_the_first() as calls:
            for arguments, line in TYPOS:
                with self.subTest(arguments=arguments):
                    self.assert_refused(arguments, line)
        # Nothing was handed to the running Vesperon, and it was asked for nothing.
        self.assertEqual([line for line in calls.lines if line.startswith("method call")], [])
        self.assertEqual(self.vesperon("--status"), (1, "disarmed\n", ""))
        self.assertEqual(output.requests(), [])
        self.assertIsNone(first.poll())

    def test_requests_to_the_running_vesperon_need_no_display(self):
        first, output = self.start_first()
        plain = self.without_display()
        self.assertEqual(self.vesperon("--status", "-platform", "xcb", "-display", ":99", env=plain),
                         (1, "disarmed\n", ""))
        self.assertEqual(self.vesperon("--cancel", "-x", env=plain),
                         (2, "", "vesperon: unknown option -x; see --help\n"))
        self.assertEqual(self.vesperon("--postpone", "soon", env=plain),
                         (2, "", "vesperon: Cannot read the span \"soon\" (try 10m, 90s or 1h30m; at most 366 days).\n"))
        code, usage, _ = self.vesperon("--help", env=plain)
        self.assertEqual(code, 0)
        self.assertIn("--shutdown-at <time>", usage)
        self.assertIsNone(first.poll())

    def test_qt_options_are_taken_and_never_switches(self):
        first, output = self.start_first()
        # Qt takes -platform and -qwindowtitle; -geometry it takes on X11 only, and Vesperon passes
        # it over everywhere else: nothing of these values is a switch.
        with self.calls_to_the_first() as calls:
            self.assertEqual(self.vesperon("--dry-run", "-platform", "offscreen", "-geometry", "640x480-1-1",
                                           "-qwindowtitle", "Evening-3", env=self.without_display()), (0, "", ""))
        self.assertEqual(sum("member=Activate" in line for line in calls.lines), 1)
        # The switches beside Qt's options act as they do alone.
        code, printed, _ = self.vesperon("--dry-run", "-reverse", "-3", "--style", "Fusion", "-1")
        self.assertEqual(code, 0)
        self.assertEqual(printed.splitlines(), ["vesperon: dry run: log off",
                                                "vesperon: dry run: enable shutdown privilege",
                                                "vesperon: dry run: shut down"])
        self.assertEqual(output.requests(), [])
        self.assertIsNone(first.poll())


if __name__ == "__main__":
    if vesperontest.missing_programs("dbus-daemon", "dbus-send", "dbus-monitor"):
        print("skipped: dbus-daemon, dbus-send and dbus-monitor are needed")
        sys.exit(0)
    unittest.main()
