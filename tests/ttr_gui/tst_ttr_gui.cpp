// The advice widgets on their own: the patient's and the clinic's time in
// range against the scripted broker server, and the dose advice panel, which
// never calls the server and hands on a week only when it is accepted.
#include "fClinicTtr.h"
#include "fDoseAdvice.h"
#include "fTtrPanel.h"
#include "uBrokerTestClient.h"
#include "uFormats.h"
#include "uMessageBoxScript.h"
#include "uRoutines.h"
#include "uScriptedSession.h"
#include "uTestRegistry.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QtTest>

namespace {
// Each test builds its session on one fixed moment, 14 March 2024 10:00. The scripted replies end
// on the same day: 3240314 is a date with the year counted from 1700, so 324 is 2024.
class TEnv : public TScriptedSession {
public:
    TEnv() : TScriptedSession(QDateTime(QDate(2024, 3, 14), QTime(10, 0))) {}
};

// Builds the request a panel is expected to send: the routine's name and one literal parameter.
// The tests compare it as a whole with the recorded calls, so another name, a second parameter or
// an extra call makes the comparison fail.
QByteArray Call(const char* name, const QByteArray& literal) {
    return testmsg::Rpc(name, testmsg::Literal(literal));
}

// The workstation's formats for one test, put back afterwards.
struct TLocaleScope {
    explicit TLocaleScope(const QString& name) { TWorkstationFormats::Instance().SetLocale(QLocale(name)); }
    // Goes back to the C locale rather than to the one set before, so two scopes must not be
    // nested. Doing it in the destructor matters because a failed QCOMPARE returns from the test
    // at once, and the next test would otherwise run with this one's formats.
    ~TLocaleScope() { TWorkstationFormats::Instance().SetLocale(QLocale::c()); }
};

// A cell without an item reads as an empty text, so an unfilled table shows up as a failed
// comparison instead of a crash.
QStringList Row(const QTableWidget* t, int r) {
    QStringList out;
    for (int c = 0; c < t->columnCount(); ++c)
        out << (t->item(r, c) ? t->item(r, c)->text() : QString());
    return out;
}
} // namespace

// No panel is handed the session, so each test creates its TEnv before the panel. Locals are
// destroyed in reverse order, which keeps the session alive until the panel is gone.
class TestTtrGui : public QObject {
    Q_OBJECT
private slots:
    void patientFigures() {
        TEnv env;
        TMessageBoxScript boxes;
        TTtrPanel p;
        QCOMPARE(p.objectName(), QStringLiteral("gbxTTR"));
        // Pieces of a figure line: period, percent, days counted, days in range, long intervals
        // left out, first and last date. Here 187.5 of 300 days is 62.5 %, and 1472.1 of 2100 is
        // 70.1 %. The GAP line carries the longest interval that still counts.
        env.Reply(rpc::TslTtr, {"12M^62.5^300^187.5^0^3230314^3240314",
                                "ALL^70.1^2100^1472.1^2^3150101^3240314", "GAP^56"});
        p.Load(QStringLiteral("100"));
        QCOMPARE(env.Calls(rpc::TslTtr), QList<QByteArray>{Call(rpc::TslTtr, "100")});
        QCOMPARE(p.lblTtrYear->text(), QStringLiteral("62.5%"));
        QCOMPARE(p.lblTtrYearDays->text(), QStringLiteral("of 300 days (last 12 months)"));
        QCOMPARE(p.lblTtrWhole->text(), QStringLiteral("70.1%"));
        // The remark on long intervals appears for the count of 2 here, while the year's line
        // above, with a count of 0, ends without it.
        QCOMPARE(p.lblTtrWholeDays->text(),
                 QStringLiteral("of 2,100 days (whole record); 2 long intervals left out"));
        QVERIFY(p.lblTtrRule->text().contains(QStringLiteral("more than 56 days")));
        QVERIFY(p.lblTtrRule->text().contains(QStringLiteral("Rosendaal")));

        // No day counted: "None", and the rule still stated.
        env.Reply(rpc::TslTtr, {"12M^^0^0.0^0^3230314^3240314", "ALL^^0^0.0^0^^", "GAP^90"});
        // The same panel is loaded again, so the figures of the first reply have to be replaced.
        // The gap goes from 56 to 90 as well, which shows that the rule's text follows the GAP
        // line and is not fixed in the panel.
        p.Load(QStringLiteral("100"));
        QCOMPARE(p.lblTtrYear->text(), QStringLiteral("None"));
        QCOMPARE(p.lblTtrWhole->text(), QStringLiteral("None"));
        QVERIFY(p.lblTtrRule->text().contains(QStringLiteral("more than 90 days")));
        VERIFY_BOXES(boxes);
    }

