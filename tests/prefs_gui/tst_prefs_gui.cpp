// The clinic settings and the Pt Preferences tab on the main window, against the
// scripted broker server: clinic list and parameters, the goal range, Apply,
// bridging comments, draw-day restriction and Save/Exit.
#include "fBridgeComment.h"
#include "fClinicSettings.h"
#include "fComplications.h"
#include "fDialogDriver.h"
#include "fDosing.h"
#include "fHeader.h"
#include "fMain.h"
#include "fNewEntry.h"
#include "fNextDraw.h"
#include "fOutsideLab.h"
#include "fPageControl.h"
#include "fPrefs.h"
#include "fQWControls.h"
#include "uBroker.h"
#include "uCallLayer.h"
#include "uCallList.h"
#include "uClock.h"
#include "uControlAccess.h"
#include "uFormats.h"
#include "uMessageBoxScript.h"
#include "uPieces.h"
#include "uRoutines.h"
#include "uScriptedServer.h"
#include "uScriptedSession.h"
#include "uServerList.h"
#include "uTestRegistry.h"
#include "uWire.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The scripted session on the preference tests' day, dates in en-US.
class TPrefsEnvironment : public TScriptedSession {
public:
    // The session's clock is fixed at 12 June 2024, 9:00. The discharge tests rely on it: ticking
    // the discharge box must put 6/12/2024 in the stop date. Each test builds its environment
    // before the window, so the window is destroyed first, while the scripted server still exists.
    TPrefsEnvironment() : TScriptedSession(QDateTime(QDate(2024, 6, 12), QTime(9, 0))) {
        // Pins the date format, so that expected texts such as 6/12/2024 don't depend on the
        // locale of the machine running the tests.
        TWorkstationFormats::Instance().SetLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    // The calls of one routine as the server read them.
    QList<TRpcRequest> Requests(const char* rpcName) const {
        QList<TRpcRequest> calls;
        // Decodes the whole message log again on each call, so the result covers whatever has been
        // sent up to now, in sending order. Messages that don't decode to a complete request are
        // skipped.
        for (const QByteArray& m : Server.Messages()) {
            const TWireResult r = ReadRequest(m);
            if (r.Status == TWireStatus::Complete && r.Message.Request.Name == QLatin1String(rpcName))
                calls << r.Message.Request;
        }
        // The list is empty when the routine was not called. Tests that read it with value(0) then
        // get a default request and fail on the comparison instead of indexing out of range.
        return calls;
    }
};

// Builds a four-line parameter answer that the loader accepts. The argument becomes the 13th caret
// piece of the first line; "0" there must leave the encounter group disabled. Other pieces the
// tests lean on are the leading 12 (the clinic ID), 2.5 in the second line (the pill strength)
// and, in the third line, "INR1|0" and the Z79.01 diagnosis with its name.
QStringList ClinicAnswer(const QString& encounterFiling = QStringLiteral("1")) {
    return {
        QStringLiteral("12^x^x^INTAKE^INTERIM^DISCHARGE^PS^SO^PC^OC^IO^0^") + encounterFiling +
            QStringLiteral("^LS^x^Addr 1^Addr 2^Addr 3"),
        QStringLiteral(
            "Dr Signer^Pharm.D.^Anticoag Clinic^555-0100|555-0199^ANTICOAGULATION CLINIC^2.5^0^800"),
        QStringLiteral("LOC1|LOC2|LOC3^INR1|0^x^x^CREDIT^x^x^RPT^Z79.01^Long-term anticoagulants^1"),
        QStringLiteral("^"),
    };
}

QString Item(const TRpcRequest& r, const QString& subscript) {
    for (const auto& [sub, value] : r.Params.value(0).Mult)
        if (sub == subscript)
            return value;
    return QStringLiteral("<none>");
}
} // namespace

// Each test queues the server replies it needs, builds a window with the start-up skipped, then
// calls a loader or works a control itself. What it checks is the window state, the requests sent
// and the message boxes shown.
class TestClinicSettings : public QObject {
    Q_OBJECT
private slots:
    void clinicListNotConfigured() {
        TPrefsEnvironment env;
        env.Reply(rpc::GetClinics, {"0"});
        TfrmVoviradudiror w(TfrmVoviradudiror::TStartup::Skip);
        TMessageBoxScript boxes;
        // The box has to be scripted before the call that raises it, because the call doesn't
        // return until the box is answered. The text here breaks the line after "set"; the similar
        // message in parametersNotSet has a space in that place.
        boxes.Expect(QStringLiteral("Configuration Required"), mb::IDOK,
                     QStringLiteral("Tessaline Parameters must be set\r\nprior to using this program."));
        QVERIFY(!w.ClinicSettings->LoadClinicList());
        VERIFY_BOXES(boxes);
        // A clinic list that isn't configured ends the program as well as making the loader return
        // false.
        QVERIFY(w.ProgramEnded());
    }

