// The edit mode of the Flowsheet tab against the scripted broker server:
// loading an entry with its next-draw line taken out, filing a correction,
// striking complications, deleting an entry, and what declining, cancelling,
// bad input and a server error leave behind.
#include "fFlowsheet.h"
#include "fFlowsheetEdit.h"
#include "fMain.h"
#include "uBrokerTestClient.h"
#include "uFormats.h"
#include "uMessageBoxScript.h"
#include "uRoutines.h"
#include "uScriptedSession.h"
#include "uTestRegistry.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

namespace {
// The date and time given here are "now" for the session: the stamps expected below read
// 06/10/2024 9:00:00 AM, and 06/11/2024 counts as a future date.
class TEditEnvironment : public TScriptedSession {
public:
    TEditEnvironment() : TScriptedSession(QDateTime(QDate(2024, 6, 10), QTime(9, 0))) {}
};

class TEditMain : public TfrmVoviradudiror {
public:
    // Startup is skipped, so the state a signed-on session would have is filled in by hand. The
    // patient and user come back as items 0 and 6 of a filing, the initials in the stamped lines.
    TEditMain() : TfrmVoviradudiror(TStartup::Skip) {
        State().PatientId = QStringLiteral("123");
        State().UserId = QStringLiteral("45");
        State().UserInitials = QStringLiteral("AC");
    }
};

QString Entry(const QString& counts, const QString& date, int number, const QString& inr,
              const QString& user = QStringLiteral("NURSE,BEN")) {
    // The order of the arg calls matters: each call fills the lowest markers still open, so counts
    // and date take %1 and %2, the number %3, and INR and user %4 and %5. Counted from 0 between
    // the carets, the INR is piece 2, the weekly dose 35 is piece 5 and the notice PHONE is piece
    // 7.
    return QStringLiteral("%1|%2^%3^%4^KXMC||^5^35^5|5|5|5|5|5|5^PHONE^^%5^^^0")
        .arg(counts, date)
        .arg(number)
        .arg(inr, user);
}

// The two counts before the bar tell how many comment lines and how many complication lines follow
// a header. "3,1" takes the three lines from "held dose" to "Next draw" as comments and BRUISING
// as the complication. The second entry has no user, which leaves the "Entered by" label empty.
QStringList Flowsheet() {
    return {Entry("1,0", "05/01/2024", 1, "2.2"),
            "none",
            Entry("3,1", "05/15/2024", 2, "3.1", QString()),
            "held dose",
            "Edited by: BN - 5/16/2024 8:00:00 AM",
            "Next draw: 05/29/2024",
            "BRUISING"};
}

// A list item of a call as the wire carries it.
bool HasItem(const QByteArray& message, const QString& subscript, const QString& value) {
    // An empty value travels as the single character 1.
    const QByteArray v = value.isEmpty() ? QByteArray("\x01") : value.toLatin1();
    // Subscript and value are searched as one run of bytes, so the value must follow directly on
    // its own subscript; the two standing apart in the message do not count.
    return message.contains(testmsg::LPack(subscript.toLatin1()) + testmsg::LPack(v));
}

// The starting point of the form tests: a loaded flowsheet in edit mode with no row selected.
// Tests go on with Select to open an entry, and each of them makes its own TOpened, so no replies
// or calls carry over.
struct TOpened {
    // Declared before the form, so the scripted session exists when the form is built and is still
    // there when the form is destroyed.
    TEditEnvironment Env;
    TEditMain W;
    TFlowsheetArea* F = nullptr;
    TFlowsheetEditArea* E = nullptr;
    TOpened() {
        Env.Reply(rpc::FlowTT, Flowsheet());
        Env.Reply(rpc::Log, {"1"});
        F = W.FlowsheetArea;
        E = F->Edit;
        F->LoadFlowsheet();
        TMessageBoxScript boxes;
        boxes.Expect(QStringLiteral("Select Row"), mb::IDOK,
                     QStringLiteral("Select row to edit any or all contents (including COMMENTS)."));
        E->btnEditClick();
        // A QVERIFY here would only return from the constructor and let the test run on with a
        // form in an unknown state; qFatal ends the run instead.
        if (!boxes.Verify())
            qFatal("%s", qPrintable(boxes.Failure()));
    }
    // Rows count from 1 here and from 0 in the grid. Moving the current cell is all this does;
    // that the edit box opens is the form's own reaction to it.
    void Select(int row) { F->stgAC->setCurrentCell(row - 1, 1); }
    QString Cell(int row, int column) const {
        const QTableWidgetItem* item = F->stgAC->item(row - 1, column);
        return item ? item->text() : QString();
    }
    // Leaving an edit also leaves edit mode: box hidden, grid usable, button caption back, editor
    // and INR emptied. isHidden is asked rather than isVisible, because the main form is never
    // shown here and its children would report not visible in either state.
    bool Closed() const {
        return E->gbxEdit->isHidden() && F->stgAC->isEnabled() &&
               F->btnEdit->text() == QLatin1String("&Edit") && E->memEDIT->toPlainText().isEmpty() &&
               E->edtEditINR->text().isEmpty();
    }
};
} // namespace

