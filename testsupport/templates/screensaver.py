# SPDX-License-Identifier: GPL-3.0-or-later
'''python-dbusmock template: a screen saver on the session bus that tells the session's idle time,
as KDE Plasma's and Xfce's do (org.freedesktop.ScreenSaver, GetSessionIdleTime in seconds).

Parameters: "idle", the seconds that GetSessionIdleTime answers (0 unless given). A test changes
the answer by replacing the method (AddMethod).
'''

BUS_NAME = 'org.freedesktop.ScreenSaver'
MAIN_OBJ = '/org/freedesktop/ScreenSaver'
MAIN_IFACE = 'org.freedesktop.ScreenSaver'
SYSTEM_BUS = False


def load(mock, parameters):
    mock.AddMethods(MAIN_IFACE, [
        ('GetSessionIdleTime', '', 'u', 'ret = %d' % int(parameters.get('idle', 0))),
        ('SimulateUserActivity', '', '', ''),
    ])