    void clinicList_data() {
        QTest::addColumn<QStringList>("answer");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("clinicKey");
        // The first answer line is not a clinic, and the box must list only what follows it. A
        // single clinic is selected at once and the second piece of its entry, "EAST;9", becomes
        // the clinic key.
        QTest::newRow("one clinic") << QStringList{"1", "5^EAST;9"} << 0 << "EAST;9";
        // With two clinics nothing is selected (-1) and the key set beforehand stays. The first
        // line is "1" here too, so it is no count of the clinics.
        QTest::newRow("two clinics") << QStringList{"1", "5^EAST", "6^WEST"} << -1 << "HOME";
    }
    void clinicList() {
        QFETCH(QStringList, answer);
        QFETCH(int, selected);
        QFETCH(QString, clinicKey);
        TPrefsEnvironment env;
        env.Reply(rpc::GetClinics, answer);
        TfrmVoviradudiror w(TfrmVoviradudiror::TStartup::Skip);
        // A key that no answer contains, so the test can tell a key left alone from one that was
        // replaced.
        w.State().ClinicKey = QStringLiteral("HOME");
        TMessageBoxScript boxes;
        QVERIFY(w.ClinicSettings->LoadClinicList());
        VERIFY_BOXES(boxes);
        QCOMPARE(w.Header().ClinicBox()->Items(), answer.mid(1));
        QCOMPARE(w.Header().ClinicBox()->ItemIndex(), selected);
        QCOMPARE(w.State().ClinicKey, clinicKey);
    }

    void parametersNotSet_data() {
        QTest::addColumn<QStringList>("answer");
        // Seventeen carets make eighteen empty pieces, the same number as the first line of
        // ClinicAnswer has. The line has its full length but no content, and it must be refused
        // even though the second line does carry a heading.
        QTest::newRow("seventeen carets") << QStringList{QString(17, QLatin1Char('^')), "a^b^c^d^HEADING"};
        // Here the first line has an ID, but the fifth piece of the second line, where
        // ClinicAnswer has "ANTICOAGULATION CLINIC", is empty.
        QTest::newRow("no letter heading") << QStringList{"12^x", "a^b^c^d^^2"};
        QTest::newRow("no answer") << QStringList{""};
    }
    void parametersNotSet() {
        QFETCH(QStringList, answer);
        TPrefsEnvironment env;
        env.Reply(rpc::GetClinicParams, answer);
        TfrmVoviradudiror w(TfrmVoviradudiror::TStartup::Skip);
        TMessageBoxScript boxes;
        boxes.Expect(QStringLiteral("Configuration Required"), mb::IDOK,
                     QStringLiteral("Tessaline Parameters must be set prior to using this program."));
        QVERIFY(!w.ClinicSettings->LoadClinicParameters(QStringLiteral("EAST")));
        VERIFY_BOXES(boxes);
        QVERIFY(w.ProgramEnded());
        // The loader must stop at the bad parameters: no indications are asked for once the
        // program is ending.
        QVERIFY(env.Requests(rpc::Indications).isEmpty());
    }

    void parametersFillTheWindow() {
        TPrefsEnvironment env;
        env.Reply(rpc::GetClinicParams, ClinicAnswer(QStringLiteral("0")));
        // The second entry carries the same code, Z79.01, as the automatic diagnosis in
        // ClinicAnswer but another name. Its absence from the box later shows that the code
        // decides, not the wording.
        env.Reply(rpc::Indications, {"Atrial fibrillation^I48.91", "Long-term use^Z79.01", "DVT^I82.40"});
        TfrmVoviradudiror w(TfrmVoviradudiror::TStartup::Skip);
        // Controls of the encounter area, which follow the clinic's settings.
        auto* qev = w.Page(TPage::Exit)->findChild<QGroupBox*>(QStringLiteral("gbxQEV"));
        auto* none = w.Page(TPage::Exit)->findChild<QCheckBox*>(QStringLiteral("ckbNone"));
        // findChild returns null when no child has that name and type, so both pointers are
        // checked before they are used.
        QVERIFY(qev && none);
        auto* inr = Ctl<QCheckBox>(w, "ckbINROrder");
        inr->setChecked(true);
        auto* cbc = Ctl<QCheckBox>(w, "ckbCBC");
        // EAST is put second, so the check on the selected ID can't pass merely because the first
        // entry was taken.
        w.Header().ClinicBox()->SetItems({"11^WEST", "12^EAST"});
        // The session's own time in the server's date form: 324 is the year less 1700, then month
        // and day, then the hour after the point. The loader must send it unchanged as its second
        // parameter.
        w.State().EncounterDateTime = QStringLiteral("3240612.09");
        w.State().NewPatient = 1;

        TMessageBoxScript boxes;
        QVERIFY(w.ClinicSettings->LoadClinicParameters(QStringLiteral("EAST")));
        VERIFY_BOXES(boxes);
        const QList<TRpcRequest> get = env.Requests(rpc::GetClinicParams);
        QCOMPARE(get.size(), 1);
        QCOMPARE(get.at(0).Params.value(0).Value, QStringLiteral("EAST"));
        QCOMPARE(get.at(0).Params.value(1).Value, QStringLiteral("3240612.09"));

        const TClinicParameters& p = w.State().ClinicParameters;
        QCOMPARE(p.ClinicId, QStringLiteral("12"));
        QCOMPARE(p.EncounterLocations, (QStringList{"LOC1", "LOC2", "LOC1"}));
        // The second half of "INR1|0" is 0, which must be read as no CBC order item. That is why
        // the CBC box ends up disabled below while the INR box, backed by INR1, stays enabled.
        QCOMPARE(p.CbcOrderItem, QString());
        QVERIFY(w.ClinicSettings->ICD10Active());
        QCOMPARE(w.Header().ClinicBox()->ItemID(), QStringLiteral("12"));
        // The "0" handed to ClinicAnswer shows here: the encounter group is disabled, and the
        // "none" box is ticked and locked with it.
        QVERIFY(!qev->isEnabled());
        QVERIFY(!none->isEnabled());
        QVERIFY(none->isChecked());
        QVERIFY(inr->isEnabled()); // the clinic has an INR order item
        QVERIFY(!cbc->isEnabled());

        // The automatic primary diagnosis is shown, and left out of the box.
        ClinicSettingsLabels(w);
        // Three indications came in and two remain, followed by "Other", which the server didn't
        // send but the window adds.
        QCOMPARE(w.Header().IndicationBox()->Items(),
                 (QStringList{"Atrial fibrillation^I48.91", "DVT^I82.40", "Other"}));
        QCOMPARE(w.ClinicSettings->lblIndication->text(), QStringLiteral("* Add'l Indication:"));
    }

