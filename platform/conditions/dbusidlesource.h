// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "idlesource.h"

// The idle time as a desktop service on the session bus tells it.
class DBusIdleSource final : public IdleSource
{
public:
    enum class Service {
        MutterIdleMonitor, // org.gnome.Mutter.IdleMonitor at /org/gnome/Mutter/IdleMonitor/Core
        ScreenSaver        // org.freedesktop.ScreenSaver at /org/freedesktop/ScreenSaver
    };

    // The service on bus, when it answers with a figure now; null otherwise. Each call waits at
    // most a second for the answer.
    static std::unique_ptr<DBusIdleSource> probe(const QDBusConnection &bus, Service service);

    std::optional<qint64> idleMilliseconds() override;
    QString name() const override;

private:
    DBusIdleSource(const QDBusConnection &bus, Service service);

    QDBusConnection m_bus;
    Service m_service;
};
