#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The armed countdown outlives Vesperon: the real program, as a dry run on a private session bus
(the system bus points where nothing answers), with a state folder of each test's own.

A Vesperon that was killed while armed leaves its countdown's record behind, and the next start
restores the countdown; one that was disarmed leaves none. A record whose deadline passed while no
Vesperon ran is told on stderr and never carried out. CTest runs it with testsupport/ on PYTHONPATH.
"""
import datetime
import os
import signal
import subprocess
import sys
import time
import unittest

import vesperontest

BINARY = sys.argv.pop(1) if len(sys.argv) > 1 else "build/bin/Vesperon"


class CountdownRecordTest(vesperontest.DryRunTest):
    binary = BINARY

    def setUp(self):
        super().setUp()
        self.record = os.path.join(self.env["XDG_STATE_HOME"], "vesperon", "countdown-dry-run")

    def test_a_killed_vesperon_is_restored(self):
        first = self.start("--shutdown-in", "2h")
        code, armed = self.status()
        self.assertEqual(code, 0)
        deadline = armed.split(",")[0]
        with open(self.record) as record:
            self.assertEqual(record.readline(), "Vesperon countdown 1\n")
        self.kill(first)
        self.assertTrue(os.path.exists(self.record))

        second = self.start()
        code, restored = self.status()
        self.assertEqual((code, restored.split(",")[0]), (0, deadline))
        self.assertRegex(restored, r", (02:00:00|01:59:\d\d) left(, logind's backstop: .*)?\n$")
        # Only the Vesperon that runs keeps the record: nothing was printed, nothing requested.
        self.kill(second)
        self.assertEqual([line for line in second.stdout.read().splitlines()
                          if vesperontest.is_session_end_request(line)], [])

    def test_a_disarmed_vesperon_leaves_no_record(self):
        first = self.start("--restart-in", "2h")
        subprocess.run([BINARY, "--cancel"], env=self.env, check=True, timeout=30)
        self.assertFalse(os.path.exists(self.record))
        self.kill(first)
        self.start()
        self.assertEqual(self.status(), (1, "disarmed\n"))

    def test_a_signalled_vesperon_leaves_no_record_and_no_backstop(self):
        for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=number.name):
                program = self.start("--shutdown-in", "2h")
                vesperontest.wait_until(lambda: os.path.exists(self.record), 10, "no record")
                program.send_signal(number)
                self.assertEqual(program.wait(timeout=30), 0)
                self.assertFalse(os.path.exists(self.record))
                printed = program.stdout.read().splitlines()
                self.assertEqual([line for line in printed if "schedule" in line][-1],
                                 "vesperon: dry run: cancel scheduled shut down")
                self.assertEqual([line for line in printed if vesperontest.is_session_end_request(line)], [])
                vesperontest.wait_until(lambda: not self.name_owned(), 10, "the name outlived Vesperon")

    def test_a_deadline_missed_while_no_vesperon_ran_is_told_not_carried_out(self):
        now = datetime.datetime.now().astimezone()
        passed = now - datetime.timedelta(minutes=5)
        # The time alone on the same day, with the date after midnight.
        planned = passed.strftime("%H:%M" if passed.date() == now.date() else "%Y-%m-%d %H:%M")
        os.makedirs(os.path.dirname(self.record))
        with open(self.record, "w") as record:
            record.write("Vesperon countdown 1\naction=shutdown\ndeadline=%s\n"
                         % passed.replace(microsecond=0).isoformat())
        program = self.start()
        self.assertEqual(self.status(), (1, "disarmed\n"))
        self.assertFalse(os.path.exists(self.record))
        # A few seconds more: still no request.
        time.sleep(2)
        program.send_signal(signal.SIGKILL)
        program.wait(timeout=10)
        self.assertEqual(program.stdout.read(), "")
        self.assertEqual([line for line in program.stderr.read().splitlines() if line.startswith("vesperon:")],
                         ["vesperon: The shut down planned for %s did not happen: Vesperon was not running"
                          % planned])

    def test_a_real_run_never_reads_the_rehearsals_record(self):
        first = self.start("--shutdown-in", "2h")
        self.kill(first)
        self.assertFalse(os.path.exists(os.path.join(os.path.dirname(self.record), "countdown")))


if __name__ == "__main__":
    unittest.main()