    void corruptIndicationsKeepTheBox() {
        TPrefsEnvironment env;
        env.Reply(rpc::GetClinicParams, ClinicAnswer());
        // A lone "0" instead of a list of indications counts as a corrupt parameter. Unlike bad
        // clinic parameters it isn't fatal: the loader still returns true, the program goes on and
        // the box keeps its former entries.
        env.Reply(rpc::Indications, {"0"});
        TfrmVoviradudiror w(TfrmVoviradudiror::TStartup::Skip);
        w.Header().IndicationBox()->SetItems({"Kept^I48.91", "Other"});
        TMessageBoxScript boxes;
        boxes.Expect(QStringLiteral("Configuration Required"), mb::IDOK,
                     QStringLiteral("PLOV INDICATIONS FOR CARE Parameter is corrupt.\r\nContact IRM."));
        QVERIFY(w.ClinicSettings->LoadClinicParameters(QStringLiteral("EAST")));
        VERIFY_BOXES(boxes);
        QVERIFY(!w.ProgramEnded());
        QCOMPARE(w.Header().IndicationBox()->Items(), (QStringList{"Kept^I48.91", "Other"}));
    }

    void clinicChoice() {
        TPrefsEnvironment env;
        env.Reply(rpc::GetClinicParams, ClinicAnswer());
        env.Reply(rpc::Indications, {"DVT^I82.40"});
        env.Reply(rpc::ApptMatch, {"3240613.1"});
        TfrmVoviradudiror w(TfrmVoviradudiror::TStartup::Skip);
        // A reference to the window's live state, not a copy, so the checks after the pick see
        // what the handler changed.
        TProgramState& s = w.State();
        s.PatientId = QStringLiteral("77");
        s.HomeClinic = QStringLiteral("WEST");
        s.EncounterDateTime = QStringLiteral("3240612.09");
        s.NewPatient = 1;
        int tablets = 0;
        // Counts the signal, since a single pick must announce the new tablet strength exactly
        // once.
        QObject::connect(w.ClinicSettings, &TClinicSettings::pillStrengthChanged, [&] { ++tablets; });
        w.Header().ClinicBox()->SetItems({"11^WEST", "12^EAST"});
        TMessageBoxScript boxes;
        // Qt emits activated only when a user picks an entry, so the test emits it itself. Index 1
        // is "12^EAST", and its second piece becomes the clinic key.
        emit w.Header().ClinicBox()->activated(1);
        VERIFY_BOXES(boxes);
        QCOMPARE(s.ClinicKey, QStringLiteral("EAST"));
        QVERIFY(s.ClinicChanged);
        // The parameters are asked for with the old encounter time, which the match then replaces.
        QCOMPARE(env.Requests(rpc::GetClinicParams).value(0).Params.value(1).Value,
                 QStringLiteral("3240612.09"));
        const TRpcRequest match = env.Requests(rpc::ApptMatch).value(0);
        QCOMPARE(match.Params.value(0).Value, QStringLiteral("77"));
        QCOMPARE(match.Params.value(1).Value, QStringLiteral("EAST"));
        QCOMPARE(s.EncounterDateTime, QStringLiteral("3240613.1"));
        // The value is the sixth piece of the second line of ClinicAnswer.
        QCOMPARE(s.PillStrength, 2.5f);
        QCOMPARE(tablets, 1);
    }

