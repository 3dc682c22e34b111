#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Vesperon on the Xfce desktop's own programs, as a user meets it there.

Each class starts an X server, a private session bus and on them Xfce's settings store xfconfd (with
the settings of a new user, in a scratch folder), its window manager xfwm4 and its panel
xfce4-panel, never xfce4-session; each test starts the real Vesperon as a dry run and plays the user
with real pointer and key events (xdotool) and, where the tray asks the program over D-Bus, through
the tray's own calls:

- StatusTray: the panel's status tray (a StatusNotifierItem host that also docks XEmbed icons), with
  the taskbar (tasklist): the window minimised by its title bar's button and by Alt+F9, back and to
  the front by a click on the icon, found by Alt+Tab when covered, hidden by a second click; the
  icon's menu over dbusmenu, as the panel calls it; the tip while armed; no calls in a loop.
- StatusNotifierPlugin: xfce4-sntray-plugin, the other StatusNotifierItem host of Xfce, which loops
  on an item that names no menu: the icon shown and the bus quiet.
- XEmbedTray: the same status tray docking the icon by XEmbed (Vesperon on a session bus of its own,
  where no StatusNotifierItem host is): restore by a click, the menu by a right click and keys.

The test never touches the machine's own display, buses or session. CTest runs it with
testsupport/ on PYTHONPATH.
"""
import contextlib
import datetime
import os
import subprocess
import sys
import time
import unittest

import dbus

import vesperontest

BINARY = sys.argv.pop(1) if len(sys.argv) > 1 else "build/bin/Vesperon"
NEEDED = ("Xvfb", "xprop", "xwininfo", "xdotool", "xlogo", "dbus-daemon", "dbus-monitor")
ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"
WATCHER = vesperontest.STATUS_NOTIFIER_WATCHER
PANEL_HEIGHT = 28
# xfwm4's Default theme: the middle of the title bar's minimise ("hide") button, from the frame's
# right edge.
MINIMISE_BUTTON = 38
# Where the icon is in a panel whose tray comes first.
TRAY_AREA = (0, 0, 48, PANEL_HEIGHT)
# A user's next action: not the second half of a double click, nor the click that took the focus
# from the window just before.
NEXT_CLICK = 0.6
# Disarmed, an icon that a tray shows calmly causes a few messages in this time (the tray may still
# be reading the new icon at first); a tray that asks in a loop sends thousands.
QUIET_SECONDS = 3
QUIET_MESSAGES = 100


class XfceDesktop:
    """Xvfb, a private session bus, xfconfd, xfwm4 and xfce4-panel with the given plugins."""

    def __init__(self, stack, plugins):
        missing = vesperontest.missing_programs(*NEEDED) + vesperontest.missing_xfce_programs()
        if missing:
            raise RuntimeError("missing programs: " + ", ".join(missing) + " (scripts/install-deps.sh --test)")
        self.folder = stack.enter_context(vesperontest.scratch_folder("vesperon-xfce-"))
        display = stack.enter_context(vesperontest.xvfb("1024x768x24"))
        self.bus = stack.enter_context(vesperontest.private_bus("session"))
        self.env = vesperontest.private_environment(self.folder, display=display, session_bus=self.bus)
        self.env.update(HOME=self.folder, VESPERON_DRY_RUN="1")
        stack.enter_context(vesperontest.xfconf(self.env, self.bus, os.path.join(self.folder, "config"),
                                                {"xfce4-panel": vesperontest.panel_channel(plugins, PANEL_HEIGHT)}))
        stack.enter_context(vesperontest.xfwm4(self.env))
        stack.enter_context(vesperontest.xfce4_panel(self.env))
        self.connection = dbus.bus.BusConnection(self.bus.address)
        stack.callback(self.connection.close)
        # Qt takes the way to a tray once, at start: the panel's tray is to be there first.
        self.wait_for(lambda: self.watcher_property("IsStatusNotifierHostRegistered"),
                      "the panel's tray did not register as a StatusNotifierItem host", timeout=20)

    def watcher_property(self, name):
        try:
            return self.connection.call_blocking(WATCHER, "/StatusNotifierWatcher", dbus.PROPERTIES_IFACE, "Get",
                                                 "ss", [WATCHER, name])
        except dbus.DBusException:
            return None

    def start_vesperon(self, test, *arguments, env=None):
        """Vesperon started for the test (ended with it), once its window is shown."""
        stack = contextlib.ExitStack()
        test.addCleanup(stack.close)
        program = stack.enter_context(vesperontest.running(
            [BINARY, "--dry-run", *arguments], env=env or self.env, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL))
        return program, vesperontest.wait_for_window(env or self.env, program)

    def vesperon(self, *arguments):
        """Vesperon started again: it hands its request to the running one over the test's bus."""
        return subprocess.run([BINARY, *arguments], env=self.env, capture_output=True, text=True, timeout=30)

    def place(self, window):
        return vesperontest.window_place(self.env, window)

    def wait_for(self, condition, failure, timeout=10):
        vesperontest.wait_until(condition, timeout, failure)

    def click_tray_icon(self, button=1):
        point = vesperontest.wait_until(lambda: vesperontest.tray_icon_point(self.env, TRAY_AREA), 10,
                                        "the tray shows no icon of Vesperon")
        vesperontest.xdotool(self.env, "mousemove", str(point[0]), str(point[1]), "click", str(button))
        time.sleep(NEXT_CLICK)

    def item(self, program):
        """The bus name and path of the StatusNotifierItem of the program, once the panel's watcher
        has it."""
        def registered():
            for item in self.watcher_property("RegisteredStatusNotifierItems") or []:
                service, _, path = str(item).partition("/")
                try:
                    pid = self.connection.call_blocking("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                        "org.freedesktop.DBus", "GetConnectionUnixProcessID", "s",
                                                        [service])
                except dbus.DBusException:
                    continue
                if pid == program.pid:
                    return service, "/" + path
            return None

        return vesperontest.wait_until(registered, 10, "the panel's watcher has no item of Vesperon")

    def item_property(self, program, name):
        service, path = self.item(program)
        return self.connection.call_blocking(service, path, dbus.PROPERTIES_IFACE, "Get", "ss", [ITEM, name])

    def messages_while_quiet(self):
        """The messages on the bus in QUIET_SECONDS, as (sender, member, path) of each."""
        with vesperontest.bus_monitor(self.bus, self.folder) as messages:
            time.sleep(QUIET_SECONDS)
            return [(sender, member, path) for _, sender, _, path, _, member in messages()
                    if member not in ("NameAcquired", "NameLost")]