    void patientFiguresInTheWorkstationsFormat() {
        TEnv env;
        TLocaleScope de(QStringLiteral("de_DE"));
        TTtrPanel p;
        // The reply keeps its decimal point whatever the workstation's locale; the panel does the
        // conversion. 1300 days are used so that a group separator appears. As 187.5 of 1300 is
        // not 62.5 %, the expected text also shows that the percent is taken from its own piece
        // and not worked out again.
        env.Reply(rpc::TslTtr, {"12M^62.5^1300^187.5^0^3230314^3240314",
                                "ALL^70.1^2100^1472.1^0^3150101^3240314", "GAP^56"});
        p.Load(QStringLiteral("100"));
        QCOMPARE(p.lblTtrYear->text(), QStringLiteral("62,5%"));
        QCOMPARE(p.lblTtrYearDays->text(), QStringLiteral("of 1.300 days (last 12 months)"));
    }

    void serverTroubleStaysInThePanel() {
        TEnv env;
        TMessageBoxScript boxes;
        TTtrPanel p;
        // The scripted error has to end up in the panel's rule label, with "None" as the figure,
        // and must not leave Load() as an exception or open a box.
        env.Fail(rpc::TslTtr, "Patient \"999\" is not known to this server.");
        p.Load(QStringLiteral("999"));
        QCOMPARE(p.lblTtrYear->text(), QStringLiteral("None"));
        QVERIFY2(p.lblTtrRule->text().startsWith(QStringLiteral("Time in range is not available")),
                 qPrintable(p.lblTtrRule->text()));
        // A reply that is not the routine's: never shown as figures.
        env.Reply(rpc::TslTtr, {"1"});
        p.Load(QStringLiteral("100"));
        QVERIFY(p.lblTtrRule->text().contains(QStringLiteral("no time in range")));
        VERIFY_BOXES(boxes);
    }

    void clinicFigures() {
        TEnv env;
        TMessageBoxScript boxes;
        TClinicTtrPanel c;
        c.SetClinic(QStringLiteral("7"));
        // Pieces of the first line: mean percent, patients counted, patients under the limit,
        // their percent, the gap in days and the limit. So 2 of 4 patients is 50.0 %, under 65 %.
        // Each further line is one patient: record number, name, the number shown in the second
        // column, percent and days counted.
        env.Reply(rpc::TslClinicTtr,
                  {"62.1^4^2^50.0^56^65", "12^BAKER,BO^2222^33.3^10", "11^ADAMS,AMY^1111^50.0^30"});
        c.btnClinicTTR->click();
        QCOMPARE(env.Calls(rpc::TslClinicTtr), QList<QByteArray>{Call(rpc::TslClinicTtr, "7")});
        QCOMPARE(c.lblClinicTTR->text(), QStringLiteral("7: Mean TTR 62.1% of 4 patients, last 12 months."));
        QCOMPARE(c.lblTtrUnder->text(), QStringLiteral("2 of 4 patients (50.0%) under 65%:"));
        QCOMPARE(c.lstTtrUnder->topLevelItemCount(), 2);
        const QTreeWidgetItem* first = c.lstTtrUnder->topLevelItem(0);
        QCOMPARE((QStringList{first->text(0), first->text(1), first->text(2), first->text(3)}),
                 (QStringList{"BAKER,BO", "2222", "33.3%", "10"}));
        // The patient's record number is in none of the four columns compared above; it is kept as
        // user data on the first column, where code that acts on a row can find it.
        QCOMPARE(first->data(0, Qt::UserRole).toString(), QStringLiteral("12"));
        QVERIFY(c.lblClinicTtrRule->text().contains(QStringLiteral("56 days")));

        // No patient counted; then a server error: the list is emptied each time.
        env.Reply(rpc::TslClinicTtr, {"^0^0^^56^65"});
        c.btnClinicTTR->click();
        QCOMPARE(c.lblClinicTTR->text(),
                 QStringLiteral("7: No INR intervals counted in the last 12 months."));
        QCOMPARE(c.lstTtrUnder->topLevelItemCount(), 0);
        // Fills the list again before the failing call. It is empty after the reply without
        // patients, so without this step the check that an error empties it would prove nothing.
        env.Reply(rpc::TslClinicTtr, {"62.1^4^2^50.0^56^65", "12^BAKER,BO^2222^33.3^10"});
        c.btnClinicTTR->click();
        env.Fail(rpc::TslClinicTtr, "Clinic \"7\" is not known to this server.");
        c.btnClinicTTR->click();
        QVERIFY(c.lblClinicTTR->text().startsWith(QStringLiteral("7: time in range is not available")));
        QCOMPARE(c.lstTtrUnder->topLevelItemCount(), 0);

        // Without a clinic nothing is asked.
        TClinicTtrPanel none;
        // The session has already recorded the calls of the clicks above, so the count is compared
        // with its earlier value and not with zero.
        const int before = int(env.Calls(rpc::TslClinicTtr).size());
        none.btnClinicTTR->click();
        QCOMPARE(int(env.Calls(rpc::TslClinicTtr).size()), before);
        QCOMPARE(none.lblClinicTTR->text(), QStringLiteral("No clinic has been chosen."));
        VERIFY_BOXES(boxes);
    }