    // An indication the new clinic's list lacks (found through "Other", or on file
    // from before) stays chosen when another clinic is picked.
    void clinicChoiceKeepsAnIndicationOutsideTheList() {
        TPrefsEnvironment env;
        env.Reply(rpc::GetClinicParams, ClinicAnswer());
        env.Reply(rpc::Indications, {"DVT^I82.40"});
        env.Reply(rpc::ApptMatch, {"3240613.1"});
        TfrmVoviradudiror w(TfrmVoviradudiror::TStartup::Skip);
        TProgramState& s = w.State();
        s.PatientId = QStringLiteral("77");
        s.HomeClinic = QStringLiteral("WEST");
        s.EncounterDateTime = QStringLiteral("3240612.09");
        TQWComboBox* indic = w.Header().IndicationBox();
        indic->SetItems({"Atrial fibrillation^I48.91", "Heparin-induced thrombocytopenia^D75.82", "Other"});
        // Chooses the entry that the new clinic's list doesn't contain. The atrial fibrillation
        // entry is missing from that list too, but it isn't chosen and so must disappear.
        indic->SetItemIndex(1);
        w.Header().ClinicBox()->SetItems({"11^WEST", "12^EAST"});
        TMessageBoxScript boxes;
        emit w.Header().ClinicBox()->activated(1);
        VERIFY_BOXES(boxes);
        // The chosen entry is carried over behind the new list and ahead of "Other", so "Other"
        // remains last.
        QCOMPARE(indic->Items(),
                 (QStringList{"DVT^I82.40", "Heparin-induced thrombocytopenia^D75.82", "Other"}));
        QCOMPARE(w.Header().IndicationText(), QStringLiteral("Heparin-induced thrombocytopenia"));
    }

    void otherGoalRange_data() {
        QTest::addColumn<QString>("low");
        QTest::addColumn<QString>("high");
        QTest::addColumn<QString>("goal");
        QTest::newRow("in order") << "2.0"
                                  << "3.0"
                                  << "2.0-3.0";
        // A range typed the wrong way round is put in order, not refused: 3.5 and 2.5 must give
        // 2.5-3.5.
        QTest::newRow("swapped") << "3.5"
                                 << "2.5"
                                 << "2.5-3.5";
    }
    void otherGoalRange() {
        QFETCH(QString, low);
        QFETCH(QString, high);
        QFETCH(QString, goal);
        TPrefsEnvironment env;
        TfrmVoviradudiror w(TfrmVoviradudiror::TStartup::Skip);
        TClinicSettings* c = w.ClinicSettings;
        TMessageBoxScript boxes;
        // Index 3 is "Other". Setting the index only moves the box; the signal emitted next is
        // what opens the range group, which takes the place of the contact information.
        w.Header().GoalBox()->SetItemIndex(3);
        emit w.Header().GoalBox()->activated(3);
        QVERIFY(!c->gbxINRset->isHidden());
        QVERIFY(Ctl<QGroupBox>(w, "gbxContactInfo")->isHidden());

        c->edtMin->setText(low);
        boxes.Expect(QStringLiteral("Incomplete Record"), mb::IDOK,
                     QStringLiteral("Please complete all fields"));
        c->btnNGOK->click(); // the maximum is missing
        VERIFY_BOXES(boxes);
        QCOMPARE(boxes.Shown().at(0).Text, QStringLiteral("Please complete all fields"));
        QVERIFY(!c->gbxINRset->isHidden());

        c->edtMax->setText(high);
        c->btnNGOK->click();
        QCOMPARE(w.Header().GoalBox()->Text(), goal);
        // The two edits must be swapped as well, so that they agree with the text in the goal box.
        QCOMPARE(c->edtMin->text() + QLatin1Char('-') + c->edtMax->text(), goal);
        QVERIFY(c->gbxINRset->isHidden());
        QVERIFY(!Ctl<QGroupBox>(w, "gbxContactInfo")->isHidden());
        // The script keeps every box shown during the test. A count still at one proves that the
        // second click on OK raised no message.
        QCOMPARE(boxes.Shown().size(), 1);
    }

    void leavingOtherWithoutRange() {
        TPrefsEnvironment env;
        TfrmVoviradudiror w(TfrmVoviradudiror::TStartup::Skip);
        TClinicSettings* c = w.ClinicSettings;
        // Focus only moves as it would for a user in a shown, active window, and this test depends
        // on the goal box gaining and losing it.
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.Header().GoalBox()->SetItemIndex(3);
        emit w.Header().GoalBox()->activated(3);
        c->btnNGClose->click(); // closed with X: "Other" stays
        QCOMPARE(w.Header().GoalBox()->Text(), QStringLiteral("Other"));
        // The goal box must really have the focus before the next step, or there would be nothing
        // to leave. The check retries because focus may arrive only after events are processed.
        QTRY_VERIFY(w.Header().GoalBox()->hasFocus());
        TMessageBoxScript boxes;
        boxes.Expect(QStringLiteral("INR Goal Range Required"), mb::IDOK,
                     QStringLiteral("No specific INR Goal Range entered."));
        // Moving on while "Other" still has no range must raise the box and then bring the focus
        // back to the goal box.
        w.Header().ClinicBox()->setFocus(Qt::TabFocusReason);
        VERIFY_BOXES(boxes);
        QTRY_VERIFY(w.Header().GoalBox()->hasFocus());
    }

