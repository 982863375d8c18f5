// The goal statistics and the reminder of the Demographics tab, against the
// scripted broker server.
#include "fAccess.h"
#include "fClinicSettings.h"
#include "fComplications.h"
#include "fDemGoals.h"
#include "fDosing.h"
#include "fHeader.h"
#include "fMain.h"
#include "fNewEntry.h"
#include "fOutsideLab.h"
#include "fQWControls.h"
#include "fRecordLoad.h"
#include "mRecordDates.h"
#include "uBroker.h"
#include "uBrokerTestClient.h"
#include "uCallList.h"
#include "uClock.h"
#include "uControlAccess.h"
#include "uFormats.h"
#include "uMessageBoxScript.h"
#include "uRoutines.h"
#include "uScriptedServer.h"
#include "uScriptedSession.h"
#include "uTestRegistry.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The expected results hang on this day: 03/13/2024 and 03/14/2024 count as due in onLoad and
// 03/15/2024 does not, and setAndExitNow expects 03/15/2024 as the day after it. Moving it means
// moving those written-out dates too.
const QDate kToday(2024, 3, 14);

// The scripted session on the goal tests' day; speech and screen-reader probes put back.
class TGoalsEnvironment : public TScriptedSession {
public:
    // Tests that need both declare the environment before the window. Locals are destroyed in
    // reverse order, so the scripted server is still there while the window goes down.
    TGoalsEnvironment() : TScriptedSession(QDateTime(kToday, QTime(10, 0))) {}
    ~TGoalsEnvironment() {
        // The speech handler of switchToggles writes into a list local to that test. Dropping it
        // here, which also happens when a failed check returns early, keeps a later test from
        // calling into a list that is gone.
        SetScreenReaderProbe(nullptr);
        SetSpeechHandler(nullptr);
    }
};

// The main window without start-up, its goal steps reachable.
class TGoalsMain : public TfrmVoviradudiror {
public:
    TGoalsMain() : TfrmVoviradudiror(TStartup::Skip) {
        // The id comes back as the first parameter, "100", of the requests the tests expect, and
        // the record built in LoadRecordWithReminder carries the same id.
        State().PatientId = QStringLiteral("100");
        State().PatientName = QStringLiteral("DOE,JANE");
        // Set by hand because start-up is skipped. The text of a due reminder begins with this
        // heading, and onLoad and dueShownOnce compare the whole message.
        ReminderHeading = QStringLiteral("Anticoagulation Reminder message for DOE,JANE");
    }
    using TfrmVoviradudiror::LoadPercentInGoal;
    using TfrmVoviradudiror::LoadRecordSecondHalf;
    using TfrmVoviradudiror::ShowRateAndGoalColour;
};

// Builds the complete request as the client should send it: the parameters are encoded one by one
// and appended in the order given. Comparing it with env.Messages() therefore checks the name, the
// number of parameters and their order, not just the values.
QByteArray Call(const char* name, std::initializer_list<QByteArray> literals) {
    QByteArray params;
    for (const QByteArray& l : literals)
        params += testmsg::Literal(l);
    return testmsg::Rpc(name, params);
}

// Replaces the list instead of adding to it, so a second call in the same test leaves one goal in
// the box. An empty goal leaves the box without items. The callers ask for the colouring
// themselves afterwards.
void SetGoal(TGoalsMain& w, const QString& goal) {
    w.Header().GoalBox()->ClearItems();
    if (!goal.isEmpty()) {
        w.Header().GoalBox()->AddItem(goal);
        w.Header().GoalBox()->SetItemIndex(0);
    }
}

