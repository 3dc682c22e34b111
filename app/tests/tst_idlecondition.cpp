// SPDX-License-Identifier: GPL-3.0-or-later
#include "surfacestandin.h"

#include <countdowncondition.h>
#include <countdownsurface.h>
#include <deadlinetext.h>
#include <manualtimesource.h>
#include <x11idlesource.h>
#include <xvfbserver.h>

#include <QSignalSpy>
#include <QTest>

#include <memory>

using Condition = CountdownCondition::Condition;

namespace {
const QDateTime Start(QDate(2026, 12, 10), QTime(22, 0));
}

// The idle condition on an X server of the test's own, with its screen saver extension: met once
// the server has had no input for the time given, kept from being met by real input (XTest, through
// xdotool) that comes before.
class tst_IdleCondition : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void metWhenIdle();

private:
    bool input(const QStringList &xdotoolArguments) const
    {
        return m_x11->run(QStringLiteral("xdotool"), xdotoolArguments);
    }

    std::unique_ptr<XvfbServer> m_x11;
};

void tst_IdleCondition::initTestCase()
{
    m_x11 = std::make_unique<XvfbServer>();
    QVERIFY2(m_x11->isRunning(), qPrintable(m_x11->error()));
}

void tst_IdleCondition::cleanupTestCase()
{
    m_x11.reset();
}

void tst_IdleCondition::metWhenIdle()
{
    ManualTimeSource time(Start);
    CountdownSurface surface;
    SurfaceStandIn window(surface);
    const QString display = m_x11->display();
    CountdownCondition condition(
        surface, [display] { return X11IdleSource::connect(display); }, &time);
    QSignalSpy changed(&condition, &CountdownCondition::changed);
    const QDateTime latest = Start.addSecs(3600);

    QVERIFY(input({"mousemove", "10", "10"}));
    QCOMPARE(condition.armWhen(Countdown::Action::Restart, latest, Condition{Condition::Kind::Idle, 0, {}, 4}),
             QString());
    QCOMPARE(surface.waitingFor(), QStringLiteral("or after 4 seconds idle"));
    // Input within the four seconds starts them again.
    QTest::qWait(1500);
    QVERIFY(input({"mousemove", "40", "40"}));
    QTest::qWait(2000);
    QVERIFY(!condition.isMet());

    QTRY_VERIFY_WITH_TIMEOUT(condition.isMet(), 8000);
    QCOMPARE(window.requests,
             (QStringList{QStringLiteral("arm restart %1").arg(DeadlineText::isoText(latest)),
                          QStringLiteral("arm restart %1").arg(DeadlineText::isoText(Start.addSecs(60)))}));
    QCOMPARE(surface.conditionNote(), QStringLiteral("Idle for 4 seconds: restarting in 1 minute"));
    // Coming back does not undo what was met: the user has the minute's warning to answer.
    QVERIFY(input({"mousemove", "80", "80"}));
    QTest::qWait(500);
    QCOMPARE(surface.deadline(), Start.addSecs(60));
    QCOMPARE(changed.count(), 2);
}

QTEST_GUILESS_MAIN(tst_IdleCondition)
#include "tst_idlecondition.moc"