class TestFlowsheetEdit : public QObject {
    Q_OBJECT
private slots:
    void splitTrailer_data() {
        QTest::addColumn<QStringList>("comments");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("trailer");
        // A lone "none" is not kept as a comment; it turns into a full "Next draw: none" line, the
        // form in which it is filed again.
        QTest::newRow("none") << QStringList{"none"} << QStringList{} << "Next draw: none";
        QTest::newRow("next last") << QStringList{"a", "Next draw: 06/01/2024"} << QStringList{"a"}
                                   << "Next draw: 06/01/2024";
        QTest::newRow("missed last") << QStringList{"Missed appointment"} << QStringList{}
                                     << "Missed appointment";
        QTest::newRow("edited then next") << QStringList{"a", "Edited by: X", "Next draw: 1"}
                                          << QStringList{"a", "Edited by: X"} << "Next draw: 1";
        QTest::newRow("next then edited") << QStringList{"a", "Next draw: 1", "Edited by: X"}
                                          << QStringList{"a", "Edited by: X"} << "Next draw: 1";
        // Nothing to take out: an earlier edit line is never lost.
        QTest::newRow("edited after plain")
            << QStringList{"a", "Edited by: X"} << QStringList{"a", "Edited by: X"} << QString();
        QTest::newRow("edited alone")
            << QStringList{"Edited by: X"} << QStringList{"Edited by: X"} << QString();
        QTest::newRow("empty") << QStringList{} << QStringList{} << QString();
    }
    void splitTrailer() {
        QFETCH(QStringList, comments);
        QFETCH(QStringList, lines);
        QFETCH(QString, trailer);
        const TTrailerSplit s = SplitTrailer(comments);
        QCOMPARE(s.Lines, lines);
        QCOMPARE(s.Trailer, trailer);
        QCOMPARE(s.Found, !trailer.isEmpty());
    }

    void editModeOnAndOff() {
        TOpened o;
        QCOMPARE(o.F->btnEdit->text(), QStringLiteral("Edit &Complete"));
        QCOMPARE(o.F->btnEdit->width(), 95);
        QCOMPARE(o.F->lblACAct->text(), QStringLiteral("EDIT MODE"));
        QVERIFY(o.E->gbxEdit->isHidden());
        // TOpened has already turned edit mode on, so this second click turns it off, and no
        // message box is scripted for it.
        o.E->btnEditClick();
        QCOMPARE(o.F->btnEdit->text(), QStringLiteral("&Edit"));
        QCOMPARE(o.F->lblACAct->text(), QStringLiteral("Anticoagulation Activity (in order of INR entry)"));
        // Out of edit mode a selection only shows the comments.
        o.Select(2);
        QVERIFY(o.E->gbxEdit->isHidden());
        QVERIFY(o.Env.Calls(rpc::Log).isEmpty());
    }

