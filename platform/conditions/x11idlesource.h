// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "idlesource.h"

#include <cstdint>

struct xcb_connection_t;

// The idle time of an X server, from its screen saver extension: the time since the last input
// of any of its keyboards and pointers (real ones, and those of XTest), also reset when a program
// resets the screen saver, as video players do while they play.
class X11IdleSource final : public IdleSource
{
public:
    // A connection to display (":0"; empty: $DISPLAY); null without a server there or when the
    // server has no screen saver extension.
    static std::unique_ptr<X11IdleSource> connect(const QString &display);
    ~X11IdleSource() override;
    Q_DISABLE_COPY_MOVE(X11IdleSource)

    std::optional<qint64> idleMilliseconds() override;
    QString name() const override;

private:
    X11IdleSource(xcb_connection_t *connection, std::uint32_t root);

    xcb_connection_t *m_connection;
    std::uint32_t m_root;
};