// The record load of an enrolled patient whose record carries this reminder
// (piece 18 of line 4, the text on line 5).
bool LoadRecordWithReminder(TGoalsEnvironment& env, TGoalsMain& w, const QString& date,
                            const QStringList& lines) {
    // The list starts as 21 empty strings, so pieces that are not set below reach the client
    // empty. Indexes count from 0 and pieces from 1: record[17] is piece 18, the reminder date.
    QStringList record(21);
    record[0] = QStringLiteral("100");
    record[1] = QStringLiteral("2.0-3.0");
    record[17] = date;
    record[18] = QStringLiteral("0");
    const QByteArray reply = "^\r\n^\r\n^\r\n" + record.join(QLatin1Char('^')).toLatin1() + "\r\n^" +
                             lines.join(QLatin1Char('^')).toLatin1() + "\r\n0\r\n";
    env.Server.SetReply(rpc::AcData, TScriptedReply::Text(reply));
    w.LoadRecordSecondHalf();
    // False means that the load ended the program. Callers wrap the call in QVERIFY so that they
    // stop there instead of checking a window whose load did not go through.
    return !w.ProgramEnded();
}

QColor PanelColour(const TGoalsMain& w) {
    return Ctl<QFrame>(w, "pnlINR")->palette().color(QPalette::Window);
}
} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot it is named after. Each test and each row builds its own window, so figures and colours do
// not carry over.
class TestGoalStats : public QObject {
    Q_OBJECT
private slots:
    // The answer is percentage^count, and both pieces are shown as received: "66.7^3" gives
    // "66.7%" and "of 3 INR values:". An empty answer leaves both pieces empty, hence the bare "%"
    // and the two blanks in "of  INR values:".
    void percentInGoal_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("denominator");
        QTest::newRow("figures") << QByteArray("72^25\r\n") << "72%"
                                 << "of 25 INR values:";
        QTest::newRow("decimal percentage") << QByteArray("66.7^3\r\n") << "66.7%"
                                            << "of 3 INR values:";
        QTest::newRow("none computed") << QByteArray("0^0\r\n") << "0%"
                                       << "of 0 INR values:";
        QTest::newRow("empty answer") << QByteArray() << "%"
                                      << "of  INR values:";
    }
    void percentInGoal() {
        QFETCH(QByteArray, answer);
        QFETCH(QString, value);
        QFETCH(QString, denominator);
        TGoalsEnvironment env;
        env.Server.SetReply(rpc::PcGoal, TScriptedReply::Text(answer));
        TGoalsMain w;
        w.LoadPercentInGoal();
        TDemGoals& g = *w.DemGoals;
        QCOMPARE(g.gbxPC->title(), QStringLiteral("Percent in Goal (stable):"));
        QCOMPARE(g.lblPCgoal->text(), value);
        QCOMPARE(g.lbldenom->text(), denominator);
        // The whole list is compared, so a second request would fail the test as well. The second
        // parameter "1" asks for the stable figures; switchToggles shows that it is empty for all
        // values.
        QCOMPARE(env.Messages(), QList<QByteArray>{Call(rpc::PcGoal, {"100", "1"})});
    }

    // Stable, all, stable again: the caption and the second parameter follow, and a
    // screen reader hears the caption, the denominator and the figure.
    void switchToggles() {
        TGoalsEnvironment env;
        // Replies are handed out in the order they are queued: one for the load and one for each
        // click. The middle one has different figures, so a click that did not refresh the labels
        // would show.
        env.Server.Enqueue(TScriptedReply::Text("72^25\r\n"));
        env.Server.Enqueue(TScriptedReply::Text("60^40\r\n"));
        env.Server.Enqueue(TScriptedReply::Text("72^25\r\n"));
        QStringList spoken;
        SetScreenReaderProbe([] { return true; });
        SetSpeechHandler([&](const QString& t) { spoken << t; });
        TGoalsMain w;
        w.LoadPercentInGoal();
        TDemGoals& g = *w.DemGoals;
        g.btnSwitch->click();
        QCOMPARE(g.gbxPC->title(), QStringLiteral("Percent in Goal (ALL):"));
        QCOMPARE(g.lblPCgoal->text(), QStringLiteral("60%"));
        QCOMPARE(g.lbldenom->text(), QStringLiteral("of 40 INR values:"));
        // After the load and one click the list holds just three entries, so the first load spoke
        // nothing and only the switch announces. The order counts: caption, denominator, then the
        // figure.
        QCOMPARE(spoken, (QStringList{"Percent in Goal (ALL):", "of 40 INR values:", "60%"}));
        g.btnSwitch->click();
        QCOMPARE(g.gbxPC->title(), QStringLiteral("Percent in Goal (stable):"));
        QCOMPARE(g.lblPCgoal->text(), QStringLiteral("72%"));
        QCOMPARE(g.lbldenom->text(), QStringLiteral("of 25 INR values:"));
        QCOMPARE(env.Messages(),
                 (QList<QByteArray>{Call(rpc::PcGoal, {"100", "1"}), Call(rpc::PcGoal, {"100", ""}),
                                    Call(rpc::PcGoal, {"100", "1"})}));
    }

    // A server error of the switch is shown and leaves the figures as they were.
    void switchServerError() {
        TGoalsEnvironment env;
        env.Server.Enqueue(TScriptedReply::Text("72^25\r\n"));
        env.Server.Enqueue(TScriptedReply::Error("PCGOAL failed"));
        TGoalsMain w;
        w.LoadPercentInGoal();
        TMessageBoxScript boxes;
        // The box has to be scripted before the click, because it comes up while the click is
        // being handled and takes its answer from the script.
        boxes.Expect(QStringLiteral("Tessaline"), mb::IDOK, QStringLiteral("PCGOAL failed"));
        w.DemGoals->btnSwitch->click();
        VERIFY_BOXES(boxes);
        QCOMPARE(w.DemGoals->lblPCgoal->text(), QStringLiteral("72%"));
        QCOMPARE(w.DemGoals->lbldenom->text(), QStringLiteral("of 25 INR values:"));
    }

    // Without a percentage the rate reads "None" and the denominator is empty, even when a count
    // was sent, as in "^0". This differs from the percent in goal, which shows a bare "%" for an
    // empty answer.
    void showRate_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("denominator");
        QTest::newRow("figures") << QByteArray("90^12\r\n") << "90%"
                                 << "of 12 visits:";
        QTest::newRow("no percentage") << QByteArray("^0\r\n") << "None"
                                       << "";
        QTest::newRow("empty answer") << QByteArray() << "None"
                                      << "";
    }
    void showRate() {
        QFETCH(QByteArray, answer);
        QFETCH(QString, value);
        QFETCH(QString, denominator);
        TGoalsEnvironment env;
        env.Server.SetReply(rpc::ShowRate, TScriptedReply::Text(answer));
        TGoalsMain w;
        w.ShowRateAndGoalColour(); // the goal box is empty: no colouring
        QCOMPARE(w.DemGoals->gbxShow->title(), QStringLiteral("Show Rate"));
        QCOMPARE(w.DemGoals->lblRSR->text(), value);
        QCOMPARE(w.DemGoals->lblPctOfVisits->text(), denominator);
        QCOMPARE(env.Messages(), QList<QByteArray>{Call(rpc::ShowRate, {"100"})});
    }

    // Both bounds belong to the goal: 2.0 and 3.0 are green against 2.0-3.0, while 1.9 and 3.1 are
    // red. Values with a leading ">" or "<" must be coloured too. Without an INR, or with a goal
    // that is not a range, the panel keeps its colour.
    void colour_data() {
        QTest::addColumn<QString>("inr");
        QTest::addColumn<QString>("goal");
        QTest::addColumn<QString>("expected"); // "green", "red" or "" for the designed colours
        QTest::newRow("upper bound") << "3.0"
                                     << "2.0-3.0"
                                     << "green";
        QTest::newRow("lower bound") << "2.0"
                                     << "2.0-3.0"
                                     << "green";
        QTest::newRow("inside") << "2.5"
                                << "2.0-3.0"
                                << "green";
        QTest::newRow("above") << "3.1"
                               << "2.0-3.0"
                               << "red";
        QTest::newRow("below") << "1.9"
                               << "2.0-3.0"
                               << "red";
        QTest::newRow("beyond reporting limit") << ">10.0"
                                                << "2.0-3.0"
                                                << "red";
        QTest::newRow("below reporting limit") << "<0.8"
                                               << "2.5-3.5"
                                               << "red";
        QTest::newRow("empty goal") << "5.0"
                                    << ""
                                    << "";
        QTest::newRow("goal Other") << "5.0"
                                    << "Other"
                                    << "";
        QTest::newRow("no INR") << ""
                                << "2.0-3.0"
                                << "";
    }
    void colour() {
        QFETCH(QString, inr);
        QFETCH(QString, goal);
        QFETCH(QString, expected);
        TGoalsMain w;
        // Read before anything is painted, so the rows that expect no colouring compare with the
        // form's own colour and hold when the design changes.
        const QColor designed = PanelColour(w);
        w.Header().SetInrValue(inr);
        SetGoal(w, goal);
        w.DemGoals->ColourLastInr();
        const QColor text = expected == "red" ? Qt::white : Qt::black;
        if (expected == "green")
            QCOMPARE(PanelColour(w), QColor(192, 220, 192));
        else if (expected == "red")
            QCOMPARE(PanelColour(w), QColor(255, 0, 0));
        else
            QCOMPARE(PanelColour(w), designed);
        // The labels must stay readable on the painted panel, white on red and black on green.
        // Rows with no colouring skip this check, because the black chosen above for them is no
        // expectation.
        if (!expected.isEmpty()) {
            for (QLabel* l :
                 {Ctl<QLabel>(w, "lblINRval"), Ctl<QLabel>(w, "lblINRdt"), Ctl<QLabel>(w, "lblLastINR")})
                QCOMPARE(l->palette().color(QPalette::WindowText), text);
        }
    }

    // A new goal repaints: red against 2.0-3.0, green against 3.0-4.0.
    void newGoalRepaints() {
        TGoalsMain w;
        w.Header().SetInrValue("3.5");
        SetGoal(w, "2.0-3.0");
        w.DemGoals->ColourLastInr();
        QCOMPARE(PanelColour(w), QColor(255, 0, 0));
        SetGoal(w, "3.0-4.0");
        w.DemGoals->ColourLastInr();
        QCOMPARE(PanelColour(w), QColor(192, 220, 192));
        // The first colouring turned the labels white. Going to green has to set them back to
        // black, or white text would stay on the light panel.
        QCOMPARE(Ctl<QLabel>(w, "lblINRval")->palette().color(QPalette::WindowText), QColor(Qt::black));
    }

    // The start-up step colours only when the goal box has a text.
    void startupColoursOnlyWithGoal() {
        TGoalsEnvironment env;
        TGoalsMain w;
        const QColor designed = PanelColour(w);
        // This value would turn the panel red against 2.0-3.0, so an unchanged panel shows that
        // the step left the colouring out and not that the value was harmless.
        w.Header().SetInrValue(">10.0");
        w.ShowRateAndGoalColour();
        QCOMPARE(PanelColour(w), designed);
        SetGoal(w, "2.0-3.0");
        w.Header().SetInrValue("2.4");
        w.ShowRateAndGoalColour();
        QCOMPARE(PanelColour(w), QColor(192, 220, 192));
    }
};

