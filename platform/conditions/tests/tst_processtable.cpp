// SPDX-License-Identifier: GPL-3.0-or-later
#include "sleepers.h"

#include <processtable.h>

#include <QTest>

#include <algorithm>
#include <unistd.h>

// The process table read from /proc, with real processes of the test's own: each way a process is
// named, another user's process left out, and a process that has ended but was never collected.
class tst_ProcessTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void namedAndListed_data();
    void namedAndListed();
    void endedProcessesDoNotRun();
    void otherUsersProcessesAreLeftOut();

private:
    std::unique_ptr<Sleepers> m_sleepers;
};

namespace {
QString listedName(qint64 pid)
{
    const QList<ProcessTable::Process> processes = ProcessTable::ofThisUser();
    const auto found = std::find_if(processes.cbegin(), processes.cend(),
                                    [pid](const ProcessTable::Process &process) { return process.pid == pid; });
    return found == processes.cend() ? QStringLiteral("(not listed)") : found->name;
}
} // namespace

// Programs of names of their own for each test, ended after it.
void tst_ProcessTable::init()
{
    m_sleepers = std::make_unique<Sleepers>();
    QVERIFY(m_sleepers->isValid());
}

void tst_ProcessTable::cleanup()
{
    m_sleepers.reset();
}

void tst_ProcessTable::namedAndListed_data()
{
    // "short" and "long" stand for the test's two copies of sleep, "long, cut" for the long name cut
    // to the 15 characters that the kernel keeps.
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("firstArgument"); // argv[0] when not the program's path
    QTest::addColumn<QStringList>("names");     // each of which finds it
    QTest::addColumn<QString>("listedAs");

    QTest::newRow("a short name, kept whole as the command name")
        << "short" << QString() << QStringList{"short"} << "short";
    QTest::newRow("a long name, cut short as the command name")
        << "long" << QString() << QStringList{"long", "long, cut"} << "long";
    QTest::newRow("started under another name")
        << "short"
        << "vsp-under-another-name" << QStringList{"vsp-under-another-name", "short"} << "short";
}

void tst_ProcessTable::namedAndListed()
{
    QFETCH(QString, program);
    QFETCH(QString, firstArgument);
    QFETCH(QStringList, names);
    QFETCH(QString, listedAs);
    const auto name = [this](const QString &stand) {
        return stand == u"short"    ? m_sleepers->shortName
            : stand == u"long"      ? m_sleepers->longName
            : stand == u"long, cut" ? m_sleepers->longName.left(15)
                                    : stand;
    };
    program = name(program);
    listedAs = name(listedAs);
    std::transform(names.begin(), names.end(), names.begin(), name);

    QProcess *process = firstArgument.isEmpty()
        ? m_sleepers->start(program)
        : m_sleepers->bash(QStringLiteral("exec -a \"$0\" \"$1\" 60"), {firstArgument, m_sleepers->path(program)});
    QVERIFY(process);
    const qint64 pid = process->processId();
    // bash takes a moment to become the program.
    QTRY_COMPARE(ProcessTable::named(names.constFirst()), QList<qint64>{pid});
    QVERIFY(ProcessTable::isRunning(pid));
    QVERIFY(ProcessTable::startOf(pid) > 0);
    for (const QString &each : std::as_const(names))
        QVERIFY2(ProcessTable::named(each) == QList<qint64>{pid}, qPrintable(each));
    QCOMPARE(ProcessTable::named(program.left(3)), QList<qint64>());
    QCOMPARE(ProcessTable::named(QString()), QList<qint64>());
    QCOMPARE(listedName(pid), listedAs);

    Sleepers::end(*process);
    QVERIFY(!ProcessTable::isRunning(pid));
    QCOMPARE(ProcessTable::startOf(pid), qint64(-1));
    QCOMPARE(ProcessTable::named(names.constFirst()), QList<qint64>());
}

void tst_ProcessTable::endedProcessesDoNotRun()
{
    const qint64 zombie = m_sleepers->startZombie();
    QVERIFY(zombie > 0);
    QTRY_VERIFY(!ProcessTable::isRunning(zombie));
    QVERIFY(QFile::exists(QStringLiteral("/proc/%1").arg(zombie))); // still in the table, uncollected
    QCOMPARE(ProcessTable::startOf(zombie), qint64(-1));
    QVERIFY(!ProcessTable::named(m_sleepers->shortName).contains(zombie));
    QCOMPARE(listedName(zombie), QStringLiteral("(not listed)"));

    for (const qint64 pid : {qint64(0), qint64(-1), qint64(1) << 40})
        QVERIFY(!ProcessTable::isRunning(pid));
}

void tst_ProcessTable::otherUsersProcessesAreLeftOut()
{
    if (::getuid() != 0)
        QSKIP("starting a process as another user needs root");
    const QString name = m_sleepers->shortName;
    QProcess *other = m_sleepers->bash(
        QStringLiteral("exec setpriv --reuid=65534 --regid=65534 --clear-groups \"$0\" 60"), {m_sleepers->path(name)});
    QVERIFY(other);
    const qint64 pid = other->processId();
    QTRY_COMPARE(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)), m_sleepers->path(name));
    QVERIFY(ProcessTable::isRunning(pid));
    QCOMPARE(ProcessTable::named(name), QList<qint64>());
    QCOMPARE(listedName(pid), QStringLiteral("(not listed)"));
}

QTEST_GUILESS_MAIN(tst_ProcessTable)
#include "tst_processtable.moc"
