// SPDX-License-Identifier: GPL-3.0-or-later
#include <autostartentry.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using Action = AutostartEntry::Action;
using Schedule = AutostartEntry::Schedule;

// The daily schedule's autostart entry in a configuration folder of the test's own: valid for
// desktop-file-validate, started by GLib's own launcher (with a stand-in program that writes down
// its arguments), read back, and never touching another file of the autostart folder.
class tst_AutostartEntry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void whereItLives_data();
    void whereItLives();
    void writtenValidAndStarted_data();
    void writtenValidAndStarted();
    void touchesNoOtherFile();
    void linkAtItsNameIsReplaced();
    void whatIsNotAnEntry_data();
    void whatIsNotAnEntry();
    void writeRefused();

private:
    QString autostartFolder() const { return m_config->filePath(QStringLiteral("autostart")); }

    std::unique_ptr<QTemporaryDir> m_config;
};

namespace {
// Every file below folder with its contents, links as their targets.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        QByteArray contents;
        if (info.isSymLink()) {
            contents = "-> " + info.symLinkTarget().toUtf8();
        } else if (info.isFile()) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                contents = file.readAll();
        }
        files.insert(QDir(folder).relativeFilePath(path), contents);
    }
    return files;
}

bool writeFile(const QString &path, const QByteArray &contents)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}
} // namespace

void tst_AutostartEntry::init()
{
    m_config = std::make_unique<QTemporaryDir>();
    QVERIFY(m_config->isValid());
    qputenv("XDG_CONFIG_HOME", m_config->path().toUtf8());
}

void tst_AutostartEntry::whereItLives_data()
{
    QTest::addColumn<QString>("configHome"); // "scratch": the test's folder
    QTest::addColumn<bool>("dryRun");
    QTest::addColumn<QString>("expected"); // "scratch" and "home" stand for their folders

    QTest::newRow("XDG_CONFIG_HOME") << "scratch" << false << "scratch/autostart/org.vesperon.Vesperon-daily.desktop";
    QTest::newRow("XDG_CONFIG_HOME, dry run")
        << "scratch" << true << "scratch/autostart/org.vesperon.Vesperon-daily-dry-run.desktop";
    QTest::newRow("not set") << "" << false << "home/.config/autostart/org.vesperon.Vesperon-daily.desktop";
    QTest::newRow("relative, which does not count")
        << "config" << false << "home/.config/autostart/org.vesperon.Vesperon-daily.desktop";
}

void tst_AutostartEntry::whereItLives()
{
    QFETCH(QString, configHome);
    QFETCH(bool, dryRun);
    QFETCH(QString, expected);

    if (configHome == u"scratch")
        configHome = m_config->path();
    qputenv("XDG_CONFIG_HOME", configHome.toUtf8());
    expected.replace(QStringLiteral("scratch"), m_config->path()).replace(QStringLiteral("home"), QDir::homePath());
    const AutostartEntry entry = AutostartEntry::ofThisUser(dryRun);
    QCOMPARE(entry.filePath(), expected);
    QCOMPARE(entry.isDryRun(), dryRun);
}

void tst_AutostartEntry::writtenValidAndStarted_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("programName");
    QTest::addColumn<bool>("dryRun");
    QTest::addColumn<QString>("execLine"); // "PROGRAM" stands for the stand-in's folder

    QTest::newRow("shut down at 23:30") << Action::ShutDown << QTime(23, 30) << "vesperon" << false
                                        << "Exec=PROGRAM/vesperon --daily-shutdown 23:30";
    QTest::newRow("restart at 07:05, dry run") << Action::Restart << QTime(7, 5) << "vesperon" << true
                                               << "Exec=PROGRAM/vesperon --daily-restart 07:05 --dry-run";
    QTest::newRow("a blank in the path") << Action::ShutDown << QTime(0, 0) << "my vesperon" << false
                                         << "Exec=\"PROGRAM/my vesperon\" --daily-shutdown 00:00";
    QTest::newRow("quote, dollar, backslash, back quote")
        << Action::ShutDown << QTime(22, 15) << "v\"$x\\`y" << false
        << "Exec=\"PROGRAM/v\\\\\"\\\\$x\\\\\\\\\\\\`y\" --daily-shutdown 22:15";
    QTest::newRow("letters beyond ASCII") << Action::ShutDown << QTime(23, 59) << "vesperon-\u00e9t\u00e9" << false
                                          << "Exec=PROGRAM/vesperon-\u00e9t\u00e9 --daily-shutdown 23:59";
}