// These tests follow ReminderState: 0 is no reminder, 1 is one on file and 2 is one that is due.
// The load chooses among the three by the date, showing a due reminder turns 2 into 1, and
// accepting a new one sets 1.
class TestReminder : public QObject {
    Q_OBJECT
private slots:
    // A reminder is due from its own day on, so yesterday and today both give 2 and tomorrow gives
    // 1. The caption depends on the date alone: the "none" row loads the same text lines and still
    // reads "Set &Reminder".
    void onLoad_data() {
        QTest::addColumn<QString>("date");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("caption");
        QTest::newRow("yesterday: due") << "03/13/2024" << 2 << "View &Reminder";
        QTest::newRow("today: due") << "03/14/2024" << 2 << "View &Reminder";
        QTest::newRow("tomorrow: on file") << "03/15/2024" << 1 << "View &Reminder";
        QTest::newRow("none") << "" << 0 << "Set &Reminder";
    }
    void onLoad() {
        QFETCH(QString, date);
        QFETCH(int, state);
        QFETCH(QString, caption);
        TGoalsEnvironment env;
        TGoalsMain w;
        TDemGoals& g = *w.DemGoals;
        QVERIFY(LoadRecordWithReminder(env, w, date, {"Check CBC", "Call patient"}));
        QCOMPARE(w.State().ReminderState, state);
        QCOMPARE(g.btnRemind->text(), caption);
        QCOMPARE(g.memRemind->toPlainText(), QStringLiteral("Check CBC\nCall patient"));
        if (!date.isEmpty())
            QCOMPARE(g.dtpRemind->date(), ExternalDate(date));
        // The message is made up only for a due reminder. The lines that the panel shows one below
        // the other are joined here with blanks, after the heading, a colon and a line break.
        QCOMPARE(
            w.State().ReminderMessage,
            state == 2
                ? QStringLiteral("Anticoagulation Reminder message for DOE,JANE: \r\n Check CBC Call patient")
                : QString());
    }