class StatusTray(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        stack = contextlib.ExitStack()
        cls.addClassCleanup(stack.close)
        cls.desktop = XfceDesktop(stack, ["systray", "tasklist"])

    def setUp(self):
        self.program, self.window = self.desktop.start_vesperon(self)
        self.desktop.item(self.program)

    def assert_shown_in_front(self, why, *others):
        self.desktop.wait_for(lambda: self.desktop.place(self.window) == "shown"
                              and vesperontest.is_active_in_front(self.desktop.env, self.window, *others),
                              f"{why}: the window is not the active one in front ({self.desktop.place(self.window)})")
        self.assertTrue(vesperontest.has_taskbar_button(self.desktop.env, self.window),
                        f"{why}: the shown window has no taskbar button")

    def assert_in_the_tray(self, why):
        self.desktop.wait_for(lambda: self.desktop.place(self.window) == "withdrawn",
                              f"{why}: the window is not hidden in the tray ({self.desktop.place(self.window)})")
        self.assertFalse(vesperontest.has_taskbar_button(self.desktop.env, self.window),
                         f"{why}: the window hidden in the tray is still in the taskbar")

    def test_minimise_and_back_through_the_tray(self):
        env = self.desktop.env
        self.assert_shown_in_front("at start")
        self.assertIn("_NET_WM_ACTION_MINIMIZE", subprocess.run(
            ["xprop", "-id", self.window, "_NET_WM_ALLOWED_ACTIONS"], env=env, capture_output=True, text=True,
            timeout=20).stdout, "xfwm4 offers no minimising")
        vesperontest.click_title_button(env, self.window, MINIMISE_BUTTON)
        self.assert_in_the_tray("minimised by the title bar's button")
        self.desktop.click_tray_icon()
        self.assert_shown_in_front("a click on the icon")
        vesperontest.xdotool(env, "key", "alt+F9")
        self.assert_in_the_tray("minimised by Alt+F9")
        self.desktop.click_tray_icon()
        self.assert_shown_in_front("a click on the icon")
        self.assertIsNone(self.program.poll())

    def test_covered_window_found_and_put_away(self):
        env = self.desktop.env
        self.assert_shown_in_front("at start")
        with vesperontest.running(["xlogo", "-geometry", "1000x720+0+30"], env=env,
                                  stderr=subprocess.DEVNULL) as cover:
            logo = vesperontest.wait_for_window(env, cover, "xlogo")

            def covered():
                return vesperontest.is_active_in_front(env, logo, self.window)

            self.desktop.wait_for(covered, "xlogo is not on top")
            vesperontest.xdotool(env, "key", "alt+Tab")
            self.assert_shown_in_front("Alt+Tab", logo)
            vesperontest.xdotool(env, "windowactivate", "--sync", logo)
            self.desktop.wait_for(covered, "xlogo is not on top")
            time.sleep(NEXT_CLICK)
            self.desktop.click_tray_icon()
            self.assert_shown_in_front("a click on the icon of the covered window", logo)
            self.desktop.click_tray_icon()
            self.assert_in_the_tray("a click on the icon of the active window")

    def test_menu_and_tip(self):
        self.assertEqual(self.desktop.item_property(self.program, "ToolTip")[2], "The Vesperon")
        service, _ = self.desktop.item(self.program)
        path = str(self.desktop.item_property(self.program, "Menu"))
        self.assertNotEqual(path, "/NO_DBUSMENU")

        def labels():
            """The menu as the panel shows it when it opens: {label: (id, enabled)} of the items not
            hidden."""
            self.desktop.connection.call_blocking(service, path, MENU, "AboutToShow", "i", [0])
            _, (_, _, children) = self.desktop.connection.call_blocking(service, path, MENU, "GetLayout", "iias",
                                                                        [0, -1, []])
            return {str(properties.get("label", "-")): (int(number), bool(properties.get("enabled", True)))
                    for number, properties, _ in children if properties.get("visible", True)}

        def click(label):
            self.desktop.connection.call_blocking(service, path, MENU, "Event", "isvu",
                                                  [labels()[label][0], "clicked", dbus.String("", variant_level=1), 0])

        self.assertEqual(list(labels()), ["Hide the window", "Not armed", "Postpone 10 minutes", "Cancel the countdown",
                                          "Shut down when a program ends...", "-", "Exit"])
        self.assertEqual([enabled for _, enabled in labels().values()], [True, False, False, False, True, True, True])

        self.assertEqual(self.desktop.vesperon("--shutdown-in", "1h20m").returncode, 0)
        state = vesperontest.wait_until(
            lambda: next((label for label in labels() if label.startswith("Shut-Down in ")), None), 10,
            "the menu does not tell the armed state")
        self.assertRegex(state, r"^Shut-Down in 01:(20:00|19:5\d)$")
        self.assertRegex(str(self.desktop.item_property(self.program, "ToolTip")[2]),
                         r"^The Vesperon - 01:(20:00|19:5\d) left$")
        deadline = self.desktop.vesperon("--status").stdout
        click("Postpone 10 minutes")
        self.desktop.wait_for(lambda: self.desktop.vesperon("--status").stdout != deadline, "Postpone did nothing")
        self.assertRegex(self.desktop.vesperon("--status").stdout, r", 01:(30:00|29:5\d) left")
        click("Cancel the countdown")
        self.desktop.wait_for(lambda: self.desktop.vesperon("--status").returncode == 1, "Cancel did not disarm")
        self.desktop.wait_for(lambda: self.desktop.item_property(self.program, "ToolTip")[2] == "The Vesperon",
                              "disarmed, the tip still tells a time")

        # While a daily schedule is set, its occurrence is skipped or the schedule cancelled from the menu.
        at = (datetime.datetime.now() + datetime.timedelta(hours=2)).strftime("%H:%M")
        self.assertEqual(self.desktop.vesperon("--daily-restart", at).returncode, 0)
        self.desktop.wait_for(lambda: "Skip the next daily restart" in labels(), "the menu offers no skipping")
        deadline = self.desktop.vesperon("--status").stdout
        click("Skip the next daily restart")
        self.desktop.wait_for(lambda: self.desktop.vesperon("--status").stdout.split(",")[0] != deadline.split(",")[0],
                              "Skip did not arm the next day's")
        click("Cancel the daily restart")
        self.desktop.wait_for(lambda: self.desktop.vesperon("--status").returncode == 1, "Cancel did not disarm")
        self.desktop.wait_for(lambda: "Cancel the daily restart" not in labels(), "the schedule is still offered")

        click("Hide the window")
        self.desktop.wait_for(lambda: self.desktop.place(self.window) == "withdrawn", "Hide did not hide the window")
        self.assertIn("Show the window", labels())
        click("Show the window")
        self.desktop.wait_for(lambda: self.desktop.place(self.window) == "shown", "Show did not show the window")
        click("Exit")
        self.assertEqual(self.program.wait(timeout=10), 0)

    def test_no_calls_in_a_loop(self):
        messages = self.desktop.messages_while_quiet()
        self.assertLessEqual(len(messages), QUIET_MESSAGES, f"calls in a loop: {messages}")


class StatusNotifierPlugin(unittest.TestCase):
    def test_icon_menu_and_the_bus_quiet(self):
        with contextlib.ExitStack() as stack:
            desktop = XfceDesktop(stack, ["sntray", "tasklist"])
            program, window = desktop.start_vesperon(self)
            self.assertNotEqual(str(desktop.item_property(program, "Menu")), "/NO_DBUSMENU")
            desktop.wait_for(lambda: vesperontest.tray_icon_point(desktop.env, TRAY_AREA),
                             "xfce4-sntray-plugin shows no icon")
            messages = desktop.messages_while_quiet()
            self.assertLessEqual(len(messages), QUIET_MESSAGES, f"calls in a loop: {messages[:5]}")
            # The plugin opens the menu of an item that has one on a left click, and reads it then.
            with vesperontest.bus_monitor(desktop.bus, desktop.folder, "interface='com.canonical.dbusmenu'") as calls:
                desktop.click_tray_icon()
                desktop.wait_for(lambda: any(member == "AboutToShow" for *_, member in calls()),
                                 "a click on the icon did not open its menu")
            vesperontest.xdotool(desktop.env, "key", "Escape")
            self.assertEqual(desktop.place(window), "shown")
            self.assertIsNone(program.poll())


class XEmbedTray(unittest.TestCase):
    def test_click_and_menu(self):
        with contextlib.ExitStack() as stack:
            desktop = XfceDesktop(stack, ["systray", "tasklist"])
            # On a bus of its own Vesperon finds no StatusNotifierItem host and docks by XEmbed.
            own_bus = stack.enter_context(vesperontest.private_bus("session"))
            env = dict(desktop.env, DBUS_SESSION_BUS_ADDRESS=own_bus.address)
            program, window = desktop.start_vesperon(self, env=env)
            desktop.wait_for(lambda: vesperontest.has_taskbar_button(env, window), "no taskbar button")
            vesperontest.xdotool(env, "key", "alt+F9")
            desktop.wait_for(lambda: desktop.place(window) == "withdrawn", "Alt+F9 did not hide it in the tray")
            desktop.click_tray_icon()
            desktop.wait_for(lambda: desktop.place(window) == "shown"
                             and vesperontest.is_active_in_front(env, window), "a click did not bring it back")

            def choose(*keys):
                desktop.click_tray_icon(button=3)
                vesperontest.xdotool(env, "key", "--delay", "100", *keys)

            choose("Down", "Return")
            desktop.wait_for(lambda: desktop.place(window) == "withdrawn", "\"Hide the window\" did not hide it")
            choose("Down", "Return")
            desktop.wait_for(lambda: desktop.place(window) == "shown", "\"Show the window\" did not show it")
            choose("Up", "Return")
            self.assertEqual(program.wait(timeout=10), 0, "\"Exit\" did not end Vesperon")


if __name__ == "__main__":
    unittest.main(verbosity=2)