    void doseAdvice_data() {
        QTest::addColumn<QString>("locale");
        // Locales with a decimal point and one with a decimal comma; the expected texts are put
        // together with the locale's own sign.
        for (const char* l : {"en_US", "en_GB", "de_DE", "C"})
            QTest::newRow(l) << QString::fromLatin1(l);
    }
    // INR 1.8 on 35 mg a week of 5 mg tablets: up 5-15 %, 37.5 mg, one extra half on Monday.
    void doseAdvice() {
        QFETCH(QString, locale);
        TEnv env;
        TLocaleScope scope(locale);
        const QString dec = TWorkstationFormats::Instance().Locale().decimalPoint();
        TDoseAdvicePanel d;
        QList<schedule::TDailyTablets> accepted;
        // Sender and receiver live in the same thread, so the slot runs inside click() and the
        // list can be checked on the next line.
        connect(&d, &TDoseAdvicePanel::ScheduleAccepted, this,
                [&](const schedule::TDailyTablets& t) { accepted << t; });
        // An increase of 5-15 % on 35 mg gives 36.75 to 40.25 mg. Half tablets of 5 mg move the
        // week in steps of 2.5 mg, so 37.5 and 40 both fit, and the smaller change is expected:
        // 2.5 / 35 is +7.1 %.
        d.SetInputs(TDoseAdviceInputs{QStringLiteral("1.8"), QStringLiteral("2.0-3.0"), 35, 5, false});
        QVERIFY2(d.lblNomogram->text().startsWith("Advice: 37" + dec + "5 mg a week (+7" + dec +
                                                  "1 % from 35 mg)."),
                 qPrintable(d.lblNomogram->text()));
        QVERIFY(d.lblNomogramRule->text().contains(
            QStringLiteral("INR below 2.0: increase the weekly dose by 5-15 %")));
        QVERIFY(d.lblNomogramSource->text().contains(QStringLiteral("Crowther")));
        QCOMPARE(d.edtProposeMg->text(), "37" + dec + "5");
        QCOMPARE(d.stgProposal->rowCount(), 1);
        // Seven cells with the tablets of each day, Sunday first, then the week's total: 7.5
        // tablets of 5 mg make 37.5 mg.
        QCOMPARE(Row(d.stgProposal, 0),
                 (QStringList{"1", "1" + dec + "5", "1", "1", "1", "1", "1", "37" + dec + "5 mg"}));
        // SetInputs() has already laid out a week by now, but laying out must not emit the signal;
        // that is left to the accept button.
        QVERIFY(accepted.isEmpty());
        d.btnAcceptProposal->click();
        QCOMPARE(accepted, (QList<schedule::TDailyTablets>{{1, 1.5f, 1, 1, 1, 1, 1}}));

        // A total the tablets cannot give: both nearest, the closer one chosen first.
        d.edtProposeMg->setText("36");
        d.btnPropose->click();
        QCOMPARE(d.stgProposal->rowCount(), 2);
        QCOMPARE(d.stgProposal->currentRow(), 0);
        QVERIFY(d.lblProposal->text().contains("cannot be given"));
        // Accepting has to hand on the selected row, so both rows are tried, beginning with the
        // one that was not preselected.
        d.stgProposal->selectRow(1);
        d.btnAcceptProposal->click();
        QCOMPARE(accepted.last(), (schedule::TDailyTablets{1, 1.5f, 1, 1, 1, 1, 1}));
        d.stgProposal->selectRow(0);
        d.btnAcceptProposal->click();
        QCOMPARE(accepted.last(), (schedule::TDailyTablets{1, 1, 1, 1, 1, 1, 1}));

        // Typed in the workstation's format.
        d.edtProposeMg->setText("42" + dec + "5");
        d.btnPropose->click();
        QCOMPARE(Row(d.stgProposal, 0).mid(0, 7),
                 (QStringList{"1", "1" + dec + "5", "1", "1" + dec + "5", "1", "1" + dec + "5", "1"}));

        // Advice reaches nobody but the clinician: no call, no box.
        QVERIFY(env.Messages().isEmpty());
    }