    void dueShownOnce() {
        TGoalsEnvironment env;
        TGoalsMain w;
        QVERIFY(LoadRecordWithReminder(env, w, "03/14/2024", {"Check CBC"}));
        TMessageBoxScript boxes;
        boxes.Expect(QStringLiteral("Reminder"), mb::IDOK,
                     QStringLiteral("Anticoagulation Reminder message for DOE,JANE: \r\n Check CBC"));
        // The first activation shows the box and lowers the state from 2 to 1. The reminder stays
        // on file, but the second activation finds nothing due, so the script expects a single
        // box.
        w.FormActivate();
        w.FormActivate(); // a second activation shows nothing
        VERIFY_BOXES(boxes);
        QCOMPARE(boxes.Shown().size(), 1);
        QCOMPARE(boxes.Shown().at(0).Flags, int(mb::IconInformation));
        QCOMPARE(w.State().ReminderState, 1);
    }

    // The two refusals leave everything as it was and the panel open.
    void okRefuses_data() {
        // Each row breaks one rule only, so it is clear which check answered: the rows without
        // text have tomorrow's date, and the rows with a bad date have a text. Blanks and line
        // breaks alone do not count as text.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("daysFromToday");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("message");
        QTest::newRow("no text") << "" << 1 << "Reminder Text Needed"
                                 << "Please enter the reminder text";
        QTest::newRow("blank lines only") << " \n\n"
                                          << 1 << "Reminder Text Needed"
                                          << "Please enter the reminder text";
        QTest::newRow("today") << "Check CBC" << 0 << "Future Dates Only"
                               << "Reminder date must be in the future";
        QTest::newRow("yesterday") << "Check CBC" << -1 << "Future Dates Only"
                                   << "Reminder date must be in the future";
    }
    void okRefuses() {
        QFETCH(QString, text);
        QFETCH(int, daysFromToday);
        QFETCH(QString, caption);
        QFETCH(QString, message);
        TGoalsEnvironment env;
        TGoalsMain w;
        TDemGoals& g = *w.DemGoals;
        g.btnRemind->click();
        g.memRemind->setPlainText(text);
        g.dtpRemind->setDate(kToday.addDays(daysFromToday));
        TMessageBoxScript boxes;
        boxes.Expect(caption, mb::IDOK, message);
        g.btnRemOK->click();
        VERIFY_BOXES(boxes);
        QCOMPARE(boxes.Shown().at(0).Flags, int(mb::IconWarning));
        QCOMPARE(w.State().ReminderState, 0);
        QVERIFY(!g.pnlRemind->isHidden());
        QCOMPARE(g.btnRemind->text(), QStringLiteral("Set &Reminder"));
        // A refused reminder must not reach the server, and neither should opening the panel.
        QVERIFY(env.Messages().isEmpty());
    }

