#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs a test program on an X server of its own under a window manager, away from the machine's
session (no display, buses or settings of its own but the test's), and exits with its exit code:
for the C++ tests whose roads only a real X server has, such as the selection's middle click.

    ondisplay.py PROGRAM [ARGUMENT ...]
"""
import subprocess
import sys

import vesperontest


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    with vesperontest.scratch_folder() as folder, vesperontest.xvfb() as display:
        environment = vesperontest.private_environment(folder, display=display)
        with vesperontest.window_manager(environment, folder):
            return subprocess.run(sys.argv[1:], env=environment).returncode


if __name__ == "__main__":
    sys.exit(main())
