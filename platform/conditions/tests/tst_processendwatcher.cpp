// SPDX-License-Identifier: GPL-3.0-or-later
#include "sleepers.h"

#include <processendwatcher.h>
#include <processtable.h>

#include <QSignalSpy>
#include <QTest>

#include <csignal>

using Method = ProcessEndWatcher::Method;
using Start = ProcessEndWatcher::Start;

// The end of real processes that the test starts and ends, told through the kernel's pidfd and
// through /proc polling: by process id, and by program name with several processes of one name.
class tst_ProcessEndWatcher : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void processEndsOnce_data();
    void processEndsOnce();
    void uncollectedProcessHasEnded_data();
    void uncollectedProcessHasEnded();
    void nothingToWatch_data();
    void nothingToWatch();
    void programEndsWhenEveryProcessHasEnded_data();
    void programEndsWhenEveryProcessHasEnded();
    void programStartedAgainKeepsTheWatch_data();
    void programStartedAgainKeepsTheWatch();
    void aNewWatchEndsTheOldOne();

private:
    static void addMethods();
    std::unique_ptr<Sleepers> m_sleepers;
};

// Programs of names of their own for each test, ended after it.
void tst_ProcessEndWatcher::init()
{
    m_sleepers = std::make_unique<Sleepers>();
    QVERIFY(m_sleepers->isValid());
}

void tst_ProcessEndWatcher::cleanup()
{
    m_sleepers.reset();
}

void tst_ProcessEndWatcher::addMethods()
{
    QTest::addColumn<Method>("method");
    QTest::newRow("pidfd") << Method::Best;
    QTest::newRow("polling") << Method::ProcPolling;
}

void tst_ProcessEndWatcher::processEndsOnce_data()
{
    QTest::addColumn<Method>("method");
    QTest::addColumn<QString>("how");

    for (const auto &[method, methodName] : {std::pair{Method::Best, "pidfd"}, {Method::ProcPolling, "polling"}}) {
        for (const char *how : {"terminated", "killed", "exits by itself"})
            QTest::addRow("%s, %s", methodName, how) << method << QString::fromLatin1(how);
    }
}

void tst_ProcessEndWatcher::processEndsOnce()
{
    QFETCH(Method, method);
    QFETCH(QString, how);

    const bool byItself = how == u"exits by itself";
    QProcess *process = m_sleepers->start(m_sleepers->shortName, byItself ? QStringLiteral("1") : QStringLiteral("60"));
    QVERIFY(process);
    ProcessEndWatcher watcher(method);
    QSignalSpy ended(&watcher, &ProcessEndWatcher::ended);
    QCOMPARE(watcher.watchProcess(process->processId()), Start::Watching);
    QVERIFY(watcher.isWatching());
    QCOMPARE(watcher.pid(), process->processId());
    QCOMPARE(watcher.watchedPids(), QList<qint64>{process->processId()});
    QCOMPARE(ended.size(), 0);

    if (how == u"terminated")
        process->terminate();
    else if (how == u"killed")
        process->kill();
    QVERIFY(process->waitForFinished(5000));
    QTRY_COMPARE(ended.size(), 1);
    QVERIFY(!watcher.isWatching());
    QCOMPARE(watcher.watchedPids(), QList<qint64>());
    QCOMPARE(watcher.pid(), qint64(0));
}

void tst_ProcessEndWatcher::uncollectedProcessHasEnded_data()
{
    addMethods();
}

void tst_ProcessEndWatcher::uncollectedProcessHasEnded()
{
    QFETCH(Method, method);
    // Watched while it still sleeps (for half a second), never collected by its parent.
    const qint64 zombie = m_sleepers->startZombie();
    QVERIFY(zombie > 0);
    ProcessEndWatcher watcher(method);
    QSignalSpy ended(&watcher, &ProcessEndWatcher::ended);
    if (watcher.watchProcess(zombie) == Start::NoSuchProcess)
        QSKIP("the machine was too slow to watch the process before it ended");
    QTRY_COMPARE(ended.size(), 1);
    QVERIFY(QFile::exists(QStringLiteral("/proc/%1").arg(zombie)));

    // Once ended and uncollected, there is nothing to watch.
    QCOMPARE(watcher.watchProcess(zombie), Start::NoSuchProcess);
    QVERIFY(!watcher.isWatching());
}

void tst_ProcessEndWatcher::nothingToWatch_data()
{
    QTest::addColumn<Method>("method");
    QTest::addColumn<QString>("what"); // a row's name tells which

    for (const auto &[method, methodName] : {std::pair{Method::Best, "pidfd"}, {Method::ProcPolling, "polling"}}) {
        for (const char *what : {"a process that has ended", "an uncollected process", "pid 0", "a negative pid",
                                 "a pid beyond pid_max", "a program that does not run", "no name"})
            QTest::addRow("%s, %s", methodName, what) << method << QString::fromLatin1(what);
    }
}

