// The service-connection answers, the "Visit Related To" rules, the "Service
// Connection" dialog and the encounter step, against the scripted broker server.
#include "fClinicSettings.h"
#include "fComplications.h"
#include "fDialogDriver.h"
#include "fDosing.h"
#include "fEncounter.h"
#include "fHeader.h"
#include "fMain.h"
#include "fNewEntry.h"
#include "fOutsideLab.h"
#include "fQEV.h"
#include "fQWControls.h"
#include "mVisitRelatedGui.h"
#include "uBrokerTestClient.h"
#include "uMessageBoxScript.h"
#include "uRoutines.h"
#include "uScriptedSession.h"
#include "uTestRegistry.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QtTest>

namespace {
// Scripted replies to the questions call: eight pieces of allowed^default in the order SC, AO, IR,
// EC, MST, HNC, CV, SHAD. Here SC has a default of 1 but is not allowed, so no question may be
// asked.
const char* const kNoneAllowed = "0^1;0^0;0^0;0^0;0^0;0^0;0^0;0^0";
// Only the SC question is allowed, so the dialog has to open and needs just that one answer.
const char* const kOnlySC = "1^0;0^0;0^0;0^0;0^0;0^0;0^0;0^0";

// Builds the whole message expected on the wire, with the parameters as literals in the given
// order. Comparing it with a recorded call therefore checks the number, order and text of the
// parameters at once.
QByteArray Call(const char* name, const QStringList& literals) {
    QByteArray params;
    for (const QString& l : literals)
        params += testmsg::Literal(l.toLatin1());
    return testmsg::Rpc(name, params);
}

// The main window without start-up, a visit ready for its encounter step.
class TEncounterMain : public TfrmVoviradudiror {
public:
    TEncounterMain() : TfrmVoviradudiror(TStartup::Skip) {
        TProgramState& s = State();
        s.PatientId = QStringLiteral("100");
        s.UserId = QStringLiteral("12345");
        s.EncounterDateTime = QStringLiteral("3240314.1000");
        // The three locations match the kinds of visit: office takes the first, telephone the
        // second, and a visit that is not filed takes NON-COUNT.
        s.ClinicParameters.EncounterLocations = {"ANTICOAG CLINIC", "ANTICOAG TELEPHONE", "NON-COUNT"};
        s.ClinicParameters.EncounterCreditCode = QStringLiteral("99");
        s.ClinicParameters.VisitCodeSubsequentOffice = QStringLiteral("9921A");
        s.ClinicParameters.VisitCodePhoneSimple = QStringLiteral("9936T");
        s.ClinicParameters.AutoPrimaryIndicationCode = QStringLiteral("Z79.01");
        s.ClinicParameters.AutoPrimaryIndicationText = QStringLiteral("Long term use of anticoagulants");
        Header().IndicationBox()->AddItem(QStringLiteral("Atrial fibrillation"));
        Header().IndicationBox()->SetItemIndex(0);
        // The blanks around the code are deliberate: the exit tab shows them unchanged, while
        // ExpectedFiling has the bare I48.91, so filing must trim.
        ClinicSettings->edtICD9->setText(QStringLiteral(" I48.91 "));
        // As the clinic parameters leave it for a clinic that files encounters.
        EnableChildControls(Encounter->gbxQEV, true);
        // A new window starts with this box ticked, and FileEncounter would then send nothing.
        Encounter->ckbNone->setChecked(false);
    }
};

// The parameters of one filing in the order they are sent, with the fixed pieces taken from what
// TEncounterMain sets up. The second one joins provider, credit code, visit code, diagnosis and
// answers with bars: provider 777~12345 and visit 9936T begin it as "777~12345|99|9936T|I48.91|".
// The last parameter is a code and text pair with both halves empty.
QStringList ExpectedFiling(const QString& provider, const QString& visit, const QString& sc,
                           const QString& location, const QString& cls) {
    return {"100",
            provider + "|99|" + visit + "|I48.91|" + sc,
            location,
            "3240314.1000",
            cls,
            "Atrial fibrillation",
            "Z79.01^Long term use of anticoagulants",
            "^"};
}
} // namespace