    void goalKeyFilter() {
        TPrefsEnvironment env;
        TfrmVoviradudiror w(TfrmVoviradudiror::TStartup::Skip);
        w.Header().GoalBox()->setEditText(QString());
        // The keys go to the inner line edit one at a time, as typing would. The x, the a and the
        // exclamation mark are dropped; digits, the point and the hyphen pass, which leaves 4.0-5.
        QTest::keyClicks(w.Header().GoalBox()->lineEdit(), QStringLiteral("4x.0-a5!"));
        QCOMPARE(w.Header().GoalBox()->lineEdit()->text(), QStringLiteral("4.0-5"));
    }

private:
    // A failed check in here returns only from this helper. The calling test is marked as failed
    // but carries on with its next line.
    static void ClinicSettingsLabels(TfrmVoviradudiror& w) {
        TClinicSettings* c = w.ClinicSettings;
        QVERIFY(!c->lblAutoPrimIndicCap->isHidden());
        QCOMPARE(c->lblAutoPrimIndic->text(), QStringLiteral("Long-term anticoagulants"));
        QVERIFY(c->lblAutoSecIndic->isHidden());
    }
};

// Covers the preferences tab in the same way. Most settings reach the program state only through
// Apply, which is the btnCUpdate button, so the tests set controls, click it and then read the
// state.
class TestPtPreferences : public QObject {
    Q_OBJECT
private slots:
    void applyPersonsSentence_data() {
        QTest::addColumn<QString>("memo");
        QTest::addColumn<QString>("label");
        // Each memo line is one person. Ampersands are doubled because a Qt label can treat a
        // single one as a shortcut marker and not draw it; this applies both to the one joining
        // the persons and to the one inside "John & Ann".
        QTest::newRow("two persons") << "Mary Smith\nJohn & Ann"
                                     << "OK to leave anticoag message with Mary Smith,  && John && Ann.";
        QTest::newRow("one person") << "Mary"
                                    << "OK to leave anticoag message with Mary.";
    }
    void applyPersonsSentence() {
        QFETCH(QString, memo);
        QFETCH(QString, label);
        TPrefsEnvironment env;
        TfrmVoviradudiror w(TfrmVoviradudiror::TStartup::Skip);
        TPrefsArea* p = w.Prefs;
        // Ticking the box is what unlocks the memo, so it comes before the text is entered.
        p->ckbPmsg->setChecked(true);
        QVERIFY(p->memPeople->isEnabled());
        QVERIFY(!p->memPeople->isReadOnly());
        p->memPeople->setPlainText(memo);
        QCOMPARE(w.State().PeopleChanged, 1);
        TMessageBoxScript boxes;
        p->btnCUpdate->click();
        VERIFY_BOXES(boxes);
        QCOMPARE(p->lblPMsg->text(), label);
        QVERIFY(!p->lblPMsg->isHidden());
        // Apply writes the label but leaves the changed mark set.
        QCOMPARE(w.State().PeopleChanged, 1);
    }

    void applyWithoutPersons() {
        TPrefsEnvironment env;
        TfrmVoviradudiror w(TfrmVoviradudiror::TStartup::Skip);
        TPrefsArea* p = w.Prefs;
        p->ckbPmsg->setChecked(true);
        TMessageBoxScript boxes;
        // With an empty memo, Apply quietly takes the tick back and locks the memo, with no
        // message. The blank first line further down is handled differently and does raise one.
        p->btnCUpdate->click();
        QVERIFY(!p->ckbPmsg->isChecked());
        QVERIFY(p->memPeople->isReadOnly());
        QCOMPARE(w.State().PeopleChanged, 0);

        // A first line of blanks names nobody.
        p->ckbPmsg->setChecked(true);
        p->memPeople->setPlainText(QStringLiteral("  \nJohn"));
        boxes.Expect(QStringLiteral("Identify Person(s)"), mb::IDOK,
                     QStringLiteral("Please enter person(s) allowed to take message"));
        p->btnCUpdate->click();
        VERIFY_BOXES(boxes);
    }