    void adviceWithoutASuggestion_data() {
        QTest::addColumn<QString>("inr");
        QTest::addColumn<QString>("goal");
        QTest::addColumn<bool>("newPatient");
        QTest::addColumn<QString>("text");
        QTest::newRow("above 4.0") << "4.6"
                                   << "2.0-3.0" << false
                                   << "Advice: hold warfarin and reassess. No new weekly dose is suggested.";
        QTest::newRow("in range") << "2.5"
                                  << "2.0-3.0" << false << "Advice: no change of the weekly dose.";
        // The same INR and goal that lead to an increase in doseAdvice(), so the new-patient flag
        // alone accounts for the missing advice.
        QTest::newRow("new patient") << "1.8"
                                     << "2.0-3.0" << true << "No dose advice for a new patient.";
        QTest::newRow("another goal")
            << "1.8"
            << "1.5-2.0" << false
            << "No dose advice for the goal \"1.5-2.0\": the nomogram covers 2.0-3.0 and "
               "2.5-3.5.";
    }
    void adviceWithoutASuggestion() {
        QFETCH(QString, inr);
        QFETCH(QString, goal);
        QFETCH(bool, newPatient);
        QFETCH(QString, text);
        TEnv env;
        TDoseAdvicePanel d;
        int accepted = 0;
        connect(&d, &TDoseAdvicePanel::ScheduleAccepted, this, [&] { ++accepted; });
        d.SetInputs(TDoseAdviceInputs{inr, goal, 35, 5, newPatient});
        QCOMPARE(d.lblNomogram->text(), text);
        QVERIFY(!d.btnUseSuggestion->isEnabled());
        // The week of the dose now is still laid out, and handed on only when accepted.
        QCOMPARE(d.edtProposeMg->text(), QStringLiteral("35"));
        QCOMPARE(d.stgProposal->rowCount(), 1);
        QCOMPARE(accepted, 0);
        QVERIFY(env.Messages().isEmpty());
    }

    void badProposalInputs() {
        TEnv env;
        TDoseAdvicePanel d;
        // A strength of 0 means no tablet to divide the dose by; the panel has to say so and keep
        // the week from being accepted.
        d.SetInputs(TDoseAdviceInputs{QString(), QStringLiteral("2.0-3.0"), 35, 0, false});
        QVERIFY(d.lblProposal->text().contains(QStringLiteral("No pill strength")));
        QVERIFY(!d.btnAcceptProposal->isEnabled());
        // Valid inputs first, so that a week is on show; the text that is no number then has to
        // clear the table as well as disable the button.
        d.SetInputs(TDoseAdviceInputs{QString(), QStringLiteral("2.0-3.0"), 35, 5, false});
        d.edtProposeMg->setText(QStringLiteral("abc"));
        d.btnPropose->click();
        QCOMPARE(d.lblProposal->text(), QStringLiteral("\"abc\" is not a number of milligrams."));
        QCOMPARE(d.stgProposal->rowCount(), 0);
        QVERIFY(!d.btnAcceptProposal->isEnabled());
        // Whole tablets only changes the weeks offered.
        d.edtProposeMg->setText(QStringLiteral("37.5"));
        // Unchecking the box is enough to lay the weeks out again; btnPropose is not clicked. 37.5
        // mg is 7.5 tablets, so whole ones give 7 (35 mg) or 8 (40 mg), and row 1 is the 40 mg
        // week with its second tablet on Monday.
        d.ckbHalfTablets->setChecked(false);
        QCOMPARE(d.stgProposal->rowCount(), 2);
        QCOMPARE(Row(d.stgProposal, 1).mid(0, 7), (QStringList{"1", "2", "1", "1", "1", "1", "1"}));
    }
};

TESSALINE_TEST(TestTtrGui)
#include "tst_ttr_gui.moc"
