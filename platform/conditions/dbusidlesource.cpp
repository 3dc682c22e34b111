// SPDX-License-Identifier: GPL-3.0-or-later
#include "dbusidlesource.h"

#include <QDBusMessage>

namespace {
constexpr int AnswerWithin = 1000;

struct ServiceCall
{
    const char *service;
    const char *path;
    const char *interface;
    const char *method;
    qint64 millisecondsPerUnit;
    const char *name;
};

const ServiceCall &callOf(DBusIdleSource::Service service)
{
    static const ServiceCall mutter{"org.gnome.Mutter.IdleMonitor",
                                    "/org/gnome/Mutter/IdleMonitor/Core",
                                    "org.gnome.Mutter.IdleMonitor",
                                    "GetIdletime",
                                    1,
                                    "GNOME's idle monitor"};
    static const ServiceCall screenSaver{"org.freedesktop.ScreenSaver",
                                         "/org/freedesktop/ScreenSaver",
                                         "org.freedesktop.ScreenSaver",
                                         "GetSessionIdleTime",
                                         1000,
                                         "the desktop's screen saver"};
    return service == DBusIdleSource::Service::MutterIdleMonitor ? mutter : screenSaver;
}
} // namespace

std::unique_ptr<DBusIdleSource> DBusIdleSource::probe(const QDBusConnection &bus, Service service)
{
    if (!bus.isConnected())
        return nullptr;
    std::unique_ptr<DBusIdleSource> source(new DBusIdleSource(bus, service));
    return source->idleMilliseconds() ? std::move(source) : nullptr;
}

DBusIdleSource::DBusIdleSource(const QDBusConnection &bus, Service service)
    : m_bus(bus)
    , m_service(service)
{
}

std::optional<qint64> DBusIdleSource::idleMilliseconds()
{
    const ServiceCall &call = callOf(m_service);
    const QDBusMessage reply =
        m_bus.call(QDBusMessage::createMethodCall(QLatin1String(call.service), QLatin1String(call.path),
                                                  QLatin1String(call.interface), QLatin1String(call.method)),
                   QDBus::Block, AnswerWithin);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
        return std::nullopt;
    const QVariant figure = reply.arguments().constFirst();
    bool isNumber = false;
    const qint64 units = figure.toLongLong(&isNumber);
    if (!isNumber || units < 0
        || (figure.metaType().id() != QMetaType::UInt && figure.metaType().id() != QMetaType::ULongLong))
        return std::nullopt;
    return units * call.millisecondsPerUnit;
}

QString DBusIdleSource::name() const
{
    return QString::fromLatin1(callOf(m_service).name);
}
