// SPDX-License-Identifier: GPL-3.0-or-later
#include "idlesource.h"

#include "dbusidlesource.h"
#ifdef VESPERON_HAVE_XCB
#include "x11idlesource.h"
#endif

// Picks where the session's idle time comes from. An X11 connection is used when the environment
// names an X display and shows no Wayland session. Otherwise the first bus service that probe
// accepts is used, Mutter's idle monitor before the screen saver. The result is null when none
// works. The destructor is defined here, out of line, as the default.
IdleSource::~IdleSource() = default;

std::unique_ptr<IdleSource> IdleSource::forDesktop(const QDBusConnection &sessionBus,
                                                   const QProcessEnvironment &environment)
{
#ifdef VESPERON_HAVE_XCB
    // Either marker counts as Wayland, and then DISPLAY, which names XWayland there, is not used.
    const bool wayland = !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty()
        || environment.value(QStringLiteral("XDG_SESSION_TYPE")) == u"wayland";
    const QString display = environment.value(QStringLiteral("DISPLAY"));
    if (!wayland && !display.isEmpty()) {
        // A null from connect, such as from a server without the extension, falls through to the
        // bus services.
        if (std::unique_ptr<X11IdleSource> x11 = X11IdleSource::connect(display))
            return x11;
    }
#else
    // Without XCB support the environment is never read and only the bus is tried.
    Q_UNUSED(environment)
#endif
    for (const DBusIdleSource::Service service :
         {DBusIdleSource::Service::MutterIdleMonitor, DBusIdleSource::Service::ScreenSaver}) {
        if (std::unique_ptr<DBusIdleSource> source = DBusIdleSource::probe(sessionBus, service))
            return source;
    }
    return nullptr;
}