    // The entry whose only comment is "none": empty editor, "Next draw: none" filed back.
    void editAndFile() {
        TOpened o;
        o.Select(1);
        QVERIFY(!o.E->gbxEdit->isHidden());
        QVERIFY(!o.F->stgAC->isEnabled());
        QCOMPARE(o.E->gbxEdit->title(),
                 QStringLiteral("EDIT MODE - ") +
                     TWorkstationFormats::Instance().FormatShortDate(QDate(2024, 5, 1)));
        QCOMPARE(o.E->dtpEdit->date(), QDate(2024, 5, 1));
        QCOMPARE(o.E->edtEditINR->text(), QStringLiteral("2.2"));
        QCOMPARE(o.E->edtTWD->text(), QStringLiteral("35"));
        QVERIFY(o.E->memEDIT->toPlainText().isEmpty());
        // The trailer is held apart from the editor, so the user does not change it there, and it
        // is put back as the last line on filing.
        QCOMPARE(o.E->EditTrailer, QStringLiteral("Next draw: none"));
        QCOMPARE(o.E->lblEditDuz->text(), QStringLiteral("Entered by: NURSE,BEN"));
        QVERIFY(o.E->ckbEditCompR->isHidden());

        o.E->dtpEdit->setDate(QDate(2024, 5, 2));
        o.E->edtEditINR->setText(QStringLiteral("2.4"));
        o.E->edtPN->setText(QStringLiteral("Letter"));
        // The tab and the line break at the end both matter: the wire gets two spaces for the tab
        // and no extra line for the break, while the comments kept by the form still hold the tab.
        o.E->memEDIT->setPlainText(QStringLiteral("called\tback\n"));
        TMessageBoxScript boxes;
        boxes.Expect(QStringLiteral("Apply Changes"), mb::IDYES,
                     QStringLiteral("This will change the file NOW.  OK?"));
        o.E->btnEditOK->click();
        VERIFY_BOXES(boxes);

        QCOMPARE(o.Env.Calls(rpc::Log).size(), 1);
        const QByteArray m = o.Env.Calls(rpc::Log).at(0);
        // Pairs of subscript and value. Item 7 is the number of comment lines and the lines start
        // at subscript 8, so three lines fill 8 to 10 and there must be no 11.
        const QStringList expected{"0",  "123",
                                   "1",  "1",
                                   "2",  "05/02/2024",
                                   "3",  "2.4",
                                   "4",  "Letter",
                                   "5",  "35",
                                   "6",  "45",
                                   "7",  "3",
                                   "8",  "called  back",
                                   "9",  "Edited by: AC - 06/10/2024 9:00:00 AM",
                                   "10", "Next draw: none"};
        for (int i = 0; i < expected.size(); i += 2)
            QVERIFY2(HasItem(m, expected.at(i), expected.at(i + 1)), qPrintable(expected.at(i)));
        QVERIFY(!m.contains(testmsg::LPack("11")));
        QVERIFY(m.contains("f" + testmsg::Literal(""))); // nothing struck

        QCOMPARE(o.Cell(1, 0), QStringLiteral("05/02/2024"));
        QCOMPARE(o.Cell(1, 1), QStringLiteral("2.4"));
        QCOMPARE(o.Cell(1, 2), QStringLiteral("Letter"));
        QCOMPARE(o.W.State().EntryComments.at(0),
                 (QStringList{"called\tback", "Edited by: AC - 06/10/2024 9:00:00 AM", "Next draw: none"}));
        QCOMPARE(o.F->lblFS->text(), QStringLiteral("Comments:"));
        QVERIFY(o.F->memComm->toPlainText().startsWith(QStringLiteral("called")));
        QVERIFY(o.Closed());
    }