    void applyCodesAndDischarge() {
        TPrefsEnvironment env;
        TfrmVoviradudiror w(TfrmVoviradudiror::TStartup::Skip);
        TPrefsArea* p = w.Prefs;
        TProgramState& s = w.State();
        p->ckbAMmeds->setChecked(true);
        p->ckbMsg->setChecked(true);
        p->ckbSA->setChecked(true);
        p->rbComp->setChecked(true);
        TMessageBoxScript boxes;
        // Nothing is asserted about the codes until this click, which turns the ticked boxes and
        // the chosen complexity into the values compared below.
        p->btnCUpdate->click();
        QCOMPARE(s.AmMedsCode, QStringLiteral("1"));
        QCOMPARE(s.MessageCode, QStringLiteral("2"));
        QCOMPARE(s.AgreementCode, QStringLiteral("Y"));
        QCOMPARE(s.ComplexityLevel, 1);
        QVERIFY(!Ctl<QLabel>(w, "lblComplex")->isHidden());
        QCOMPARE(Ctl<QLabel>(w, "lblMSG")->text(),
                 QStringLiteral("OK to leave anticoag information on answering machine. "));
        QCOMPARE(Ctl<QLabel>(w, "lblSign")->text(), QStringLiteral("Pt has a signed agreement."));

        // The discharge box acts on the controls at once, without Apply: it fills in today's date,
        // enables the stop date, disables the duration and clears both complexity buttons. The
        // complexity level is compared only after the next Apply.
        p->ckbDC->setChecked(true);
        QCOMPARE(p->edtStop->text(), QStringLiteral("6/12/2024"));
        QVERIFY(p->edtStop->isEnabled());
        QVERIFY(!p->edtDur->isEnabled());
        QVERIFY(!p->rbComp->isChecked() && !p->rbStand->isChecked());
        QCOMPARE(Ctl<QLabel>(w, "lblComplex")->text(), QStringLiteral("Inactive Patient"));
        p->btnCUpdate->click();
        QCOMPARE(s.ComplexityLevel, 2);

        p->ckbDC->setChecked(false);
        QVERIFY(p->edtStop->text().isEmpty());
        QVERIFY(!p->edtStop->isEnabled());
        // Taking the discharge back selects the standard level, not the complex one that was
        // chosen before it.
        QVERIFY(p->rbStand->isChecked());
        QVERIFY(Ctl<QLabel>(w, "lblComplex")->isHidden());
        VERIFY_BOXES(boxes);
    }

    void bridgingComments() {
        TPrefsEnvironment env;
        TfrmVoviradudiror w(TfrmVoviradudiror::TStartup::Skip);
        TPrefsArea* p = w.Prefs;
        TProgramState& s = w.State();
        // Before the dialog exists (start-up) the boxes open nothing.
        p->ckbBridgeComments->setChecked(true);
        // Unticks the box again, because Qt signals a toggle only on a real change and the later
        // tick has to count as one.
        p->ckbBridgeComments->setChecked(false);
        p->CreateBridgeCommentDlg();
        TBridgeCommentDlg* dlg = p->BridgeCommentDlg();
        QCOMPARE(dlg->windowTitle(), QStringLiteral("Bridging Comments"));
        s.BridgingComments = QStringList{QStringLiteral("old comment")};

        QString shown;
        // The handler must be in place before the tick. The dialog is modal, so setChecked doesn't
        // return until the handler has closed it.
        TDialogDriver::OnNextModal([&](QWidget* d) {
            auto* memo = d->findChild<QPlainTextEdit*>(QStringLiteral("memBridgeComments"));
            shown = memo->toPlainText();
            memo->setPlainText(QStringLiteral("Enoxaparin\t80 mg\nhold 24h"));
            TDialogDriver::Click(d, QStringLiteral("btnOK"));
        });
        p->ckbBridgeComments->setChecked(true);
        QVERIFY(!TDialogDriver::Missed());
        QCOMPARE(shown, QStringLiteral("old comment"));
        // The tab must come back as six spaces, which takes the ten letters of "Enoxaparin" to
        // column 16. Each memo line becomes one entry.
        QCOMPARE(s.BridgingComments, (QStringList{"Enoxaparin      80 mg", "hold 24h"}));
        // The box unticks itself once the dialog closes, so it can be ticked again to reopen it,
        // as the next step does.
        QVERIFY(!p->ckbBridgeComments->isChecked());

        // Cancel puts the memo back to the comments.
        TDialogDriver::OnNextModal([](QWidget* d) {
            d->findChild<QPlainTextEdit*>(QStringLiteral("memBridgeComments"))
                ->setPlainText(QStringLiteral("x"));
            TDialogDriver::Click(d, QStringLiteral("btnCancel"));
        });
        p->ckbBridgeComments->setChecked(true);
        QVERIFY(!TDialogDriver::Missed());
        QCOMPARE(dlg->Lines(), s.BridgingComments);

        // Cancelling the eligibility dialog empties the memo.
        TDialogDriver::OnNextModal([](QWidget* d) { TDialogDriver::Click(d, QStringLiteral("btnCancel")); });
        // This box opens a different dialog, yet cancelling it must clear the memo of the bridging
        // comments dialog.
        p->ckbBridging->setChecked(true);
        QVERIFY(!TDialogDriver::Missed());
        QVERIFY(dlg->Lines().isEmpty());
    }

