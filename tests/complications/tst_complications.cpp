// The Complications page: the score and text the boxes and comment lines make,
// the comment box's rules, and filing the report alone against the scripted
// broker server.
#include "fClinicSettings.h"
#include "fComplications.h"
#include "fDosing.h"
#include "fHeader.h"
#include "fMain.h"
#include "fNewEntry.h"
#include "fOutsideLab.h"
#include "fPageControl.h"
#include "uBrokerTestClient.h"
#include "uControlAccess.h"
#include "uMessageBoxScript.h"
#include "uRoutines.h"
#include "uScriptedServer.h"
#include "uScriptedSession.h"
#include "uTestRegistry.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

namespace {
// Every scripted session below starts at 10:00 on this date, so the "entered: 03/14/2024" stamp in
// a filed report is predictable. It differs from the complication date the user picks.
const QDate kToday(2024, 3, 14);

// The main window without start-up, the patient and user known.
class TCompMain : public TfrmVoviradudiror {
public:
    // These three values come back in the filing test: "100" and "7" as the first two parameters
    // of the filing call, "CA" as the initials after the entry date.
    TCompMain() : TfrmVoviradudiror(TStartup::Skip) {
        State().PatientId = QStringLiteral("100");
        State().UserId = QStringLiteral("7");
        State().UserInitials = QStringLiteral("CA");
        // Replaces the callback that ends the application with a counter, so a test can check
        // whether, and how often, an exit was asked for while the test process keeps running.
        ComplicationsArea->EndApplication = [this] { ++Ended; };
    }
    QCheckBox* Box(const QString& name) { return findChild<QCheckBox*>(name); }
    TComplicationsArea& A() { return *ComplicationsArea; }
    int Score() const { return State().ComplicationScore; }
    int Ended = 0;
};

// Builds the complete expected request, packing the literals in the order given. Comparing it with
// a recorded message therefore checks the call name, the number of parameters and their order in
// one go.
QByteArray Call(const char* name, std::initializer_list<QByteArray> literals) {
    QByteArray params;
    for (const QByteArray& l : literals)
        params += testmsg::Literal(l);
    return testmsg::Rpc(name, params);
}

// "+name" ticks a box, "-name" unticks it.
void Apply(TCompMain& w, const QStringList& steps) {
    for (const QString& s : steps) {
        QCheckBox* b = w.Box(s.mid(1));
        QVERIFY2(b, qPrintable(s));
        // setChecked emits toggled only when the state changes and never emits clicked, so the
        // page has to keep its score from state changes. Repeating a step for a box already in
        // that state does nothing.
        b->setChecked(s.startsWith(QLatin1Char('+')));
    }
}
} // namespace

// Each private slot is a separate test that builds its own window, so no score or ticked box
// carries over. A slot ending in _data supplies the rows for the slot of the same name without
// that ending.
class TestComplications : public QObject {
    Q_OBJECT
private slots:
    void pageControls() {
        TCompMain w;
        QCOMPARE(w.ComplicationsArea->dtpComp, w.A().dtpComp);
        QCOMPARE(w.ComplicationsArea->dtpComp->parentWidget(), w.Page(TPage::Complications));
        // Looks the control up by object name through the whole window, so a second date field of
        // the same name would fail here.
        QCOMPARE(w.findChildren<QDateEdit*>(QStringLiteral("dtpComp")).size(), 1);
        QCOMPARE(w.A().btnFileC->text(), QStringLiteral("File complication and &EXIT"));
        QCOMPARE(w.A().ckbMChgb->text(), QStringLiteral("Drop in hemoglobin of 2gm/dl or more"));
        QVERIFY(w.A().ckbMinorC->text().isEmpty());
        QCOMPARE(w.A().memMinorC->toPlainText().split('\n').size(), 4);
        // isHidden is used because the window is never shown: isVisible would be false for every
        // control, whereas isHidden tells whether this group was itself hidden.
        QVERIFY(w.A().gbxComments->isHidden());
    }