    // Tomorrow is accepted; "Exit Now?" Yes files the three lines at once and closes
    // the window (which releases the record).
    void setAndExitNow() {
        TGoalsEnvironment env;
        TGoalsMain w;
        // Shown first, so that the window being invisible at the end proves that it was closed.
        w.show();
        TDemGoals& g = *w.DemGoals;
        g.btnRemind->click();
        // A new reminder opens on today, a date that OK refuses, as the "today" row of okRefuses
        // shows. The user therefore has to pick a later day.
        QCOMPARE(g.dtpRemind->date(), kToday);
        g.dtpRemind->setDate(kToday.addDays(1));
        // The line break at the end must not produce an empty fourth piece; the request below
        // holds the three lines joined with "^" and nothing after them.
        g.memRemind->setPlainText("Check CBC\nCall daughter\nBring pill box\n");
        TMessageBoxScript boxes;
        boxes.Expect(QStringLiteral("Reminder Complete"), mb::IDOK, QStringLiteral("Reminder Set"));
        boxes.Expect(QStringLiteral("Exit Now?"), mb::IDYES,
                     QStringLiteral("Do you want to EXIT the program at this time?"));
        g.btnRemOK->click();
        VERIFY_BOXES(boxes);
        QCOMPARE(boxes.Shown().at(1).Flags, int(mb::YesNo | mb::IconQuestion));
        QCOMPARE(w.State().ReminderState, 1);
        QVERIFY(g.pnlRemind->isHidden());
        QCOMPARE(g.btnRemind->text(), QStringLiteral("View &Reminder"));
        // value() returns an empty entry when the list is too short, so a request that was not
        // sent fails the comparison instead of reading past the end.
        QCOMPARE(env.Messages().value(0),
                 Call(rpc::Remind, {"100", "03/15/2024", "Check CBC^Call daughter^Bring pill box"}));
        QCOMPARE(env.MessageNames().value(1), QByteArray(rpc::Unlock));
        QVERIFY(!w.isVisible());
    }