void tst_ProcessEndWatcher::nothingToWatch()
{
    QFETCH(Method, method);
    QFETCH(QString, what);

    ProcessEndWatcher watcher(method);
    QSignalSpy ended(&watcher, &ProcessEndWatcher::ended);
    Start start = Start::Watching;
    if (what == u"a process that has ended") {
        QProcess *process = m_sleepers->start(m_sleepers->shortName);
        QVERIFY(process);
        const qint64 pid = process->processId();
        Sleepers::end(*process);
        if (::kill(pid_t(pid), 0) == 0)
            QSKIP("another process took the id at once");
        start = watcher.watchProcess(pid);
    } else if (what == u"an uncollected process") {
        const qint64 zombie = m_sleepers->startZombie();
        QVERIFY(zombie > 0);
        QTRY_VERIFY(!ProcessTable::isRunning(zombie));
        start = watcher.watchProcess(zombie);
    } else if (what == u"pid 0") {
        start = watcher.watchProcess(0);
    } else if (what == u"a negative pid") {
        start = watcher.watchProcess(-1);
    } else if (what == u"a pid beyond pid_max") {
        QFile pidMax(QStringLiteral("/proc/sys/kernel/pid_max"));
        QVERIFY(pidMax.open(QIODevice::ReadOnly));
        start = watcher.watchProcess(pidMax.readAll().trimmed().toLongLong() + 1);
    } else if (what == u"a program that does not run") {
        start = watcher.watchProgram(m_sleepers->longName);
    } else {
        start = watcher.watchProgram(QString());
    }
    QCOMPARE(start, Start::NoSuchProcess);
    QVERIFY(!watcher.isWatching());
    QCOMPARE(watcher.watchedPids(), QList<qint64>());
    QCoreApplication::processEvents();
    QCOMPARE(ended.size(), 0);
}

void tst_ProcessEndWatcher::programEndsWhenEveryProcessHasEnded_data()
{
    addMethods();
}

void tst_ProcessEndWatcher::programEndsWhenEveryProcessHasEnded()
{
    QFETCH(Method, method);
    const QString name = m_sleepers->longName;
    QList<QProcess *> processes;
    for (int i = 0; i < 3; ++i) {
        processes << m_sleepers->start(name);
        QVERIFY(processes.constLast());
    }
    QProcess *otherProgram = m_sleepers->start(m_sleepers->shortName);
    QVERIFY(otherProgram);

    ProcessEndWatcher watcher(method);
    QSignalSpy ended(&watcher, &ProcessEndWatcher::ended);
    QCOMPARE(watcher.watchProgram(name), Start::Watching);
    QCOMPARE(watcher.programName(), name);
    QList<qint64> watched = watcher.watchedPids();
    std::sort(watched.begin(), watched.end());
    QList<qint64> started;
    for (QProcess *process : std::as_const(processes))
        started << process->processId();
    std::sort(started.begin(), started.end());
    QCOMPARE(watched, started);

    processes.at(1)->kill();
    processes.at(0)->terminate();
    QTRY_COMPARE(watcher.watchedPids(), QList<qint64>{processes.at(2)->processId()});
    QCOMPARE(ended.size(), 0);
    QVERIFY(watcher.isWatching());

    processes.at(2)->terminate();
    QTRY_COMPARE(ended.size(), 1);
    QVERIFY(!watcher.isWatching());
    QCOMPARE(otherProgram->state(), QProcess::Running);
}

void tst_ProcessEndWatcher::programStartedAgainKeepsTheWatch_data()
{
    addMethods();
}

void tst_ProcessEndWatcher::programStartedAgainKeepsTheWatch()
{
    QFETCH(Method, method);
    const QString name = m_sleepers->shortName;
    QProcess *first = m_sleepers->start(name);
    QVERIFY(first);
    ProcessEndWatcher watcher(method);
    QSignalSpy ended(&watcher, &ProcessEndWatcher::ended);
    QCOMPARE(watcher.watchProgram(name), Start::Watching);

    // As a script that runs the program again does.
    first->kill();
    QVERIFY(first->waitForFinished(5000));
    QProcess *second = m_sleepers->start(name);
    QVERIFY(second);
    QTRY_COMPARE(watcher.watchedPids(), QList<qint64>{second->processId()});
    QCOMPARE(ended.size(), 0);

    second->kill();
    QTRY_COMPARE(ended.size(), 1);
}

void tst_ProcessEndWatcher::aNewWatchEndsTheOldOne()
{
    QProcess *first = m_sleepers->start(m_sleepers->shortName);
    QProcess *second = m_sleepers->start(m_sleepers->longName);
    QVERIFY(first && second);
    ProcessEndWatcher watcher;
    QSignalSpy ended(&watcher, &ProcessEndWatcher::ended);
    QCOMPARE(watcher.watchProcess(first->processId()), Start::Watching);
    QCOMPARE(watcher.watchProgram(m_sleepers->longName), Start::Watching);
    QCOMPARE(watcher.pid(), qint64(0));
    QCOMPARE(watcher.watchedPids(), QList<qint64>{second->processId()});

    first->kill();
    QVERIFY(first->waitForFinished(5000));
    QCoreApplication::processEvents();
    QCOMPARE(ended.size(), 0);
    second->kill();
    QTRY_COMPARE(ended.size(), 1);

    QCOMPARE(watcher.watchProcess(m_sleepers->start(m_sleepers->shortName)->processId()), Start::Watching);
    watcher.stop();
    QVERIFY(!watcher.isWatching());
}

QTEST_GUILESS_MAIN(tst_ProcessEndWatcher)
#include "tst_processendwatcher.moc"