// The first tests work on the answer record, the parser and the question widget alone; the later
// ones run the dialog and the main window against replies queued in a TScriptedSession. Each test
// builds its own objects, so none depends on what another left behind.
class TestEncounter : public QObject {
    Q_OBJECT
private slots:
    void scString_data() {
        // An answer is -1 for not answered, 0 for No and 1 for Yes. Unanswered conditions still
        // appear in the text, with nothing after the tilde, so the eight keys keep their places.
        QTest::addColumn<QVector<int>>("answers");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << QVector<int>{-1, -1, -1, -1, -1, -1, -1, -1}
                              << "^SC~^AO~^IR~^EC~^MST~^HNC~^CV~^SHAD~";
        QTest::newRow("SC yes, CV no")
            << QVector<int>{1, -1, -1, -1, -1, -1, 0, -1} << "^SC~1^AO~^IR~^EC~^MST~^HNC~^CV~0^SHAD~";
        QTest::newRow("all answered")
            << QVector<int>{0, 1, 0, 1, 0, 1, 0, 1} << "^SC~0^AO~1^IR~0^EC~1^MST~0^HNC~1^CV~0^SHAD~1";
    }
    void scString() {
        QFETCH(QVector<int>, answers);
        QFETCH(QString, text);
        TQEVData d;
        QVERIFY(!d.SCChanged());
        // The cast makes the vector index the condition, so the rows must list answers in the
        // order of TSCCondition.
        for (int c = 0; c < scCount; ++c)
            d.SetRelated(TSCCondition(c), answers[c]);
        QCOMPARE(d.GetSCString(), text);
    }

    void changeMarkOnlyOnADifferentValue() {
        TQEVData d;
        // -1 is already the value of a new record, so setting it again must not count as a change.
        d.SetSCRelated(-1);
        QVERIFY(!d.SCChanged());
        d.SetCVRelated(1);
        QVERIFY(d.SCChanged());
        // Clear must reset the change mark along with the answers; otherwise an emptied record
        // would still look edited.
        d.Clear();
        QCOMPARE(d.CVRelated(), -1);
        QVERIFY(!d.Updated());
    }

    void conditionsParsed() {
        // Mixes good pieces with damaged ones. In "x^1" the first half is not 1, so IR is not
        // allowed but its default still counts; the empty piece and the bare "0" leave EC and MST
        // not allowed.
        const TSCConditions c = ParseSCConditions(QStringLiteral("1^0;0^1;x^1;;0;0^0;1^1;0^0"));
        QVERIFY(c.SCAllow && !c.SCDflt);
        QVERIFY(!c.AOAllow && c.AODflt);
        QVERIFY(!c.IRAllow && c.IRDflt);
        QVERIFY(!c.ECAllow && !c.MSTAllow);
        QVERIFY(c.CVAllow && c.CVDflt);
        QVERIFY(c.AskAny);
        // AskAny follows the allowed halves only: this reply has a default of 1 for SC and still
        // asks nothing. An empty reply asks nothing either.
        QVERIFY(!ParseSCConditions(QString::fromLatin1(kNoneAllowed)).AskAny);
        QVERIFY(!ParseSCConditions(QString()).AskAny);
    }

    // SC Yes clears and disables the exposures, even answered ones; taking it back
    // enables them again, empty. An exposure answered Yes makes SC No.
    void serviceConnectionRules() {
        TfraVisitRelated f;
        // Everything is allowed except CV, the seventh piece, so the checks below can tell a box
        // disabled by the SC rule from one that was never asked.
        f.InitAllow(ParseSCConditions(QStringLiteral("1^0;1^0;1^0;1^0;1^0;1^0;0^0;1^0")));
        TQEVData d;
        f.InitRelated(d);
        QVERIFY(!f.chkCVYes->isChecked()); // CV not asked here
        f.chkAOYes->setChecked(true);
        QVERIFY(f.chkSCNo->isChecked());
        QVERIFY(!f.chkSCYes->isChecked());
        // Puts a No among the exposures beside the Yes on AO, so the next step shows that both
        // kinds of answer are cleared.
        f.chkIRNo->setChecked(true);
        f.chkSCYes->setChecked(true);
        QVERIFY(!f.chkSCNo->isChecked());
        for (QCheckBox* b : {f.chkAOYes, f.chkAONo, f.chkIRYes, f.chkIRNo, f.chkECYes, f.chkSHDNo}) {
            QVERIFY(!b->isChecked());
            QVERIFY(!b->isEnabled());
        }
        // MST is not one of the exposures that SC Yes covers, so it stays open. CV stays disabled
        // because it was not allowed in the first place.
        QVERIFY(f.chkMSTYes->isEnabled());
        QVERIFY(!f.chkCVYes->isEnabled());
        f.chkSCYes->setChecked(false);
        QVERIFY(f.chkAOYes->isEnabled() && f.chkIRNo->isEnabled());
        QVERIFY(!f.chkAOYes->isChecked() && !f.chkIRNo->isChecked());
        f.chkMSTNo->setChecked(true);
        // The two boxes of a question exclude each other, so ticking Yes must take the tick off
        // No.
        f.chkMSTYes->setChecked(true);
        QVERIFY(!f.chkMSTNo->isChecked());
        f.GetRelated(d);
        // MST is the only answer left: SC was taken back, and the exposures came back empty
        // instead of regaining their old ticks.
        QCOMPARE(d.GetSCString(), QStringLiteral("^SC~^AO~^IR~^EC~^MST~1^HNC~^CV~^SHAD~"));
    }