    // Edited before and with a complication struck: the earlier edit line stays,
    // the removal line comes before the new edit line, then the trailer.
    void editedBeforeWithComplicationsRemoved() {
        TOpened o;
        o.Select(2);
        QCOMPARE(o.E->memEDIT->toPlainText(),
                 QStringLiteral("held dose\nEdited by: BN - 5/16/2024 8:00:00 AM"));
        QCOMPARE(o.E->EditTrailer, QStringLiteral("Next draw: 05/29/2024"));
        QVERIFY(o.E->lblEditDuz->text().isEmpty());
        QVERIFY(!o.E->ckbEditCompR->isHidden());
        TMessageBoxScript boxes;
        o.E->ckbEditCompR->setChecked(true); // marks the removal only
        VERIFY_BOXES(boxes);
        QVERIFY(o.Env.Calls(rpc::Log).isEmpty());
        boxes.Expect(QStringLiteral("Apply Changes"), mb::IDYES);
        o.E->btnEditOKClick();
        VERIFY_BOXES(boxes);
        const QByteArray m = o.Env.Calls(rpc::Log).at(0);
        // Five lines, subscripts 8 to 12: the two from the editor, the removal line, the new edit
        // line and the trailer.
        QVERIFY(HasItem(m, "7", "5"));
        QVERIFY(HasItem(m, "9", "Edited by: BN - 5/16/2024 8:00:00 AM"));
        QVERIFY(HasItem(m, "10", "Complication entry deleted by: AC on 06/10/2024"));
        QVERIFY(HasItem(m, "11", "Edited by: AC - 06/10/2024 9:00:00 AM"));
        QVERIFY(HasItem(m, "12", "Next draw: 05/29/2024"));
        QVERIFY(m.contains("f" + testmsg::Literal("0")));
        QCOMPARE(o.Cell(2, 4), QStringLiteral(" *")); // the mark stays until the record is loaded again
        QVERIFY(o.Closed());
    }

    // Deleting sends the date as first loaded, empty values and only the deletion lines.
    void deleting() {
        TOpened o;
        o.Select(2);
        o.E->dtpEdit->setDate(QDate(2024, 5, 20));
        TMessageBoxScript boxes;
        boxes.Expect(QStringLiteral("Delete Flowsheet Entry"), mb::IDNO);
        // Ticking asks at once, and a No has to take the tick off again; a box left ticked would
        // not signal a change the next time setChecked(true) is called.
        o.E->ckbEditDel->setChecked(true);
        VERIFY_BOXES(boxes);
        QVERIFY(!o.E->ckbEditDel->isChecked());
        QCOMPARE(o.E->edtEditINR->text(), QStringLiteral("3.1")); // declined: nothing cleared
        QVERIFY(o.Env.Calls(rpc::Log).isEmpty());

        boxes.Expect(
            QStringLiteral("Delete Flowsheet Entry"), mb::IDYES,
            QStringLiteral("This will delete the flow sheet entry associated with this specific date.  OK?"));
        boxes.Expect(QStringLiteral("Apply Changes"), mb::IDYES);
        // Both boxes are answered within this one call: after the first Yes the form goes straight
        // on to filing, with no click on OK.
        o.E->ckbEditDel->setChecked(true);
        VERIFY_BOXES(boxes);
        QVERIFY(!o.E->ckbEditDel->isChecked());
        const QByteArray m = o.Env.Calls(rpc::Log).at(0);
        QVERIFY(HasItem(m, "2", "05/15/2024"));
        QVERIFY(HasItem(m, "3", "") && HasItem(m, "4", "") && HasItem(m, "5", ""));
        // One line only: a deletion sends neither the editor's text nor a new edit line nor the
        // trailer.
        QVERIFY(HasItem(m, "7", "1"));
        QVERIFY(HasItem(m, "8", "Entry deleted by: AC on 06/10/2024"));
        QCOMPARE(o.Cell(2, 1), QString());
        QCOMPARE(o.W.State().EntryComments.at(1), QStringList{"Entry deleted by: AC on 06/10/2024"});
        QVERIFY(o.Closed());
    }

