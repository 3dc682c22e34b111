// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

// Real processes for the process conditions' tests: copies of sleep under names of the test's own
// (a short one, which the kernel keeps whole as the command name, and one longer than the 15
// characters it keeps), so that no other process of the machine has them, started and ended here.
class Sleepers final
{
public:
    Sleepers()
    {
        const QString tag = QString::number(QRandomGenerator::global()->generate() % 0x1000000, 16);
        shortName = QStringLiteral("vsp-") + tag;
        longName = QStringLiteral("vesperon-long-sleeper-") + tag;
        // Open to every user, so that a process of another user can run the copies too.
        QFile::setPermissions(m_folder.path(),
                              QFile::permissions(m_folder.path()) | QFile::ReadOther | QFile::ExeOther
                                  | QFile::ReadGroup | QFile::ExeGroup);
        for (const QString &name : {shortName, longName})
            QFile::copy(QStringLiteral("/usr/bin/sleep"), path(name));
    }
    ~Sleepers()
    {
        for (const auto &process : m_processes)
            end(*process);
    }
    Q_DISABLE_COPY_MOVE(Sleepers)

    bool isValid() const
    {
        return m_folder.isValid() && QFile::exists(path(shortName)) && QFile::exists(path(longName));
    }
    QString path(const QString &name) const { return m_folder.filePath(name); }

    // The copy name, sleeping for seconds; nullptr when it did not start.
    QProcess *start(const QString &name, const QString &seconds = QStringLiteral("60"))
    {
        return run(path(name), {seconds});
    }
    // A command through bash, for what QProcess cannot start directly.
    QProcess *bash(const QString &script, const QStringList &arguments = {})
    {
        return run(QStringLiteral("/usr/bin/bash"), QStringList{QStringLiteral("-c"), script} + arguments);
    }

    // A process that has ended and that its parent never collects: the short copy, started by a
    // shell that then becomes a sleep of an hour. Its id, or 0.
    qint64 startZombie()
    {
        QProcess *parent = bash(QStringLiteral("\"$0\" 0.5 & echo $!; exec /usr/bin/sleep 3600"), {path(shortName)});
        if (!parent || !parent->waitForReadyRead(5000))
            return 0;
        return parent->readLine().trimmed().toLongLong();
    }

    static void end(QProcess &process)
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.kill();
        process.waitForFinished(5000);
    }

    QString shortName;
    QString longName;

private:
    QProcess *run(const QString &program, const QStringList &arguments)
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(program, arguments);
        if (!process->waitForStarted(5000))
            return nullptr;
        m_processes.push_back(std::move(process));
        return m_processes.back().get();
    }

    QTemporaryDir m_folder;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};
