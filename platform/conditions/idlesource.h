// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QProcessEnvironment>
#include <QString>

#include <memory>
#include <optional>

// Where the desktop tells how long this session has had no keyboard or mouse input.
//
// forDesktop() picks the desktop's own figure, in this order:
//  1. On X11 (DISPLAY set, and neither WAYLAND_DISPLAY nor XDG_SESSION_TYPE=wayland): the X
//     server's screen saver extension (MIT-SCREEN-SAVER), when the server has it. Under Wayland the
//     X server is XWayland, which sees only the input of X programs, and is never asked.
//  2. On the session bus: GNOME's org.gnome.Mutter.IdleMonitor (GetIdletime, milliseconds), then
//     org.freedesktop.ScreenSaver's GetSessionIdleTime (seconds; KDE Plasma, Xfce's screen saver),
//     each only when it answers with a figure when asked (GNOME Shell owns the second name but
//     refuses the call).
//  3. Nothing: a Wayland desktop without either has no figure, and Vesperon cannot wait for idle.
// On Windows GetLastInputInfo would give the figure; there is no source there yet.
class IdleSource
{
public:
    virtual ~IdleSource();

    // How long the session has been idle, in milliseconds; nothing when the source cannot tell now
    // (its X server or its service has gone).
    virtual std::optional<qint64> idleMilliseconds() = 0;
    // Which source this is, for the user: "the X server", "GNOME's idle monitor", ...
    virtual QString name() const = 0;

    // The desktop's own source, as above; null when it has none.
    static std::unique_ptr<IdleSource> forDesktop(
        const QDBusConnection &sessionBus,
        const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());
};
