#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The main window in the taskbar or in the tray under the window manager JWM: never a lost window.

Starts the real Vesperon in a dry run on an X server of its own, under JWM (which lists in its
taskbar the windows without _NET_WM_STATE_SKIP_TASKBAR, minimised ones included), with a private
session bus, and plays the user with real pointer and key events (xdotool), for both ways a tray
icon reaches a tray:

- XEmbed, with the tray host trayer: the shown window keeps its taskbar button; minimised (by the
  title bar's button or by Alt+F9) it hides in the tray while one is there and stays in the taskbar
  while none is, moving between the two as the tray comes and goes; a click on the icon brings it
  back and a covered window to the front, and a click on the icon of the active window hides it.
- StatusNotifierItem, with a watcher of the test's own and a host: the same while the host and the
  watcher come and go, the tray's Activate playing the click.

The test never touches the machine's own display, buses or session. CTest runs it with
testsupport/ on PYTHONPATH.
"""
import contextlib
import subprocess
import sys
import time
import unittest

import dbus

import vesperontest

BINARY = sys.argv.pop(1) if len(sys.argv) > 1 else "build/bin/Vesperon"
NEEDED = ("Xvfb", "jwm", "trayer", "xprop", "xwininfo", "xdotool", "xlogo", "dbus-daemon")
# JWM's title bar: the middle of the minimise button, from the frame's right edge.
MINIMISE_BUTTON = 42
# A user's next action: not the second half of a double click, nor the click that took the focus
# from the window just before.
NEXT_CLICK = 0.6


class Desktop:
    """A display with a window manager, a private session bus, and Vesperon started there."""

    def __init__(self, stack):
        missing = vesperontest.missing_programs(*NEEDED)
        if missing:
            raise RuntimeError("missing programs: " + ", ".join(missing) + " (scripts/install-deps.sh --test)")
        self.folder = stack.enter_context(vesperontest.scratch_folder("vesperon-taskbar-"))
        display = stack.enter_context(vesperontest.xvfb("1024x768x24"))
        self.bus = stack.enter_context(vesperontest.private_bus("session"))
        self.env = vesperontest.private_environment(self.folder, display=display, session_bus=self.bus)
        self.env.update(HOME=self.folder, VESPERON_DRY_RUN="1")
        stack.enter_context(vesperontest.window_manager(self.env, self.folder))
        self.stack = stack

    def start_vesperon(self):
        self.program = self.stack.enter_context(vesperontest.running(
            [BINARY, "--dry-run"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        self.window = vesperontest.wait_for_window(self.env, self.program)

    def place(self):
        return vesperontest.window_place(self.env, self.window)

    def taskbar_button(self):
        return vesperontest.has_taskbar_button(self.env, self.window)

    def wait_for_place(self, place, why, *others):
        """Waits until the window is shown (and the active one, above the others), minimised to the
        taskbar or hidden in the tray, and checks its taskbar button: there unless hidden."""
        def there():
            if self.place() != place:
                return False
            return place != "shown" or vesperontest.is_active_in_front(self.env, self.window, *others)

        vesperontest.wait_until(there, 10, f"{why}: the window is not {place} ({self.place()})")
        vesperontest.wait_until(lambda: self.taskbar_button() == (place != "withdrawn"), 10,
                                f"{why}: the {place} window {'has' if place == 'withdrawn' else 'lacks'} "
                                "a taskbar button")

    def click_tray_icon(self):
        point = vesperontest.wait_until(lambda: vesperontest.tray_icon_point(self.env, (0, 0, 0, 0)), 10,
                                        "the tray shows no icon of Vesperon")
        vesperontest.xdotool(self.env, "mousemove", str(point[0]), str(point[1]), "click", "1")
        time.sleep(NEXT_CLICK)


class XEmbedTray(unittest.TestCase):
    def test_minimised_window_follows_the_tray(self):
        with contextlib.ExitStack() as stack:
            desktop = Desktop(stack)
            desktop.start_vesperon()
            desktop.wait_for_place("shown", "no tray at start")
            vesperontest.xdotool(desktop.env, "key", "alt+F9")
            desktop.wait_for_place("minimised", "Alt+F9 without a tray")
            with vesperontest.tray_host(desktop.env):
                desktop.wait_for_place("withdrawn", "a tray came")
            desktop.wait_for_place("minimised", "the tray went away")
            with vesperontest.tray_host(desktop.env):
                desktop.wait_for_place("withdrawn", "a tray came again")
                desktop.click_tray_icon()
                desktop.wait_for_place("shown", "a click on the icon")
            self.assertIsNone(desktop.program.poll())

    def test_minimise_and_back_through_the_tray(self):
        with contextlib.ExitStack() as stack:
            desktop = Desktop(stack)
            stack.enter_context(vesperontest.tray_host(desktop.env))
            desktop.start_vesperon()
            env = desktop.env
            desktop.wait_for_place("shown", "at start, with a tray")
            vesperontest.click_title_button(env, desktop.window, MINIMISE_BUTTON)
            desktop.wait_for_place("withdrawn", "the title bar's minimise button")
            desktop.click_tray_icon()
            desktop.wait_for_place("shown", "a click on the icon")
            vesperontest.xdotool(env, "key", "alt+F9")
            desktop.wait_for_place("withdrawn", "Alt+F9")
            desktop.click_tray_icon()
            desktop.wait_for_place("shown", "a click on the icon")
            with vesperontest.running(["xlogo", "-geometry", "1000x700+0+0"], env=env,
                                      stderr=subprocess.DEVNULL) as cover:
                logo = vesperontest.wait_for_window(env, cover, "xlogo")
                vesperontest.xdotool(env, "windowactivate", logo)
                vesperontest.wait_until(lambda: vesperontest.is_active_in_front(env, logo, desktop.window), 10,
                                        "xlogo is not on top")
                time.sleep(NEXT_CLICK)
                desktop.click_tray_icon()
                desktop.wait_for_place("shown", "a click on the icon of the covered window", logo)
                desktop.click_tray_icon()
                desktop.wait_for_place("withdrawn", "a click on the icon of the active window")
            self.assertIsNone(desktop.program.poll())


class StatusNotifierTray(unittest.TestCase):
    def test_minimised_window_follows_the_host_and_the_watcher(self):
        with contextlib.ExitStack() as stack:
            desktop = Desktop(stack)
            watcher = stack.enter_context(vesperontest.status_notifier_watcher(desktop.bus))
            connection = dbus.bus.BusConnection(desktop.bus.address)
            stack.callback(connection.close)

            def activate():
                items = vesperontest.wait_until(lambda: connection.call_blocking(
                    vesperontest.STATUS_NOTIFIER_WATCHER, "/StatusNotifierWatcher", dbus.PROPERTIES_IFACE, "Get",
                    "ss", [vesperontest.STATUS_NOTIFIER_WATCHER, "RegisteredStatusNotifierItems"]), 10, "no item")
                service, _, path = str(items[0]).partition("/")
                connection.call_blocking(service, "/" + path, "org.kde.StatusNotifierItem", "Activate", "ii", [0, 0])

            with vesperontest.status_notifier_host(desktop.bus):
                desktop.start_vesperon()
                desktop.wait_for_place("shown", "at start, with a tray")
                vesperontest.xdotool(desktop.env, "key", "alt+F9")
                desktop.wait_for_place("withdrawn", "Alt+F9")
            desktop.wait_for_place("minimised", "the tray's host went away")
            with vesperontest.status_notifier_host(desktop.bus):
                desktop.wait_for_place("withdrawn", "a host registered again")
                activate()
                desktop.wait_for_place("shown", "the tray's Activate")
                vesperontest.stop(watcher)
                time.sleep(NEXT_CLICK)
                desktop.wait_for_place("shown", "the watcher went away")
            self.assertIsNone(desktop.program.poll())


if __name__ == "__main__":
    unittest.main(verbosity=2)
