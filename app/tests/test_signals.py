#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""SIGTERM, SIGINT and SIGHUP end the real Vesperon as "&Exit" does, and an armed countdown they
cancel leaves a desktop notification behind, unless the desktop session itself is ending.

The program runs as a dry run with python-dbusmock's notification server on a session bus of the
test's own and python-dbusmock's logind on a system bus of the test's own (checked before the program
starts); the test reads the countdown through Vesperon's control interface and the notifications
from the mock. A session whose logind state is "closing" stands for the end of the desktop session.

Usage: test_signals.py PATH-TO-VESPERON (CTest runs it with testsupport/ on PYTHONPATH)
"""

import contextlib
import datetime
import os
import signal
import subprocess
import sys
import time
import unittest

import dbus
import dbusmock

import vesperontest

CONTROL = ('org.vesperon.Vesperon', '/org/vesperon/Vesperon', 'org.vesperon.Vesperon1')
PROMPTLY = 2.0  # seconds from the signal to the end, the notification's round trip included
VESPERON = None


class Signals(dbusmock.DBusTestCase):

    @classmethod
    def setUpClass(cls):
        stack = contextlib.ExitStack()
        cls.addClassCleanup(stack.close)
        cls.folder = stack.enter_context(vesperontest.scratch_folder('vesperon-signals-'))
        cls.system_bus, cls.session_bus = stack.enter_context(vesperontest.mock_buses())

    def setUp(self):
        self.processes = []
        server, server_obj = self.spawn_server_template(
            'notification_daemon', {'capabilities': 'actions body'}, stdout=subprocess.DEVNULL)
        self.processes.append(server)
        self.server = dbus.Interface(server_obj, dbusmock.MOCK_IFACE)
        logind, self.logind = self.spawn_server_template('logind', {}, stdout=subprocess.DEVNULL)
        self.processes.append(logind)

    def tearDown(self):
        for process in reversed(self.processes):
            vesperontest.stop(process)

    def start_vesperon(self, arguments, extra_environment=()):
        vesperontest.check_own_buses(self.system_bus, self.session_bus)
        env = vesperontest.private_environment(self.folder, session_bus=self.session_bus,
                                               system_bus=self.system_bus)
        env.update(QT_QPA_PLATFORM='offscreen', HOME=self.folder,
                   PULSE_SERVER='unix:' + os.path.join(self.folder, 'no-sound-server'))
        env.update(extra_environment)
        process = vesperontest.start([VESPERON, '--dry-run'] + arguments, env=env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(process)
        self.wait_for(lambda: self.control('Armed') is not None, 'Vesperon did not come on the bus')
        return process

    def control(self, name):
        bus = self.get_dbus(system_bus=False)
        if not bus.name_has_owner(CONTROL[0]):
            return None
        properties = dbus.Interface(bus.get_object(CONTROL[0], CONTROL[1]), dbus.PROPERTIES_IFACE)
        return properties.Get(CONTROL[2], name)

    def notifications(self):
        """Each Notify call: (summary, body)."""
        return [(str(arguments[3]), str(arguments[4]))
                for _, method, arguments in self.server.GetCalls() if method == 'Notify']

    def wait_for(self, condition, message, timeout=20):
        deadline = time.monotonic() + timeout
        while not condition():
            self.assertLess(time.monotonic(), deadline, message)
            time.sleep(0.05)

    def end_with(self, process, signal_number):
        """Sends the signal; gives the exit status once the program has ended promptly."""
        sent = time.monotonic()
        process.send_signal(signal_number)
        try:
            status = process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.fail('the program did not end')
        self.assertLess(time.monotonic() - sent, PROMPTLY)
        return status

    def test_armed_countdown_is_cancelled_with_a_word(self):
        for signal_number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            for option, words in (('--shutdown-in', 'The shut down planned for %s is cancelled'),
                                  ('--restart-in', 'The restart planned for %s is cancelled')):
                with self.subTest(signal=signal_number.name, option=option):
                    self.server.ClearCalls()
                    process = self.start_vesperon([option, '1h'])
                    self.wait_for(lambda: self.control('Armed'), 'Vesperon did not arm')
                    deadline = datetime.datetime.fromisoformat(str(self.control('Deadline')))
                    # The word gives the date too when the deadline lies on another day (armed after 23:00).
                    today = datetime.datetime.now(deadline.tzinfo).date()
                    when = deadline.strftime('%H:%M' if deadline.date() == today else '%Y-%m-%d %H:%M')
                    self.assertEqual(self.end_with(process, signal_number), 0)
                    self.assertEqual(self.notifications(), [('Vesperon', words % when)])

    def test_no_word_without_a_countdown_or_at_the_end_of_the_session(self):
        session = self.logind.AddSession('c7', 'seat0', dbus.UInt32(os.getuid()), 'user', True)
        dbus.Interface(self.get_dbus(system_bus=True).get_object('org.freedesktop.login1', session),
                       dbus.PROPERTIES_IFACE).Set('org.freedesktop.login1.Session', 'State', 'closing')
        for name, arguments, environment in (
                ('disarmed', [], {}),
                ('armed, the session closing', ['--shutdown-in', '1h'], {'XDG_SESSION_ID': 'c7'})):
            with self.subTest(name):
                self.server.ClearCalls()
                process = self.start_vesperon(arguments, environment)
                self.wait_for(lambda: self.control('Armed') == bool(arguments), 'Vesperon did not start as asked')
                self.assertEqual(self.end_with(process, signal.SIGTERM), 0)
                self.assertEqual(self.notifications(), [])

    def test_a_sound_server_that_never_answers_does_not_hold_the_end(self):
        with vesperontest.silent_sound_server(self.folder) as sound_server:
            process = self.start_vesperon(['--shutdown-in', '1h'], {'PULSE_SERVER': sound_server.address})
            self.wait_for(lambda: sound_server.accepted > 0, 'the arming sound never reached the server')
            self.assertEqual(self.end_with(process, signal.SIGTERM), 0)
            self.assertEqual(len(self.notifications()), 1)


if __name__ == '__main__':
    if len(sys.argv) != 2 or not os.access(sys.argv[1], os.X_OK):
        sys.exit(__doc__)
    VESPERON = os.path.abspath(sys.argv.pop())
    unittest.main(verbosity=2)