    // Earlier answers come back on allowed boxes only; CV unanswered starts at Yes.
    void answersOfferedAgain() {
        TfraVisitRelated f;
        f.InitAllow(ParseSCConditions(QStringLiteral("1^0;0^0;0^0;0^0;1^0;0^0;1^0;0^0")));
        TQEVData d;
        d.SetSCRelated(0);
        // AO is not allowed in this reply. Its earlier Yes must not reach the box, and GetRelated
        // then overwrites it, so the text ends with an empty AO.
        d.SetAORelated(1);
        d.SetMSTRelated(1);
        f.InitRelated(d);
        QVERIFY(f.chkSCNo->isChecked());
        QVERIFY(!f.chkAOYes->isChecked() && !f.chkAOYes->isEnabled());
        QVERIFY(f.chkMSTYes->isChecked());
        QVERIFY(f.chkCVYes->isChecked());
        f.GetRelated(d);
        // CV was never answered in the record, yet comes out as 1 because InitRelated ticked its
        // Yes box.
        QCOMPARE(d.GetSCString(), QStringLiteral("^SC~0^AO~^IR~^EC~^MST~1^HNC~^CV~1^SHAD~"));
    }

    // The first missing answer is named; an exposure needs no answer once SC is Yes.
    void okChecksRequiredAnswers_data() {
        QTest::addColumn<QString>("allowed");
        QTest::addColumn<QStringList>("checked");
        QTest::addColumn<QString>("caption");
        // SHAD is allowed here as well and left open. SC Yes covers both exposures, so OK goes
        // through without a warning.
        QTest::newRow("AO asked, SC yes")
            << "1^0;1^0;0^0;0^0;0^0;0^0;0^0;1^0" << QStringList{"chkSCYes"} << "";
        QTest::newRow("AO asked, SC no") << "1^0;1^0;0^0;0^0;0^0;0^0;0^0;0^0" << QStringList{"chkSCNo"}
                                         << "Agent Orange Exposure Required";
        // Both questions are open, and the warning must name the one that comes first.
        QTest::newRow("MST before HNC")
            << "0^0;0^0;0^0;0^0;1^0;1^0;0^0;0^0" << QStringList{} << "MST Required";
        // A name ending in an exclamation mark means the box is to be unticked. CV starts at Yes,
        // so this is how the row makes its answer missing; the caption is the one used for SC too.
        QTest::newRow("CV unticked") << "0^0;0^0;0^0;0^0;0^0;0^0;1^0;0^0" << QStringList{"chkCVYes!"}
                                     << "Service Connection Required";
        QTest::newRow("SHAD, SC not asked")
            << "0^0;0^0;0^0;0^0;0^0;0^0;0^0;1^0" << QStringList{} << "Shipboard Hazard and Defence Required";
        QTest::newRow("all answered")
            << "1^0;0^0;0^0;0^0;1^0;0^0;1^0;0^0" << QStringList{"chkSCNo", "chkMSTNo"} << "";
    }
    void okChecksRequiredAnswers() {
        QFETCH(QString, allowed);
        QFETCH(QStringList, checked);
        QFETCH(QString, caption);
        TScriptedSession env(QDateTime(QDate(2024, 3, 14), QTime(10, 0)));
        // Both replies must be queued before initialize, which loads the disability summary and
        // the allowed questions.
        env.Reply(rpc::ScDisabilities, {});
        env.Reply(rpc::ScSelection, {allowed});
        TQEVData answers;
        TfrmQEV dlg(answers);
        dlg.initialize("100", "3240314.1000", "ANTICOAG CLINIC");
        for (const QString& name : checked) {
            // For "chkCVYes!" the box looked up is chkCVYes and it is set to false; a name without
            // the mark is set to true.
            const bool untick = name.endsWith('!');
            dlg.findChild<QCheckBox*>(untick ? name.chopped(1) : name)->setChecked(!untick);
        }
        TMessageBoxScript boxes;
        if (!caption.isEmpty())
            boxes.Expect(caption);
        // The handler is called directly, without showing the dialog, so the result can be read
        // right after: mrOK when the answers are complete, mrRetry when one is missing.
        dlg.btnOKClick();
        QCOMPARE(dlg.result(), caption.isEmpty() ? int(TfrmQEV::mrOK) : int(TfrmQEV::mrRetry));
        VERIFY_BOXES(boxes);
    }

