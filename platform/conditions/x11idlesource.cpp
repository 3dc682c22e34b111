// SPDX-License-Identifier: GPL-3.0-or-later
#include "x11idlesource.h"

#include <xcb/screensaver.h>
#include <xcb/xcb.h>

#include <cstdlib>

std::unique_ptr<X11IdleSource> X11IdleSource::connect(const QString &display)
{
    const QByteArray name = display.toLocal8Bit();
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(name.isEmpty() ? nullptr : name.constData(), &screenNumber);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(connection, &xcb_screensaver_id);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (!extension || !extension->present || screens.rem == 0) {
        xcb_disconnect(connection);
        return nullptr;
    }
    return std::unique_ptr<X11IdleSource>(new X11IdleSource(connection, screens.data->root));
}

X11IdleSource::X11IdleSource(xcb_connection_t *connection, std::uint32_t root)
    : m_connection(connection)
    , m_root(root)
{
}

X11IdleSource::~X11IdleSource()
{
    xcb_disconnect(m_connection);
}

std::optional<qint64> X11IdleSource::idleMilliseconds()
{
    if (xcb_connection_has_error(m_connection))
        return std::nullopt;
    xcb_screensaver_query_info_reply_t *reply =
        xcb_screensaver_query_info_reply(m_connection, xcb_screensaver_query_info(m_connection, m_root), nullptr);
    if (!reply)
        return std::nullopt;
    const qint64 idle = reply->ms_since_user_input;
    std::free(reply);
    return idle;
}

QString X11IdleSource::name() const
{
    return QStringLiteral("the X server");
}
