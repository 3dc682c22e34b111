#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Whatever the sounds do, the real Vesperon's armed shut down is asked for on time, and quitting
never waits on the sound server.

Each case copies the program into a folder of the test's own with only the final sound beside it
(no greeting or arming sound, whose failure box may wait for a person), arms it as a dry run for a
deadline three seconds ahead, and waits for the dry run's shut down on its output: without the
sound library (an empty libpulse-simple.so.0 on LD_LIBRARY_PATH stands in for a missing one), with
a final sound whose header lies about its rate, with 100 MB of final sound, and with a sound server
that takes the connection and never answers. The final sound may hold the request for its own
length and half a second, six and a half seconds at the most. "&Exit", chosen in the menu on an X
server of the test's own while the greeting hangs on such a server, ends the program within a
second.

Nothing reaches the machine's session: the program runs with --dry-run, without a session or system
bus, and with a runtime folder, home and sound server of the test's own.

Usage: test_deadline_sounds.py PATH-TO-VESPERON (CTest runs it with testsupport/ on PYTHONPATH)
"""

import contextlib
import os
import struct
import subprocess
import sys
import time
import unittest

import vesperontest

VESPERON = None
REQUEST = "vesperon: dry run: force shut down"
ARMED_FOR = 3.0
LONGEST_HOLD = 6.5  # the longest sound and the margin
HUNDRED_MB = 100 * 1024 * 1024


def wave_header(rate, data_bytes, channels=1, bits=16):
    """The 44 bytes in front of data_bytes of integer samples in a wave file."""
    frame = channels * bits // 8
    return (b"RIFF" + struct.pack("<I", 36 + data_bytes) + b"WAVEfmt " + struct.pack("<I", 16)
            + struct.pack("<HHIIHH", 1, channels, rate, rate * frame, frame, bits)
            + b"data" + struct.pack("<I", data_bytes))


class DeadlineSounds(unittest.TestCase):

    def start(self, folder, sounds, extra_environment, display=None):
        program = vesperontest.program_folder(VESPERON, os.path.join(folder, "program"), sounds)
        environment = vesperontest.private_environment(folder, display=display)
        environment.update(HOME=folder, PULSE_SERVER="unix:" + os.path.join(folder, "no-sound-server"))
        environment.update(extra_environment)
        if display is None:
            environment["QT_QPA_PLATFORM"] = "offscreen"
        arguments = [program, "--dry-run"] + (["--shutdown-in", "%ds" % ARMED_FOR] if display is None else [])
        process = vesperontest.start(arguments, env=environment, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True)
        self.addCleanup(process.stdout.close)
        self.addCleanup(vesperontest.stop, process)
        return process, vesperontest.PrintedLines(process.stdout)

    def test_request_on_time_whatever_the_final_sound_does(self):
        shipped = os.path.join(os.path.dirname(VESPERON), "sound", "s0mdown.wav")
        cases = [
            # name, the final sound (bytes or a path), whether a sound server that never answers is there
            ("no sound library", shipped, False),
            ("a header that says 1 Hz", wave_header(1, 100, bits=8) + bytes(100), True),
            ("100 MB of sound", None, True),
            ("a sound server that never answers", shipped, True),
        ]
        for name, sound, silent_server in cases:
            with self.subTest(name), vesperontest.scratch_folder("vesperon-sounds-") as folder, \
                    contextlib.ExitStack() as stack:
                extra = {}
                if name == "no sound library":
                    libraries = os.path.join(folder, "libraries")
                    os.mkdir(libraries)
                    open(os.path.join(libraries, "libpulse-simple.so.0"), "wb").close()
                    extra["LD_LIBRARY_PATH"] = libraries
                if silent_server:
                    extra["PULSE_SERVER"] = stack.enter_context(vesperontest.silent_sound_server(folder)).address
                if sound is None:
                    sound = os.path.join(folder, "long.wav")
                    with open(sound, "wb") as out:
                        out.write(wave_header(16000, HUNDRED_MB - 44))
                        out.truncate(HUNDRED_MB)
                started = time.monotonic()
                process, output = self.start(folder, {"s0mdown.wav": sound}, extra)
                limit = started + ARMED_FOR + LONGEST_HOLD + 4.0
                while output.first(REQUEST) is None and process.poll() is None and time.monotonic() < limit:
                    time.sleep(0.05)
                asked = output.first(REQUEST)
                self.assertIsNotNone(asked, "no shut down was asked for; the program printed %r"
                                     % output.lines)
                self.assertGreater(asked - started, ARMED_FOR - 1.0)
                self.assertIsNone(process.poll(), "the program ended")
                vesperontest.stop(process)

    def test_exit_never_waits_on_the_sound_server(self):
        missing = vesperontest.missing_programs("Xvfb", "jwm", "xdotool", "xwininfo", "xprop")
        if missing:
            self.skipTest("missing: " + ", ".join(missing))
        sounds = os.path.join(os.path.dirname(VESPERON), "sound")
        with vesperontest.scratch_folder("vesperon-sounds-") as folder, vesperontest.xvfb() as display, \
                vesperontest.silent_sound_server(folder) as server:
            environment = vesperontest.private_environment(folder, display=display)
            with vesperontest.window_manager(environment, folder):
                process, _ = self.start(folder, {name: os.path.join(sounds, name) for name in os.listdir(sounds)},
                                        {"PULSE_SERVER": server.address}, display=display)
                window = vesperontest.wait_for_window(environment, process)
                # The greeting has gone to the server, which holds it.
                vesperontest.wait_until(lambda: server.accepted > 0, 20, "the greeting never reached the server")
                subprocess.run(["xdotool", "windowactivate", "--sync", window], env=environment, check=True,
                               timeout=20)
                subprocess.run(["xdotool", "key", "--window", window, "--clearmodifiers", "alt+o"],
                               env=environment, check=True, timeout=20)
                time.sleep(0.5)  # the menu opens
                chosen = time.monotonic()
                subprocess.run(["xdotool", "key", "--clearmodifiers", "e"], env=environment, check=True, timeout=20)
                try:
                    status = process.wait(timeout=20)
                except subprocess.TimeoutExpired:
                    self.fail("the program did not end after \"&Exit\"")
                ended = time.monotonic() - chosen
                self.assertLess(ended, 1.0, "the program ended %.2f s after \"&Exit\"" % ended)
                self.assertEqual(status, 0)


if __name__ == "__main__":
    if len(sys.argv) != 2 or not os.access(sys.argv[1], os.X_OK):
        sys.exit(__doc__)
    VESPERON = os.path.abspath(sys.argv.pop())
    unittest.main(verbosity=2)