    void groupOnTheExitTab() {
        TEncounterMain w;
        auto* g = w.Page(TPage::Exit)->findChild<QGroupBox*>(QStringLiteral("gbxQEV"));
        QVERIFY(g);
        QCOMPARE(g->title(), QStringLiteral("QEV Data"));
        for (const char* name :
             {"rbPhoneS", "rbPhoneC", "rbLetter", "rbOVisit", "rbSoffice", "rbOclass", "ckbNone"})
            QCOMPARE(w.findChild<QWidget*>(QLatin1String(name))->parentWidget(), g);
        QCOMPARE(w.Encounter->ckbNone->text(), QStringLiteral("Do not file data for this visit"));
        QCOMPARE(w.Encounter->edtICDPrimCode->text(), QStringLiteral(" I48.91 "));
        QVERIFY(w.Encounter->edtICDPrimCode->isReadOnly());
        // Before the clinic's parameters are known nothing is filed.
        TfrmVoviradudiror fresh(TfrmVoviradudiror::TStartup::Skip);
        // This window never went through the set-up in TEncounterMain, so it shows the starting
        // state: the box ticked, the group and its buttons disabled.
        QVERIFY(fresh.Encounter->ckbNone->isChecked());
        QVERIFY(!fresh.Encounter->gbxQEV->isEnabled() && !fresh.Encounter->rbSoffice->isEnabled());
    }

