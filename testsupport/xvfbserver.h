// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// An X server of the test's own (Xvfb), on a display number that it picks free, for the life of the
// object; the programs a test runs on it get an environment that leads to it and to nothing of the
// machine's session.
class XvfbServer final
{
public:
    // arguments go to Xvfb besides the display's own ("-extension MIT-SCREEN-SAVER" leaves the
    // screen saver extension out).
    explicit XvfbServer(const QStringList &arguments = {});
    ~XvfbServer();
    Q_DISABLE_COPY_MOVE(XvfbServer)

    // False when Xvfb could not be started; the reason is in error().
    bool isRunning() const { return !m_display.isEmpty(); }
    QString error() const { return m_error; }
    // ":N"
    QString display() const { return m_display; }

    // This process's environment with DISPLAY leading to this server, and without what leads to
    // the machine's display, Wayland compositor or session.
    QProcessEnvironment environment() const;
    // Runs program on this display and waits for its end; false unless it ended with 0.
    bool run(const QString &program, const QStringList &arguments) const;

private:
    QProcess m_server;
    QString m_display;
    QString m_error;
};