void tst_AutostartEntry::writtenValidAndStarted()
{
    QFETCH(Action, action);
    QFETCH(QTime, time);
    QFETCH(QString, programName);
    QFETCH(bool, dryRun);
    QFETCH(QString, execLine);

    // A stand-in for Vesperon that writes its arguments beside itself.
    QTemporaryDir programFolder;
    QVERIFY(programFolder.isValid());
    const QString program = programFolder.filePath(programName);
    const QString argumentsFile = programFolder.filePath(QStringLiteral("arguments"));
    QVERIFY(
        writeFile(program, QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\n").arg(argumentsFile).toUtf8()));
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    const AutostartEntry entry = AutostartEntry::ofThisUser(dryRun);
    AutostartEntry writer = entry;
    // With an evening skipped, which a desktop's own checks must take as well.
    QVERIFY(writer.write({action, time, QDate(2026, 12, 10)}, program));
    QFile file(entry.filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    QVERIFY2(lines.contains(execLine.replace(QStringLiteral("PROGRAM"), programFolder.path())),
             qPrintable(lines.join(u'\n')));
    const std::optional<Schedule> read = entry.read();
    QVERIFY(read);
    QCOMPARE(read->action, action);
    QCOMPARE(read->time, time);
    QCOMPARE(read->skippedThrough, QDate(2026, 12, 10));

    QProcess validate;
    validate.setProcessChannelMode(QProcess::MergedChannels);
    validate.start(QStringLiteral("desktop-file-validate"), {entry.filePath()});
    QVERIFY(validate.waitForFinished(10000));
    const QByteArray complaints = validate.readAll();
    QVERIFY2(validate.exitCode() == 0 && complaints.isEmpty(), complaints.constData());

    // Started as a desktop starts it, away from any session bus.
    QProcess launcher;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + programFolder.filePath(QStringLiteral("no-bus")));
    launcher.setProcessEnvironment(environment);
    launcher.setProcessChannelMode(QProcess::ForwardedChannels);
    launcher.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral("-c"),
                    QStringLiteral("import sys, gi; gi.require_version('Gio', '2.0'); from gi.repository import Gio; "
                                   "sys.exit(0 if Gio.DesktopAppInfo.new_from_filename(sys.argv[1]).launch([], None) "
                                   "else 1)"),
                    entry.filePath()});
    QVERIFY(launcher.waitForFinished(10000));
    QCOMPARE(launcher.exitCode(), 0);
    const auto startedWith = [&argumentsFile] {
        QFile arguments(argumentsFile);
        return arguments.open(QIODevice::ReadOnly)
            ? QString::fromUtf8(arguments.readAll()).split(u'\n', Qt::SkipEmptyParts)
            : QStringList();
    };
    QStringList expected{
        (action == Action::ShutDown ? QStringLiteral("--daily-shutdown") : QStringLiteral("--daily-restart")),
        time.toString(QStringLiteral("HH:mm"))};
    if (dryRun)
        expected << QStringLiteral("--dry-run");
    QTRY_COMPARE(startedWith(), expected);
}

void tst_AutostartEntry::touchesNoOtherFile()
{
    // Other programs' entries, a user's copy of Vesperon's own launcher and names close to the entry's.
    const QString folder = autostartFolder();
    for (const char *name : {"org.vesperon.Vesperon.desktop", "org.vesperon.Vesperon-daily.desktop~",
                             "org.vesperon.Vesperon-daily.desktop.bak", "xfce4-notifyd.desktop",
                             "nested/org.vesperon.Vesperon-daily.desktop", ".hidden.desktop"})
        QVERIFY(writeFile(folder + u'/' + QLatin1String(name), QByteArray("[Desktop Entry]\nName=") + name + '\n'));
    const QMap<QString, QByteArray> others = snapshot(folder);

    AutostartEntry real = AutostartEntry::ofThisUser(false);
    AutostartEntry rehearsal = AutostartEntry::ofThisUser(true);
    QVERIFY(real.write({Action::ShutDown, QTime(23, 30), {}}, QStringLiteral("/usr/bin/vesperon")));
    QVERIFY(rehearsal.write({Action::Restart, QTime(22, 0), {}}, QStringLiteral("/usr/bin/vesperon")));
    QVERIFY(real.write({Action::Restart, QTime(21, 0), {}}, QStringLiteral("/usr/bin/vesperon")));

    QMap<QString, QByteArray> expected = others;
    QFile realFile(real.filePath());
    QVERIFY(realFile.open(QIODevice::ReadOnly));
    expected.insert(QStringLiteral("org.vesperon.Vesperon-daily.desktop"), realFile.readAll());
    QFile rehearsalFile(rehearsal.filePath());
    QVERIFY(rehearsalFile.open(QIODevice::ReadOnly));
    expected.insert(QStringLiteral("org.vesperon.Vesperon-daily-dry-run.desktop"), rehearsalFile.readAll());
    QCOMPARE(snapshot(folder), expected);
    QCOMPARE(real.read()->time, QTime(21, 0));
    QCOMPARE(rehearsal.read()->action, Action::Restart);

    QVERIFY(real.remove());
    QVERIFY(!real.read());
    QVERIFY(rehearsal.read());
    QVERIFY(rehearsal.remove());
    QVERIFY(rehearsal.remove());
    QCOMPARE(snapshot(folder), others);
}