    // No question allowed: no dialog, the answers filed as they stand.
    void noQuestionsNoDialog_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("cosigner");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("office") << "rbSoffice"
                                << ""
                                << ExpectedFiling("12345", "9921A", "^SC~^AO~^IR~^EC~^MST~^HNC~^CV~^SHAD~",
                                                  "ANTICOAG CLINIC", "A");
        // The cosigner goes in front of the user, joined by a tilde. The telephone visit also
        // changes the location, the visit code and the class, from A to T.
        QTest::newRow("phone, cosigned")
            << "rbPhoneS"
            << "777"
            << ExpectedFiling("777~12345", "9936T", "^SC~^AO~^IR~^EC~^MST~^HNC~^CV~^SHAD~",
                              "ANTICOAG TELEPHONE", "T");
    }
    void noQuestionsNoDialog() {
        QFETCH(QString, button);
        QFETCH(QString, cosigner);
        QFETCH(QStringList, expected);
        TScriptedSession env(QDateTime(QDate(2024, 3, 14), QTime(10, 0)));
        env.Reply(rpc::ScDisabilities, {"Service Connected: NO"});
        env.Reply(rpc::ScSelection, {kNoneAllowed});
        env.Reply(rpc::QevSet, {"1"});
        TMessageBoxScript boxes;
        TEncounterMain w;
        w.State().ChosenCosignerId = cosigner;
        w.findChild<QRadioButton*>(button)->setChecked(true);
        // The coding has to be derived after the button is chosen and before filing, because
        // FileEncounter sends the visit code and location worked out here.
        w.Encounter->DeriveVisitCoding();
        QVERIFY(w.Encounter->FileEncounter());
        QCOMPARE(w.State().FiledIndication, QStringLiteral("Atrial fibrillation"));
        // The questions are asked for the derived location, which is the third filing parameter,
        // so expected[2] serves both calls.
        QCOMPARE(env.Calls(rpc::ScSelection),
                 QList<QByteArray>{Call(rpc::ScSelection, {"100", "3240314.1000", expected[2]})});
        QCOMPARE(env.Calls(rpc::QevSet), QList<QByteArray>{Call(rpc::QevSet, expected)});
        // The summary is loaded into the dialog even though the dialog is never shown.
        QCOMPARE(w.Encounter->QEVDlg()->memSvcConn->toPlainText(), QStringLiteral("Service Connected: NO"));
        VERIFY_BOXES(boxes);
    }

    // "Do not file data for this visit": nothing is asked or filed.
    void noneCheckedFilesNothing() {
        TScriptedSession env(QDateTime(QDate(2024, 3, 14), QTime(10, 0)));
        TEncounterMain w;
        w.Encounter->ckbNone->setChecked(true);
        w.Encounter->DeriveVisitCoding();
        QCOMPARE(w.State().VisitTypeCode, QStringLiteral("0"));
        QCOMPARE(w.State().EncounterLocation, QStringLiteral("NON-COUNT"));
        QVERIFY(w.Encounter->FileEncounter());
        // Not a single message may go out, so the summary and the questions are skipped along with
        // the filing.
        QVERIFY(env.Messages().isEmpty());
    }

    // OK without the SC answer warns and brings the dialog back as it was left;
    // answered No, it files ^SC~0.
    void missingAnswerAsksAgain() {
        TScriptedSession env(QDateTime(QDate(2024, 3, 14), QTime(10, 0)));
        env.Reply(rpc::ScDisabilities, {"Service Connected: 10%"});
        env.Reply(rpc::ScSelection, {kOnlySC});
        env.Reply(rpc::QevSet, {"1"});
        TMessageBoxScript boxes;
        boxes.Expect("Service Connection Required", mb::IDOK,
                     "Need to choose Yes or No for Service Connected Condition to receive QEV credit.");
        TEncounterMain w;
        w.Encounter->rbSoffice->setChecked(true);
        w.Encounter->DeriveVisitCoding();
        int shown = 0;
        // The second handler is installed inside the first, before OK is clicked, because that
        // click leads to the warning and then to the dialog's second showing.
        TDialogDriver::OnNextModal([&](QWidget* d) {
            ++shown;
            QCOMPARE(d->windowTitle(), QStringLiteral("Service Connection"));
            TDialogDriver::OnNextModal([&](QWidget* again) {
                ++shown;
                auto* no = again->findChild<QCheckBox*>(QStringLiteral("chkSCNo"));
                // The box must be open and still empty: the failed OK neither answers the question
                // nor locks it.
                QVERIFY(no->isEnabled() && !no->isChecked());
                no->setChecked(true);
                TDialogDriver::Click(again, QStringLiteral("btnOK"));
            });
            TDialogDriver::Click(d, QStringLiteral("btnOK"));
        });
        QVERIFY(w.Encounter->FileEncounter());
        // A failed check inside a handler only leaves that handler, so the count is what shows
        // that the dialog really came up twice.
        QCOMPARE(shown, 2);
        QCOMPARE(w.State().SCAnswers.SCRelated(), 0);
        QCOMPARE(env.Calls(rpc::QevSet),
                 QList<QByteArray>{Call(rpc::QevSet, ExpectedFiling("12345", "9921A",
                                                                    "^SC~0^AO~^IR~^EC~^MST~^HNC~^CV~^SHAD~",
                                                                    "ANTICOAG CLINIC", "A"))});
        VERIFY_BOXES(boxes);
    }

    // Cancel stops the completion: nothing filed, the answers kept for next time.
    void cancelFilesNothing() {
        TScriptedSession env(QDateTime(QDate(2024, 3, 14), QTime(10, 0)));
        env.Reply(rpc::ScDisabilities, {"Service Connected: 10%"});
        env.Reply(rpc::ScSelection, {kOnlySC});
        TMessageBoxScript boxes;
        TEncounterMain w;
        w.Encounter->rbSoffice->setChecked(true);
        w.Encounter->DeriveVisitCoding();
        TDialogDriver::OnNextModal([](QWidget* d) {
            // An answer is ticked before Cancel so that the test can tell a discarded answer from
            // one never given.
            d->findChild<QCheckBox*>(QStringLiteral("chkSCYes"))->setChecked(true);
            TDialogDriver::Click(d, QStringLiteral("btnCancel"));
        });
        QVERIFY(!w.Encounter->FileEncounter());
        QVERIFY(env.Calls(rpc::QevSet).isEmpty());
        // Answers reach the run's record only through OK.
        QCOMPARE(w.State().SCAnswers.SCRelated(), -1);
        VERIFY_BOXES(boxes);
        QVERIFY(!TDialogDriver::Missed());
    }
};

// The moc include below is needed because the class with Q_OBJECT is defined in this source file
// and not in a header.
TESSALINE_TEST(TestEncounter)
#include "tst_encounter.moc"
