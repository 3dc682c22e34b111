#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The warnings of the real Vesperon, as a dry run, on Xfce's notification server xfce4-notifyd.

Starts an X server, a private session bus and on them xfconfd (with xfce4-notifyd's own time-out
cut to one second, so that a notification left to the server's time-out is gone at once), xfwm4
and xfce4-notifyd, never xfce4-session. The warnings stay past the server's time-out, the one-minute
warning replaces the three-minute one in place, their "Postpone 10 minutes" and "Cancel" buttons
act when clicked with the pointer, a disarmed countdown takes its warning down, and the last notice
also stays. Each test has a notification server of its own. The test reads the countdown through
Vesperon's command line and follows the server's notifications through its windows and its signals
on the bus.

The test never touches the machine's own display, buses or session. CTest runs it with
testsupport/ on PYTHONPATH.
"""
import contextlib
import os
import re
import subprocess
import sys
import time
import unittest

import vesperontest

BINARY = sys.argv.pop(1) if len(sys.argv) > 1 else "build/bin/Vesperon"
NEEDED = ("Xvfb", "xwininfo", "xdotool", "dbus-daemon", "dbus-monitor")
NOTIFICATIONS = "interface='org.freedesktop.Notifications'"
# Longer than the server's time-out of one second and its way of taking a notification down.
PAST_THE_TIMEOUT = 2.5


class XfceNotices(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        missing = vesperontest.missing_programs(*NEEDED) + vesperontest.missing_xfce_programs()
        if missing:
            raise RuntimeError("missing programs: " + ", ".join(missing) + " (scripts/install-deps.sh --test)")
        stack = contextlib.ExitStack()
        cls.addClassCleanup(stack.close)
        cls.folder = stack.enter_context(vesperontest.scratch_folder("vesperon-notifyd-"))
        display = stack.enter_context(vesperontest.xvfb("1024x768x24"))
        cls.bus = stack.enter_context(vesperontest.private_bus("session"))
        cls.env = vesperontest.private_environment(cls.folder, display=display, session_bus=cls.bus)
        cls.env.update(HOME=cls.folder, VESPERON_DRY_RUN="1")
        settings = vesperontest.xfconf_channel("xfce4-notifyd", {"/expire-timeout": 1, "/do-fadeout": False,
                                                                 "/do-slideout": False})
        stack.enter_context(vesperontest.xfconf(cls.env, cls.bus, os.path.join(cls.folder, "config"),
                                                {"xfce4-notifyd": settings}))
        stack.enter_context(vesperontest.xfwm4(cls.env))

    def setUp(self):
        # A server of each test's own: a notice that stays outlives the Vesperon that sent it.
        stack = contextlib.ExitStack()
        self.addCleanup(stack.close)
        stack.enter_context(vesperontest.xfce4_notifyd(self.env, self.bus))
        self.bus_messages = stack.enter_context(vesperontest.bus_monitor(self.bus, self.folder, NOTIFICATIONS))
        self.stack = stack

    def start_vesperon(self, *arguments):
        program = self.stack.enter_context(vesperontest.running(
            [BINARY, "--dry-run", *arguments], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        vesperontest.wait_for_window(self.env, program)
        return program

    def vesperon(self, *arguments):
        return subprocess.run([BINARY, *arguments], env=self.env, capture_output=True, text=True, timeout=30)

    def calls(self, member):
        return [message for message in self.bus_messages() if message[5] == member]

    def notification_windows(self):
        """The notification windows that xfce4-notifyd shows: [(x, y, width, height)]."""
        shown = []
        for line in subprocess.run(["xwininfo", "-root", "-tree"], env=self.env, capture_output=True, text=True,
                                   timeout=20).stdout.splitlines():
            match = re.search(r'"xfce4-notifyd": \("xfce4-notifyd" "Xfce4-notifyd"\)\s+(\d+)x(\d+)\S*\s+'
                              r'\+(-?\d+)\+(-?\d+)', line)
            if match and int(match.group(1)) > 50:
                window = line.split()[0]
                if vesperontest.window_info(self.env, window).get("Map State") == "IsViewable":
                    width, height, x, y = (int(value) for value in match.groups())
                    shown.append((x, y, width, height))
        return shown

    def wait_for_notices(self, count, why):
        vesperontest.wait_until(lambda: len(self.calls("Notify")) == count and len(self.notification_windows()) == 1,
                                15, f"{why}: not shown ({len(self.calls('Notify'))} sent, "
                                    f"{len(self.notification_windows())} shown)")

    def assert_stays(self, why):
        time.sleep(PAST_THE_TIMEOUT)
        self.assertEqual(len(self.notification_windows()), 1, f"{why}: gone before the user acted")
        self.assertEqual(self.calls("NotificationClosed"), [], f"{why}: closed before the user acted")

    def click_button(self, share):
        """Clicks the button of the notification's row of buttons that lies at this share of its width."""
        x, y, width, height = self.notification_windows()[0]
        vesperontest.xdotool(self.env, "mousemove", str(x + int(width * share)), str(y + height - 32), "click", "1")

    def wait_gone(self, why):
        vesperontest.wait_until(lambda: not self.notification_windows(), 10, f"{why}: the warning is still shown")

    def test_warnings_wait_replace_and_postpone(self):
        self.start_vesperon("--shutdown-in", "65s")
        self.wait_for_notices(1, "the three-minute warning")
        self.assert_stays("the three-minute warning")
        self.wait_for_notices(2, "the one-minute warning")
        self.assertEqual(self.calls("NotificationClosed"), [], "the one-minute warning did not replace the other")
        self.assert_stays("the one-minute warning")
        before = self.vesperon("--status").stdout
        self.click_button(0.73)
        vesperontest.wait_until(lambda: re.search(r", 00:1\d:\d\d left", self.vesperon("--status").stdout), 10,
                                f"\"Postpone 10 minutes\" did not move the deadline ({before.strip()})")
        self.wait_gone("postponed")

    def test_cancel_disarms(self):
        self.start_vesperon("--restart-in", "100s")
        self.wait_for_notices(1, "the three-minute warning")
        self.click_button(0.27)
        vesperontest.wait_until(lambda: self.vesperon("--status").returncode == 1, 10, "\"Cancel\" did not disarm")
        self.wait_gone("cancelled")

    def test_disarming_takes_the_warning_down(self):
        self.start_vesperon("--shutdown-in", "100s")
        self.wait_for_notices(1, "the three-minute warning")
        self.assertEqual(self.vesperon("--cancel").returncode, 0)
        self.wait_gone("disarmed")

    def test_last_notice_stays(self):
        self.start_vesperon("--shutdown-in", "2s")
        self.wait_for_notices(1, "the last notice")
        self.assert_stays("the last notice")


if __name__ == "__main__":
    unittest.main(verbosity=2)