    void drawDayRestriction() {
        TPrefsEnvironment env;
        TfrmVoviradudiror w(TfrmVoviradudiror::TStartup::Skip);
        TPrefsArea* p = w.Prefs;
        auto* days = w.findChild<QLabel*>(QStringLiteral("lblNoDraw"));
        QVERIFY(days);
        p->ckbRestrict->setChecked(true);
        QVERIFY(!p->pnlRestrict->isHidden());
        p->ckbRM->setChecked(true);
        p->ckbRF->setChecked(true);
        TMessageBoxScript boxes;
        boxes.Expect(QStringLiteral("Changes Applied on Completion"), mb::IDOK,
                     QStringLiteral("Changes will be made upon completion of the visit."));
        p->btnROK->click();
        VERIFY_BOXES(boxes);
        // Each ticked day adds its digit, Monday 1 and Friday 5, so the two together give "15".
        QCOMPARE(w.State().NoDrawDays, QStringLiteral("15"));
        QCOMPARE(days->text(), QStringLiteral("Mon Fri"));
        QVERIFY(!w.NextDraw->pnlNoDraw->isHidden());
        QCOMPARE(p->btnROK->text(), QStringLiteral("&Revise"));
        // Wide enough for its caption, and never narrower than the panel's 50 pixels.
        const int revise = p->btnROK->maximumWidth();
        QVERIFY(revise >= 50);
        // Measured without the ampersand, which only marks the shortcut key and isn't drawn. Using
        // the button's own font keeps the check valid whatever font the platform supplies.
        QVERIFY(revise > p->btnROK->fontMetrics().horizontalAdvance(QStringLiteral("Revise")));

        // Cancel undoes the whole restriction: the tick, the chosen days, both panels and the
        // button's caption and width.
        p->btnRCan->click();
        QVERIFY(!p->ckbRestrict->isChecked());
        QVERIFY(!p->ckbRM->isChecked() && !p->ckbRF->isChecked());
        QVERIFY(p->pnlRestrict->isHidden());
        QVERIFY(w.NextDraw->pnlNoDraw->isHidden());
        QCOMPARE(p->btnROK->text(), QStringLiteral("&OK"));
        QVERIFY(p->btnROK->maximumWidth() >= 20);
        QVERIFY(p->btnROK->maximumWidth() < revise);
    }

    void longDurationFromTheRecord() {
        TPrefsEnvironment env;
        TfrmVoviradudiror w(TfrmVoviradudiror::TStartup::Skip);
        TPrefsArea* p = w.Prefs;
        // Thirty-four characters, more than can be typed. A maximum length set on a Qt line edit
        // would also cut text set by code, so the limits have to be applied to key presses for
        // this text to survive.
        const QString loaded(34, QLatin1Char('9'));
        p->edtDur->setText(loaded);
        QCOMPARE(p->edtDur->text(), loaded); // a longer text from the record is kept whole
        TMessageBoxScript boxes;
        boxes.Expect(QStringLiteral("Long Duration"), mb::IDOK, QStringLiteral("Reached character limit"));
        // The first key pressed in the overlong text raises the message and cuts the text to 30
        // characters; the typed 1 isn't added.
        QTest::keyClick(p->edtDur, Qt::Key_1);
        VERIFY_BOXES(boxes);
        QCOMPARE(p->edtDur->text(), loaded.left(30));

        // Typing stops at twelve characters.
        p->edtDur->clear();
        // Fifteen characters are typed and the last three are ignored. This limit of 12 is
        // separate from the cut to 30 above.
        QTest::keyClicks(p->edtDur, QStringLiteral("1234567890ABCDE"));
        QCOMPARE(p->edtDur->text(), QStringLiteral("1234567890AB"));
    }

