#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""An armed countdown that waits for a process to end: the real program, as a dry run on a private
session bus (the system bus points where nothing answers), with a state folder of each test's own.

The process is a sleep that the test starts and kills. Once it has ended, the countdown moves its
deadline to one minute ahead and no request comes at once; the minute itself runs as any
countdown's last minute does (tst_countdowncondition moves the clock through it), so this test does
not wait it out. A process that does not run is refused at once. CTest runs it with testsupport/ on PYTHONPATH.
"""
import datetime
import os
import subprocess
import sys
import time
import unittest

import vesperontest

BINARY = sys.argv.pop(1) if len(sys.argv) > 1 else "build/bin/Vesperon"


class ConditionTest(vesperontest.DryRunTest):
    binary = BINARY

    def start(self, *arguments):
        """A Vesperon in a dry run, once it owns its name; gives the process and its stdout lines."""
        program = super().start(*arguments)
        return program, vesperontest.PrintedLines(program.stdout)

    def property(self, name):
        reply = subprocess.run(["dbus-send", "--bus=" + self.bus.address, "--print-reply=literal",
                                "--dest=" + self.NAME,
                                "/org/vesperon/Vesperon", "org.freedesktop.DBus.Properties.Get",
                                "string:org.vesperon.Vesperon1", "string:" + name],
                               capture_output=True, text=True, timeout=20)
        return reply.stdout.strip().removeprefix("variant").strip()

    def deadline(self):
        done = subprocess.run([BINARY, "--status"], env=self.env, capture_output=True, text=True, timeout=30)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        shown = done.stdout.split(",")[0].split(" at ", 1)[1]
        return datetime.datetime.strptime(shown, "%Y-%m-%d %H:%M:%S")

    def test_the_deadline_moves_a_minute_ahead_once_the_process_ended(self):
        sleeper = self.stack.enter_context(vesperontest.running(["sleep", "300"]))
        program, lines = self.start("--when-ends", str(sleeper.pid))
        # Alone, the condition takes the deadline proposed in the window, an hour ahead.
        proposed = self.deadline() - datetime.datetime.now()
        self.assertTrue(datetime.timedelta(minutes=59) < proposed <= datetime.timedelta(hours=1, seconds=1), proposed)

        sleeper.kill()
        sleeper.wait(timeout=10)
        ended = time.monotonic()
        vesperontest.wait_until(lambda: self.deadline() - datetime.datetime.now() < datetime.timedelta(minutes=2), 10,
                                "the deadline did not move")
        self.assertTrue(datetime.timedelta(seconds=55) < self.deadline() - datetime.datetime.now()
                        <= datetime.timedelta(seconds=61))
        self.assertEqual(self.property("Condition"), "met: when process %d ends" % sleeper.pid)
        # The user still has the last word: no request comes at once, and disarming leaves none. (The
        # request itself, a minute later, is the countdown's own; its test moves the clock on.)
        time.sleep(max(0.0, ended + 3 - time.monotonic()))
        self.assertEqual(lines.requests(), [])
        done = subprocess.run([BINARY, "--cancel"], env=self.env, capture_output=True, text=True, timeout=30)
        self.assertEqual(done.returncode, 0, done.stderr)
        time.sleep(1)
        self.assertEqual(lines.requests(), [])
        self.assertIsNone(program.poll())

    def test_the_condition_outlives_a_killed_vesperon(self):
        sleeper = self.stack.enter_context(vesperontest.running(["sleep", "300"]))
        first, _ = self.start("--restart-in", "2h", "--when-ends", str(sleeper.pid))
        self.assertEqual(self.property("Condition"), "when process %d ends" % sleeper.pid)
        deadline = self.deadline()
        self.kill(first)

        second, _ = self.start()
        self.assertEqual(self.property("Condition"), "when process %d ends" % sleeper.pid)
        self.assertEqual(self.deadline(), deadline)
        sleeper.kill()
        sleeper.wait(timeout=10)
        vesperontest.wait_until(lambda: self.property("Condition").startswith("met: "), 10, "the end was not seen")
        self.assertLess(self.deadline() - datetime.datetime.now(), datetime.timedelta(seconds=61))
        self.kill(second)

    def test_a_process_that_ended_unseen_is_dropped_with_a_word(self):
        sleeper = self.stack.enter_context(vesperontest.running(["sleep", "300"]))
        first, _ = self.start("--when-ends", str(sleeper.pid))
        deadline = self.deadline()
        self.kill(first)
        sleeper.kill()
        sleeper.wait(timeout=10)

        second, _ = self.start()
        self.assertEqual(self.property("Condition"), "")
        self.assertEqual(self.deadline(), deadline)
        self.kill(second)
        self.assertIn("vesperon: The countdown no longer waits when process %d ends: it was not seen ending; "
                      "the deadline stays." % sleeper.pid, second.stderr.read().splitlines())

    def test_the_daily_schedule_outlives_a_killed_vesperon(self):
        entry = os.path.join(self.env["XDG_CONFIG_HOME"], "autostart", "org.vesperon.Vesperon-daily-dry-run.desktop")
        at = (datetime.datetime.now() + datetime.timedelta(hours=2)).strftime("%H:%M")
        first, _ = self.start("--daily-restart", at)
        self.assertEqual(self.property("Daily"), "restart " + at)
        self.assertTrue(os.path.exists(entry))
        deadline = self.deadline()
        self.kill(first)

        second, _ = self.start()
        self.assertEqual(self.property("Daily"), "restart " + at)
        self.assertEqual(self.deadline(), deadline)
        done = subprocess.run([BINARY, "--skip-next"], env=self.env, capture_output=True, text=True, timeout=30)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(self.deadline(), deadline + datetime.timedelta(days=1))
        done = subprocess.run([BINARY, "--no-daily"], env=self.env, capture_output=True, text=True, timeout=30)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(self.property("Daily"), "")
        self.assertFalse(os.path.exists(entry))
        self.kill(second)

    def test_a_process_that_does_not_run_is_refused(self):
        for argument, said in (("999999999", "vesperon: No process 999999999 runs."),
                               ("vsp-no-such-program", "vesperon: No program named vsp-no-such-program runs.")):
            with self.subTest(argument):
                done = subprocess.run([BINARY, "--dry-run", "--when-ends", argument], env=self.env,
                                      capture_output=True, text=True, timeout=30)
                self.assertEqual((done.returncode, done.stderr.splitlines(), done.stdout), (2, [said], ""))


if __name__ == "__main__":
    unittest.main()