    // No, or a new patient: nothing is sent; the reminder waits for the visit's filing.
    void setWithoutExit_data() {
        QTest::addColumn<int>("newPatient");
        QTest::newRow("enrolled, answer No") << 0;
        QTest::newRow("new patient, no question") << 1;
    }
    void setWithoutExit() {
        QFETCH(int, newPatient);
        TGoalsEnvironment env;
        TGoalsMain w;
        w.State().NewPatient = newPatient;
        TDemGoals& g = *w.DemGoals;
        g.btnRemind->click();
        g.dtpRemind->setDate(kToday.addDays(1));
        g.memRemind->setPlainText("Check CBC");
        TMessageBoxScript boxes;
        boxes.Expect(QStringLiteral("Reminder Complete"));
        // A new patient must not be asked about leaving, so the script holds only the first box
        // for that row.
        if (newPatient != 1)
            boxes.Expect(QStringLiteral("Exit Now?"), mb::IDNO);
        g.btnRemOK->click();
        VERIFY_BOXES(boxes);
        // State 1 marks the reminder as still to be filed. Together with the empty message list
        // below it shows that the reminder is kept and not yet sent.
        QCOMPARE(w.State().ReminderState, 1);
        QCOMPARE(g.btnRemind->text(), QStringLiteral("View &Reminder"));
        QCOMPARE(g.memRemind->toPlainText(), QStringLiteral("Check CBC"));
        QVERIFY(env.Messages().isEmpty());
    }

    // A failed filing is shown and the program stays open with the reminder kept.
    void exitNowServerError() {
        TGoalsEnvironment env;
        env.Server.SetReply(rpc::Remind, TScriptedReply::Error("REMIND failed"));
        TGoalsMain w;
        w.show();
        TDemGoals& g = *w.DemGoals;
        g.btnRemind->click();
        g.dtpRemind->setDate(kToday.addDays(7));
        g.memRemind->setPlainText("Check CBC");
        TMessageBoxScript boxes;
        boxes.Expect(QStringLiteral("Reminder Complete"));
        boxes.Expect(QStringLiteral("Exit Now?"), mb::IDYES);
        boxes.Expect(QStringLiteral("Tessaline"), mb::IDOK, QStringLiteral("REMIND failed"));
        g.btnRemOK->click();
        VERIFY_BOXES(boxes);
        QVERIFY(w.isVisible());
        // The failed request is the only one. No Unlock follows it, unlike in setAndExitNow, where
        // closing the window releases the record.
        QCOMPARE(env.MessageNames(), QList<QByteArray>{QByteArray(rpc::Remind)});
        QCOMPARE(w.State().ReminderState, 1);
        QCOMPARE(g.memRemind->toPlainText(), QStringLiteral("Check CBC"));
    }