    void saveExitWithDischarge_data() {
        QTest::addColumn<QString>("eraseReply");
        QTest::addColumn<bool>("warned");
        QTest::newRow("erased") << "1^" << false;
        // The second piece of a refusal is the reason, which must appear as the first line of the
        // warning.
        QTest::newRow("not erased") << "0^No discharge title" << true;
    }
    void saveExitWithDischarge() {
        QFETCH(QString, eraseReply);
        QFETCH(bool, warned);
        TPrefsEnvironment env;
        env.Reply(rpc::TErase, {eraseReply});
        TfrmVoviradudiror w(TfrmVoviradudiror::TStartup::Skip);
        TPrefsArea* p = w.Prefs;
        TProgramState& s = w.State();
        s.PatientId = QStringLiteral("77");
        s.UserId = QStringLiteral("5");
        // Only the part before the semicolon, "EAST", is filed, under subscript 8.
        s.ClinicKey = QStringLiteral("EAST;12");
        s.StoredSaveMode = QStringLiteral("SAVE");
        s.ClinicParameters.ClinicId = QStringLiteral("12");
        w.Header().GoalBox()->SetText(QStringLiteral("2.0-3.0"));
        w.Header().IndicationBox()->SetItems({"DVT^I82.40", "Other"});
        w.Header().IndicationBox()->SetItemIndex(0);
        w.ClinicSettings->edtICD9->setText(QStringLiteral("I82.40"));
        p->edtSDate->setText(QStringLiteral("01/02/24"));
        p->memSpInE->setPlainText(QStringLiteral("Line 1\nLine 2"));
        s.RisksChanged = 0;
        // Ticking the discharge box sets the stop date that is filed below, without Apply being
        // clicked first.
        p->ckbDC->setChecked(true);

        TMessageBoxScript boxes;
        // The first answer is No. It must leave everything as it was, so nothing is filed and the
        // program keeps running.
        boxes.Expect(QStringLiteral("Update Preferences & Exit"), mb::IDNO);
        p->btnSExit->click();
        QVERIFY(env.Requests(rpc::AddTop).isEmpty());
        QVERIFY(!w.ProgramEnded());

        boxes.Expect(
            QStringLiteral("Update Preferences & Exit"), mb::IDYES,
            QStringLiteral("This will update heading information in the file and exit the program. No flow "
                           "sheet entry will be made. OK?"));
        // The warning comes after the confirmation, so it is scripted second. It doesn't hold up
        // the exit: the program must end in both rows.
        if (warned)
            boxes.Expect(QStringLiteral("Clinic Parameter Undefined"), mb::IDOK,
                         QStringLiteral("No discharge title\r\nPlease notify your CAC."));
        p->btnSExit->click();
        VERIFY_BOXES(boxes);
        QVERIFY(w.ProgramEnded());

        const QList<TRpcRequest> filed = env.Requests(rpc::AddTop);
        // One filing for two clicks, since the first was answered No.
        QCOMPARE(filed.size(), 1);
        const TRpcRequest& r = filed.at(0);
        QCOMPARE(r.Params.size(), 1);
        QCOMPARE(int(r.Params.at(0).PType), int(TRpcParam::List));
        QStringList subscripts;
        for (const auto& item : r.Params.at(0).Mult)
            subscripts << item.first;
        QCOMPARE(subscripts, (QStringList{"0", "1", "2", "3", "4", "5", "6", "7", "8"}));
        QCOMPARE(Item(r, "0"), QStringLiteral("77"));
        const QString line = Item(r, "1");
        // Nineteen carets make twenty pieces. The count has to hold even when pieces are empty,
        // because each value is found by its position.
        QCOMPARE(line.count(QLatin1Char('^')), 19);
        QCOMPARE(Piece(line, 2), QStringLiteral("2.0-3.0"));
        // The name and the code are joined with an equals sign, as a caret would split them into
        // two pieces.
        QCOMPARE(Piece(line, 3), QStringLiteral("DVT=I82.40"));
        QCOMPARE(Piece(line, 4), QString()); // a discharged patient has no next draw
        // Dates go in the server's form: the start as typed there, the stop date set by the discharge.
        QCOMPARE(Piece(line, 5), QStringLiteral("01/02/2024"));
        // The screen form 6/12/2024 is padded to two digits for filing, just as the year typed as
        // 24 is written out in full.
        QCOMPARE(Piece(line, 6), QStringLiteral("06/12/2024"));
        QCOMPARE(Piece(line, 10), QStringLiteral("2"));
        QCOMPARE(Piece(line, 13), QStringLiteral("SAVE"));
        QCOMPARE(Piece(line, 16), QStringLiteral("5"));
        // The memo's line break becomes a caret, so several lines fit in one entry.
        QCOMPARE(Item(r, "2"), QStringLiteral("Line 1^Line 2"));
        QCOMPARE(Item(r, "3"), QString());
        QCOMPARE(Item(r, "8"), QStringLiteral("EAST"));

        const QList<TRpcRequest> erase = env.Requests(rpc::TErase);
        // The erase request goes out once in either row, with the patient first and the clinic ID
        // second.
        QCOMPARE(erase.size(), 1);
        QCOMPARE(erase.at(0).Params.value(0).Value, QStringLiteral("77"));
        QCOMPARE(erase.at(0).Params.value(1).Value, QStringLiteral("12"));
    }

    void leavingTheTabApplies() {
        TPrefsEnvironment env;
        TfrmVoviradudiror w(TfrmVoviradudiror::TStartup::Skip);
        // The preferences page has to be the current one first, because leaving it is what applies
        // the settings.
        w.ShowPage(TPage::Preferences);
        w.Prefs->ckbAMmeds->setChecked(true);
        TMessageBoxScript boxes;
        // Apply is never clicked in this test, so the code can only come from the page change.
        w.ShowPage(TPage::Demographics);
        QCOMPARE(w.State().AmMedsCode, QStringLiteral("1"));
    }
};

// Both classes use Q_OBJECT inside a .cpp file, so the generated .moc file must be included after
// their definitions.
TESSALINE_TEST(TestClinicSettings)
TESSALINE_TEST(TestPtPreferences)
#include "tst_prefs_gui.moc"