    // The score is a sum of weights: 1 for each ckbMC box, 10 for ckbMinorC and 100 for ckbTT. The
    // digits thus show the mix, and unticking takes the same weight off again, as in 1 + 10 - 10 =
    // 1.
    void scoreAndText_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("score");
        QTest::addColumn<QString>("text");
        QTest::newRow("death and hospitalization")
            << QStringList{"+ckbMCDeath", "+ckbMCH"} << 2 << "MB:Death^MB:Resulting in hospitalization^";
        QTest::newRow("death unticked again") << QStringList{"+ckbMCDeath", "+ckbMCH", "-ckbMCDeath"} << 1
                                              << "MB:Resulting in hospitalization^";
        QTest::newRow("minor only") << QStringList{"+ckbMinorC"} << 10 << "Minor Bleed^";
        QTest::newRow("minor unticked") << QStringList{"+ckbMCR", "+ckbMinorC", "-ckbMinorC"} << 1
                                        << "MB:Bleed into critical area or organ^";
        // This box adds 1 to the score but no text of its own; the detail is expected from the
        // comment lines. A score above zero can therefore go with an empty text.
        QTest::newRow("other names no item") << QStringList{"+ckbMCother"} << 1 << "";
        // Six boxes at 1, plus 10, plus 100, give 116. The boxes are ticked in a different order
        // from the expected text, which shows that the items come out in a fixed order and not in
        // the order of ticking.
        QTest::newRow("everything")
            << QStringList{"+ckbMCtran",  "+ckbMChgb",   "+ckbMCH",    "+ckbMCR",
                           "+ckbMCDeath", "+ckbMCother", "+ckbMinorC", "+ckbTT"}
            << 116
            << "MB:Death^MB:Bleed into critical area or organ^MB:Resulting in hospitalization^MB:Drop in "
               "hemoglobin of 2gm/dl or more^MB:Requiring transfusion of 2 or more units^Minor "
               "Bleed^Thrombotic event^";
        QTest::newRow("thrombotic unticked")
            << QStringList{"+ckbMCH", "+ckbTT", "-ckbTT"} << 1 << "MB:Resulting in hospitalization^";
    }
    void scoreAndText() {
        QFETCH(QStringList, steps);
        QFETCH(int, score);
        QFETCH(QString, text);
        TMessageBoxScript boxes;
        TCompMain w;
        Apply(w, steps);
        QCOMPARE(w.Score(), score);
        QCOMPARE(w.complications(), text);
        VERIFY_BOXES(boxes);
    }

    void thromboticOpensTheCommentBox() {
        TMessageBoxScript boxes;
        TCompMain w;
        w.show();
        w.ShowPage(TPage::EnterInformation);
        w.ShowPage(TPage::Complications);
        w.activateWindow();
        // Qt reports a focus widget only while one of the application's windows is active, so the
        // focus check below needs this wait.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.A().ckbTT->setChecked(true);
        QCOMPARE(w.Score(), 100);
        QVERIFY(w.A().ckbCC->isChecked());
        QVERIFY(!w.A().gbxComments->isHidden());
        QCOMPARE(QApplication::focusWidget(), w.A().memMCother);
        VERIFY_BOXES(boxes);
    }

    void commentNeedsAComplication() {
        TMessageBoxScript boxes;
        // Message boxes are scripted before the action that raises them, because the answer must
        // be ready when the box opens inside setChecked.
        boxes.Expect("Select Complication", mb::IDOK, "Please select a complication to comment on.");
        TCompMain w;
        w.A().ckbCC->setChecked(true);
        // The tick is taken back because the score is still 0. Ticking the comment box needs at
        // least one complication first.
        QVERIFY(!w.A().ckbCC->isChecked());
        QVERIFY(w.A().gbxComments->isHidden());
        QCOMPARE(w.Score(), 0);
        VERIFY_BOXES(boxes);
    }

    // Unticking "Other" or the thrombotic box closes the comment box only when it holds no lines.
    void commentBoxStaysWithLines_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("comment");
        QTest::addColumn<bool>("stays");
        QTest::newRow("other, with a line") << "ckbMCother"
                                            << "bled at the gums" << true;
        QTest::newRow("other, no lines") << "ckbMCother"
                                         << "" << false;
        QTest::newRow("thrombotic, with a line") << "ckbTT"
                                                 << "calf DVT" << true;
        QTest::newRow("thrombotic, no lines") << "ckbTT"
                                              << "" << false;
    }
    void commentBoxStaysWithLines() {
        QFETCH(QString, box);
        QFETCH(QString, comment);
        QFETCH(bool, stays);
        TMessageBoxScript boxes;
        TCompMain w;
        w.Box(box)->setChecked(true);
        QVERIFY(w.A().ckbCC->isChecked());
        w.A().memMCother->setPlainText(comment);
        w.Box(box)->setChecked(false);
        QCOMPARE(w.Score(), 0);
        // With a line present the comment box stays open although the score is back to 0: the need
        // for a complication is checked when ckbCC is ticked, not when the last complication goes.
        QCOMPARE(w.A().ckbCC->isChecked(), stays);
        QCOMPARE(w.A().gbxComments->isHidden(), !stays);
        QCOMPARE(w.A().memMCother->toPlainText(), comment);
        VERIFY_BOXES(boxes);
    }

    // Each comment line is one printable server line; hiding the box keeps its lines out of the text.
    void commentLines() {
        TMessageBoxScript boxes;
        TCompMain w;
        w.A().ckbMCDeath->setChecked(true);
        w.A().ckbCC->setChecked(true);
        w.A().memMCother->setPlainText(QStringLiteral("first\tx\nBP 120^80\r\n\n"));
        // The caret separates items in the text, so one typed by the user becomes a hyphen, and a
        // tab becomes three spaces. The empty third line is kept as "C:", while the final line
        // break starts no fourth line.
        QCOMPARE(w.complications(), QStringLiteral("MB:Death^C:first   x^C:BP 120-80^C:^"));
        w.A().ckbCC->setChecked(false);
        QCOMPARE(w.complications(), QStringLiteral("MB:Death^"));
        VERIFY_BOXES(boxes);
    }

    void fileWithNothingTicked() {
        // Declared before the window so that it is destroyed after it; the session is there for
        // the window's whole life.
        TScriptedSession env(QDateTime(kToday, QTime(10, 0)));
        TMessageBoxScript boxes;
        boxes.Expect("No Changes Made", mb::IDOK, "Nothing to file.");
        TCompMain w;
        w.A().btnFileC->click();
        QVERIFY(env.Messages().isEmpty());
        QCOMPARE(w.Ended, 0);
        VERIFY_BOXES(boxes);
    }

    void fileCancelledInTheConfirmation() {
        TScriptedSession env(QDateTime(kToday, QTime(10, 0)));
        TMessageBoxScript boxes;
        TCompMain w;
        Apply(w, {"+ckbMCDeath", "+ckbTT"});
        QCOMPARE(w.Score(), 101);
        boxes.Expect("File Complications Only", mb::IDCANCEL);
        w.A().btnFileC->click();
        // Cancelling must leave everything as it was: nothing sent, no exit, and the score still 1
        // + 100 = 101, so the user can go on editing.
        QVERIFY(env.Messages().isEmpty());
        QCOMPARE(w.Ended, 0);
        QVERIFY(!w.ProgramEnded());
        QCOMPARE(w.Score(), 101);
        VERIFY_BOXES(boxes);
    }

    void fileAloneAndEnd() {
        TScriptedSession env(QDateTime(kToday, QTime(10, 0)));
        env.Reply(rpc::CompEnt, {"1"});
        env.Reply(rpc::Unlock, {"1"});
        TMessageBoxScript boxes;
        TCompMain w;
        Apply(w, {"+ckbMCDeath", "+ckbMCH"});
        w.A().ckbCC->setChecked(true);
        w.A().memMCother->setPlainText(QStringLiteral("X"));
        // Set to four days before the session date to prove that the last parameter comes from
        // this field, while the "entered" stamp comes from the session clock.
        w.ComplicationsArea->dtpComp->setDate(QDate(2024, 3, 10));
        boxes.Expect("File Complications Only", mb::IDOK,
                     "This will file JUST the complications report and exit.\r\nNo other information will "
                     "be saved.");
        w.A().btnFileC->click();
        // The order matters: the report is filed first and the patient's record unlocked
        // afterwards. The comment line adds text but no score, which stays 2. The stamp follows an
        // extra caret, so an empty item stands between it and the last comment.
        QCOMPARE(env.Messages(),
                 (QList<QByteArray>{
                     Call(rpc::CompEnt, {"100", "7", "2",
                                         "MB:Death^MB:Resulting in hospitalization^C:X^^         entered: "
                                         "03/14/2024 -CA",
                                         "03/10/2024"}),
                     Call(rpc::Unlock, {"100"})}));
        QCOMPARE(w.Ended, 1);
        QVERIFY(w.ProgramEnded());
        QCOMPARE(boxes.Shown().first().Flags, mb::OKCancel | mb::IconInformation);
        VERIFY_BOXES(boxes);
    }

    // A refused filing keeps the program and the selection; the record stays locked.
    void fileRefusedByTheServer() {
        TScriptedSession env(QDateTime(kToday, QTime(10, 0)));
        env.Fail(rpc::CompEnt, "M  ERROR=The record is in use by NURSE,BEN; the complication was not filed.");
        TMessageBoxScript boxes;
        TCompMain w;
        w.A().ckbMinorC->setChecked(true);
        boxes.Expect("File Complications Only", mb::IDOK);
        boxes.Expect("Tessaline", mb::IDOK, "in use by NURSE,BEN");
        w.A().btnFileC->click();
        // Only the filing call went out. An unlock after the refusal would give up the record
        // while the user still has the unfiled selection on screen.
        QCOMPARE(env.MessageNames(), QList<QByteArray>{rpc::CompEnt});
        QCOMPARE(w.Ended, 0);
        QVERIFY(!w.ProgramEnded());
        QCOMPARE(w.Score(), 10);
        QVERIFY(w.A().ckbMinorC->isChecked());
        VERIFY_BOXES(boxes);
    }

    void fileOnCompletion() {
        TMessageBoxScript boxes;
        TCompMain w;
        w.ShowPage(TPage::Complications);
        boxes.Expect("No Changes", mb::IDOK, "Nothing to file.");
        w.A().btnCCom->click();
        // With a score of 0 the button shows the message and stays on the page. Once something is
        // ticked, the same button leaves for the hidden page and keeps score and text.
        QCOMPARE(Ctl<TPageControl>(w, "pcInfo")->currentWidget(), w.Page(TPage::Complications));
        w.A().ckbMinorC->setChecked(true);
        w.A().btnCCom->click();
        QCOMPARE(Ctl<TPageControl>(w, "pcInfo")->currentWidget(), w.Page(TPage::Hidden));
        QCOMPARE(w.Score(), 10);
        QCOMPARE(w.complications(), QStringLiteral("Minor Bleed^"));
        VERIFY_BOXES(boxes);
    }

    void cancelClearsEverything() {
        TMessageBoxScript boxes;
        TCompMain w;
        Apply(w, {"+ckbMCDeath", "+ckbMCR", "+ckbMCH", "+ckbMChgb", "+ckbMCtran", "+ckbMCother", "+ckbMinorC",
                  "+ckbTT"});
        // A comment line makes this the harder case: unticking ckbMCother and ckbTT alone would
        // leave the comment box open, so cancelling has to clear the lines and close it as well.
        w.A().memMCother->setPlainText(QStringLiteral("note"));
        w.A().btnXComp->click();
        QCOMPARE(w.Score(), 0);
        // The search goes through all levels of the page, so it covers ckbCC too, and a check box
        // added later is checked without changing this test.
        for (QCheckBox* b : w.Page(TPage::Complications)->findChildren<QCheckBox*>())
            QVERIFY2(!b->isChecked(), qPrintable(b->objectName()));
        QVERIFY(w.A().memMCother->toPlainText().isEmpty());
        QVERIFY(w.A().gbxComments->isHidden());
        QCOMPARE(Ctl<TPageControl>(w, "pcInfo")->currentWidget(), w.Page(TPage::Hidden));
        QCOMPARE(w.complications(), QString());
        // The score starts again from nothing.
        w.A().ckbMCH->setChecked(true);
        // A total left over from before, or one reduced twice during the clearing, would show up
        // here as something other than 1.
        QCOMPARE(w.Score(), 1);
        VERIFY_BOXES(boxes);
    }
};

// The moc include after this line is needed because the Q_OBJECT class is defined in a .cpp file
// and not in a header.
TESSALINE_TEST(TestComplications)
#include "tst_complications.moc"
