// SPDX-License-Identifier: GPL-3.0-or-later
#include "xvfbserver.h"

XvfbServer::XvfbServer(const QStringList &arguments)
{
    m_server.setStandardErrorFile(QProcess::nullDevice());
    // The display number comes on standard output, the server's messages stay out of the test's.
    m_server.start(QStringLiteral("Xvfb"),
                   QStringList{QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                               QStringLiteral("0"), QStringLiteral("640x480x24"), QStringLiteral("-nolisten"),
                               QStringLiteral("tcp"), QStringLiteral("-noreset")}
                       + arguments);
    if (!m_server.waitForStarted(5000)) {
        m_error = QStringLiteral("Xvfb did not start: ") + m_server.errorString();
        return;
    }
    while (!m_server.canReadLine() && m_server.waitForReadyRead(10000)) {
    }
    bool isNumber = false;
    const int number = m_server.readLine().trimmed().toInt(&isNumber);
    if (!isNumber) {
        m_error = QStringLiteral("Xvfb gave no display number");
        return;
    }
    m_display = u':' + QString::number(number);
}

XvfbServer::~XvfbServer()
{
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        if (!m_server.waitForFinished(5000)) {
            m_server.kill();
            m_server.waitForFinished(5000);
        }
    }
}

QProcessEnvironment XvfbServer::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &key : environment.keys()) {
        if (key.startsWith(QLatin1String("WAYLAND_")) || key.startsWith(QLatin1String("DBUS_")) || key == u"XAUTHORITY"
            || key == u"SESSION_MANAGER" || key == u"XDG_SESSION_TYPE")
            environment.remove(key);
    }
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    return environment;
}

bool XvfbServer::run(const QString &program, const QStringList &arguments) const
{
    if (!isRunning())
        return false;
    QProcess process;
    process.setProcessEnvironment(environment());
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}