    // Viewing keeps the loaded date; cancelling keeps what was typed.
    void viewAndCancel() {
        TGoalsEnvironment env;
        TGoalsMain w;
        TDemGoals& g = *w.DemGoals;
        QVERIFY(g.pnlRemind->isHidden());
        // The date lies after kToday, so the reminder is on file and not due, and no box is
        // involved in this test.
        QVERIFY(LoadRecordWithReminder(env, w, "04/01/2024", {"Check CBC"}));
        g.btnRemind->click();
        QVERIFY(!g.pnlRemind->isHidden());
        QCOMPARE(g.dtpRemind->date(), QDate(2024, 4, 1));
        g.memRemind->setPlainText("Check CBC and BMP");
        g.dtpRemind->setDate(QDate(2024, 4, 2));
        g.btnRemCan->click();
        QVERIFY(g.pnlRemind->isHidden());
        // Opening the panel again must not reload the record's text or date. Both edits made
        // before Cancel are still there, although OK was not pressed.
        g.btnRemind->click();
        QCOMPARE(g.memRemind->toPlainText(), QStringLiteral("Check CBC and BMP"));
        QCOMPARE(g.dtpRemind->date(), QDate(2024, 4, 2));
    }

    // Clearing empties the reminder, and the next activation announces nothing.
    void clear() {
        TGoalsEnvironment env;
        TGoalsMain w;
        TDemGoals& g = *w.DemGoals;
        QVERIFY(LoadRecordWithReminder(env, w, "03/01/2024", {"Check CBC"}));
        TMessageBoxScript boxes;
        // This box belongs to the first activation, which uses up the due reminder. The box for
        // clearing is added to the same script later, just before the click that raises it.
        boxes.Expect(QStringLiteral("Reminder")); // due at start-up
        w.FormActivate();
        g.btnRemind->click();
        boxes.Expect(QStringLiteral("Reminder Cleared"), mb::IDOK,
                     QStringLiteral("Reminder will be eliminated upon completion."));
        g.btnRemClear->click();
        w.FormActivate();
        VERIFY_BOXES(boxes);
        QCOMPARE(boxes.Shown().size(), 2);
        QCOMPARE(boxes.Shown().at(1).Flags, int(mb::IconWarning));
        QVERIFY(g.memRemind->toPlainText().isEmpty());
        // The date goes back to today, as for a reminder that was never set, so the old date does
        // not turn up when the panel is next opened.
        QCOMPARE(g.dtpRemind->date(), kToday);
        QVERIFY(g.pnlRemind->isHidden());
        QCOMPARE(g.btnRemind->text(), QStringLiteral("Set &Reminder"));
        QVERIFY(w.State().ReminderState != 1); // the filing sends no reminder
    }

    // Moving the focus into the panel asks a screen reader to prompt for the date.
    void enteringPanelSpeaks() {
        QStringList spoken;
        SetScreenReaderProbe([] { return true; });
        SetSpeechHandler([&](const QString& t) { spoken << t; });
        TGoalsMain w;
        w.show();
        w.activateWindow();
        // Widgets get focus events only in an active window. Without this wait the setFocus call
        // below might not trigger the prompt.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        TDemGoals& g = *w.DemGoals;
        g.btnRemind->click();
        g.memRemind->setFocus();
        QCoreApplication::processEvents();
        // Put back by hand, as this test has no TGoalsEnvironment, and before the comparison,
        // because a failed QCOMPARE returns at once and would leave the handler pointing at a
        // local list.
        SetScreenReaderProbe(nullptr);
        SetSpeechHandler(nullptr);
        QCOMPARE(spoken, QStringList{"Enter the date of the Reminder."});
    }
};

// The test classes are declared in a .cpp file, so the moc output has to be included here, after
// them; without it their meta-objects would be missing at link time.
TESSALINE_TEST(TestGoalStats)
TESSALINE_TEST(TestReminder)
#include "tst_goals.moc"