    // Declining leaves the edit open; cancelling closes it and puts the trailer back.
    void declineAndCancel() {
        TOpened o;
        o.Select(2);
        o.E->edtPN->setText(QStringLiteral("Letter"));
        TMessageBoxScript boxes;
        boxes.Expect(QStringLiteral("Apply Changes"), mb::IDNO);
        o.E->btnEditOKClick();
        VERIFY_BOXES(boxes);
        QVERIFY(!o.E->gbxEdit->isHidden());
        QCOMPARE(o.E->edtPN->text(), QStringLiteral("Letter"));
        o.E->btnEditCan->click();
        QVERIFY(o.Closed());
        QVERIFY(o.Env.Calls(rpc::Log).isEmpty());
        QCOMPARE(o.Cell(2, 2), QStringLiteral("PHONE"));
        QCOMPARE(o.W.State().EntryComments.at(1), Flowsheet().mid(3, 3));
    }

    void badInputIsRefused_data() {
        QTest::addColumn<QString>("inr");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("caption");
        QTest::newRow("INR text") << "high" << QDate(2024, 5, 15) << "Invalid INR";
        QTest::newRow("INR too high") << "25" << QDate(2024, 5, 15) << "Invalid INR";
        QTest::newRow("future date") << "3.1" << QDate(2024, 6, 11) << "Invalid Date";
    }
    void badInputIsRefused() {
        QFETCH(QString, inr);
        QFETCH(QDate, date);
        QFETCH(QString, caption);
        TOpened o;
        o.Select(2);
        o.E->edtEditINR->setText(inr);
        o.E->dtpEdit->setDate(date);
        TMessageBoxScript boxes;
        // Only the complaint is scripted, not "Apply Changes": bad input is refused before the
        // user is asked to confirm.
        boxes.Expect(caption);
        o.E->btnEditOKClick();
        VERIFY_BOXES(boxes);
        QVERIFY(o.Env.Calls(rpc::Log).isEmpty());
        QVERIFY(!o.E->gbxEdit->isHidden());
    }

    // A refused filing changes nothing shown and can be tried again without doubled lines.
    void serverErrorKeepsTheEdit() {
        TOpened o;
        o.Env.Fail(rpc::Log, "M  ERROR=The record is in use by NURSE,BEN");
        o.Select(2);
        o.E->edtEditINR->setText(QStringLiteral("2.9"));
        TMessageBoxScript boxes;
        boxes.Expect(QStringLiteral("Apply Changes"), mb::IDYES);
        boxes.Expect(QStringLiteral("Tessaline"), mb::IDOK, QStringLiteral("in use by NURSE,BEN"));
        o.E->btnEditOKClick();
        VERIFY_BOXES(boxes);
        QCOMPARE(o.Cell(2, 1), QStringLiteral("3.1"));
        QVERIFY(!o.E->gbxEdit->isHidden());
        // The stamped edit line and the trailer must not have been written into the editor by the
        // failed attempt, or the second one would send them twice.
        QCOMPARE(o.E->memEDIT->toPlainText(),
                 QStringLiteral("held dose\nEdited by: BN - 5/16/2024 8:00:00 AM"));

        o.Env.Reply(rpc::Log, {"1"});
        boxes.Expect(QStringLiteral("Apply Changes"), mb::IDYES);
        o.E->btnEditOKClick();
        VERIFY_BOXES(boxes);
        // Calls keeps the refused filing at index 0, so the retry is at 1. Four lines are right:
        // two from the editor, the new edit line and the trailer.
        QVERIFY(HasItem(o.Env.Calls(rpc::Log).at(1), "7", "4"));
        QCOMPARE(o.Cell(2, 1), QStringLiteral("2.9"));
        QVERIFY(o.Closed());
    }
};

TESSALINE_TEST(TestFlowsheetEdit)
#include "tst_flowsheet_edit.moc"