void tst_AutostartEntry::linkAtItsNameIsReplaced()
{
    const QString elsewhere = m_config->filePath(QStringLiteral("elsewhere.desktop"));
    QVERIFY(writeFile(elsewhere, "[Desktop Entry]\nName=Elsewhere\n"));
    AutostartEntry entry = AutostartEntry::ofThisUser(false);
    QVERIFY(QDir().mkpath(autostartFolder()));
    QVERIFY(QFile::link(elsewhere, entry.filePath()));
    QVERIFY(!entry.read());

    QVERIFY(entry.write({Action::ShutDown, QTime(23, 30), {}}, QStringLiteral("/usr/bin/vesperon")));
    QVERIFY(!QFileInfo(entry.filePath()).isSymLink());
    QVERIFY(entry.read());
    QFile target(elsewhere);
    QVERIFY(target.open(QIODevice::ReadOnly));
    QCOMPARE(target.readAll(), QByteArray("[Desktop Entry]\nName=Elsewhere\n"));

    QVERIFY(QFile::remove(entry.filePath()));
    QVERIFY(QFile::link(elsewhere, entry.filePath()));
    QVERIFY(entry.remove());
    QVERIFY(!QFileInfo(entry.filePath()).isSymLink());
    QVERIFY(QFile::exists(elsewhere));
}

void tst_AutostartEntry::whatIsNotAnEntry_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("no schedule") << QByteArray("[Desktop Entry]\nType=Application\nExec=vesperon\n");
    QTest::newRow("no group first") << QByteArray("X-Vesperon-Daily=shutdown 23:30\n[Desktop Entry]\n");
    QTest::newRow("unknown action") << QByteArray("[Desktop Entry]\nX-Vesperon-Daily=logoff 23:30\n");
    QTest::newRow("unreadable time") << QByteArray("[Desktop Entry]\nX-Vesperon-Daily=shutdown 25:30\n");
    QTest::newRow("more words") << QByteArray("[Desktop Entry]\nX-Vesperon-Daily=shutdown 23:30 -3\n");
}

void tst_AutostartEntry::whatIsNotAnEntry()
{
    QFETCH(QByteArray, contents);
    const AutostartEntry entry = AutostartEntry::ofThisUser(false);
    QVERIFY(!entry.read());
    QVERIFY(writeFile(entry.filePath(), contents));
    QVERIFY(!entry.read());
}

void tst_AutostartEntry::writeRefused()
{
    AutostartEntry entry = AutostartEntry::ofThisUser(false);
    QVERIFY(!entry.write({Action::ShutDown, QTime(), {}}, QStringLiteral("/usr/bin/vesperon")));
    QVERIFY(!entry.write({Action::ShutDown, QTime(23, 30), {}}, QString()));
    QVERIFY(!entry.write({Action::ShutDown, QTime(23, 30), {}}, QStringLiteral("/usr/bin/vesperon\nExec=-3")));
    QVERIFY(!entry.write({Action::ShutDown, QTime(23, 30), {}}, QStringLiteral("/opt/100%vesperon")));
    QVERIFY(!QFile::exists(entry.filePath()));

    // A file where the autostart folder should be.
    QVERIFY(writeFile(autostartFolder(), "not a folder"));
    QVERIFY(!entry.write({Action::ShutDown, QTime(23, 30), {}}, QStringLiteral("/usr/bin/vesperon")));
    QFile file(autostartFolder());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("not a folder"));
}

QTEST_GUILESS_MAIN(tst_AutostartEntry)
#include "tst_autostartentry.moc"
