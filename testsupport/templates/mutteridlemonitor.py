# SPDX-License-Identifier: GPL-3.0-or-later
'''python-dbusmock template: GNOME's idle monitor on the session bus (org.gnome.Mutter.IdleMonitor
at /org/gnome/Mutter/IdleMonitor/Core, GetIdletime in milliseconds).

Parameters: "idle", the milliseconds that GetIdletime answers (0 unless given). A test changes the
answer by replacing the method (AddMethod).
'''

BUS_NAME = 'org.gnome.Mutter.IdleMonitor'
MAIN_OBJ = '/org/gnome/Mutter/IdleMonitor/Core'
MAIN_IFACE = 'org.gnome.Mutter.IdleMonitor'
SYSTEM_BUS = False


def load(mock, parameters):
    mock.AddMethods(MAIN_IFACE, [
        ('GetIdletime', '', 't', 'ret = %d' % int(parameters.get('idle', 0))),
    ])
