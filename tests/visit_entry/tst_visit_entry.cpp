// The New Flow Sheet Entry page and the Enter Outside Lab Data page: the typing
// rules of the lab fields, OK and Cancel on both pages, Clear INR / Undo, the
// missed appointment, the date rules of an outside result and the historical entry.
#include "fClinicSettings.h"
#include "fComplications.h"
#include "fDosing.h"
#include "fEncounter.h"
#include "fHeader.h"
#include "fMain.h"
#include "fNewEntry.h"
#include "fOutsideLab.h"
#include "fPageControl.h"
#include "fRecordLoad.h"
#include "mOutsideLab.h"
#include "uClock.h"
#include "uControlAccess.h"
#include "uFormats.h"
#include "uMessageBoxScript.h"
#include "uTestRegistry.h"

#include "uWireFormats.h"
#include <QCheckBox>
#include <QClipboard>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <QtTest>

namespace {
// The tests count their dates from this day, but some literals are tied to it by hand: "03/15/24"
// in the fixture and the March 2024 dates in the hematocrit tests. Moving it means moving those
// too.
const QDate kToday(2024, 3, 15);

// Expected dates go through the workstation formatter, so they follow the locale that TEntryWindow
// sets in its constructor. Call it only after a TEntryWindow exists.
QString Short(const QDate& d) {
    return TWorkstationFormats::Instance().FormatShortDate(d);
}

// A main window past start-up with a header INR, on the entry page. The Exit tab's
// encounter controls are stood in for where that tab is not built.
struct TEntryWindow {
    // The window is declared first because the two references below are bound from it, and members
    // are initialised in declaration order.
    TfrmVoviradudiror w{TfrmVoviradudiror::TStartup::Skip};
    TNewEntryArea& e = *w.NewEntry;
    TOutsideLabArea& o = *w.OutsideLab;
    QAbstractButton* ckbNone = nullptr;
    QWidget* btnTempSave = nullptr;
    QWidget* gbxQEV = nullptr;
    QAbstractButton* ckbINROrder = nullptr;

    // The defaults give the header 2.5 drawn on 03/14. An outside result of today is therefore
    // newer than the header, and one drawn five or ten days ago is older.
    explicit TEntryWindow(const QString& inr = QStringLiteral("2.5"),
                          const QDate& date = kToday.addDays(-1)) {
        TWorkstationFormats::Instance().SetLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        // With the clock pinned to kToday, "drawn tomorrow" stays a future date whatever day the
        // tests are run on.
        TClock::SetFixed(QDateTime(kToday, QTime(10, 0)));
        w.State().ClinicParameters.EncounterFilingEnabled = QStringLiteral("1");
        w.State().VisitDate = QStringLiteral("03/15/24");
        w.Header().SetInrValue(inr);
        w.Header().SetInrDate(date);
        o.dtpINR->setDate(kToday);
        ckbNone = Existing<QCheckBox>("ckbNone");
        btnTempSave = Existing<QPushButton>("btnTempSave");
        gbxQEV = Existing<QGroupBox>("gbxQEV");
        ckbINROrder = Existing<QCheckBox>("ckbINROrder");
        // Ticked from the start, so that a test which finds the box unticked after accepting has
        // seen a real change.
        ckbINROrder->setChecked(true);
        w.SetCreateProgress(99);
        w.ShowPage(TPage::EnterInformation);
        // The entry page is shown last, so it is the current one when the test body begins. Tests
        // that click its buttons without calling ShowPage depend on this.
        w.ShowPage(TPage::NewEntry);
    }
    // The clock setting is static and would outlive the fixture, so the pinned time is replaced by
    // a null one here. The destructor body runs before the members are destroyed, so the window is
    // torn down after the clock has been changed.
    ~TEntryWindow() { TClock::SetFixed(QDateTime()); }
    // Looks through the whole widget tree for a match on both class and object name, and makes the
    // control only when there is none. A control of that name but another class does not match, so
    // a second one would be made beside it.
    template <class T> T* Existing(const char* name) {
        if (auto* found = w.findChild<T*>(QLatin1String(name)))
            return found;
        // The Exit page becomes the parent and owns the new widget, so the fixture keeps plain
        // pointers and deletes nothing.
        auto* made = new T(w.Page(TPage::Exit));
        made->setObjectName(QLatin1String(name));
        return made;
    }
    // Returns the widget itself, so tests compare it by pointer with w.Page(...) for the page they
    // expect.
    QWidget* Page() const { return Ctl<TPageControl>(w, "pcInfo")->currentWidget(); }
    // Only fills in the fields; nothing is accepted until btnINRClose is clicked. Hematocrit,
    // phone and fax keep what they had, so a test that needs them sets them itself.
    void Outside(const QString& inr, const QDate& drawn, const QString& loc = QStringLiteral("Mercy Lab")) {
        o.edtNewInr->setText(inr);
        o.dtpINR->setDate(drawn);
        o.edtLoc->setText(loc);
    }
};
} // namespace

// Qt Test runs the private slots as tests and feeds each one that has a matching _data slot once
// per row. The tests that need a window build their own TEntryWindow, so no page, flag or header
// value carries over from one to the next.
class TestVisitEntry : public QObject {
    Q_OBJECT
private slots:
    // ---- typing rules ----
    void labValueKeys_data() {
        // The values streamed into a row must follow the order and types of these columns. The
        // cursor is the position before the key is pressed, and a selStart of -1 means that
        // nothing is selected.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("selStart");
        QTest::addColumn<int>("selLength");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<bool>("accepted");
        // The rule judges the text as it would stand after the key. "2.5" with a 5 at position 3
        // gives "2.55", which fits two decimals; the next row would give "2.555" and is refused.
        QTest::newRow("second INR decimal") << "2.5" << -1 << 0 << 3 << "5" << kInrDecimals << true;
        QTest::newRow("third INR decimal") << "2.55" << -1 << 0 << 4 << "5" << kInrDecimals << false;
        QTest::newRow("separator first") << "" << -1 << 0 << 0 << "." << kInrDecimals << false;
        // The separator would land at position 0 and give ".25", so digits elsewhere in the field
        // do not make up for a missing leading digit.
        QTest::newRow("separator before digits") << "25" << -1 << 0 << 0 << "." << kInrDecimals << false;
        QTest::newRow("second separator") << "2.5" << -1 << 0 << 1 << "." << kInrDecimals << false;
        QTest::newRow("trailing separator") << "2" << -1 << 0 << 1 << "." << kInrDecimals << true;
        QTest::newRow("letter") << "2" << -1 << 0 << 1 << "e" << kInrDecimals << false;
        QTest::newRow("minus") << "" << -1 << 0 << 0 << "-" << kInrDecimals << false;
        // Backspace has to pass even when the decimals are full, or a complete value could not be
        // corrected.
        QTest::newRow("backspace") << "2.55" << -1 << 0 << 4 << "\b" << kInrDecimals << true;
        QTest::newRow("HCT one decimal") << "35." << -1 << 0 << 3 << "5" << kHctDecimals << true;
        QTest::newRow("HCT second decimal") << "35.5" << -1 << 0 << 4 << "5" << kHctDecimals << false;
        // A digit typed over the selected decimals replaces them.
        QTest::newRow("over selection") << "2.55" << 2 << 2 << 4 << "7" << kInrDecimals << true;
        // Inserting at position 2 turns "2.5" into "2.15", which is allowed. The same key in
        // "2.55" gives "2.155", so the limit counts all decimals in the result and not just those
        // before the cursor.
        QTest::newRow("insert in middle") << "2.5" << -1 << 0 << 2 << "1" << kInrDecimals << true;
        QTest::newRow("middle makes three") << "2.55" << -1 << 0 << 2 << "1" << kInrDecimals << false;
    }
    void labValueKeys() {
        QFETCH(QString, text);
        QFETCH(int, selStart);
        QFETCH(int, selLength);
        QFETCH(int, cursor);
        QFETCH(QString, key);
        QFETCH(int, decimals);
        QFETCH(bool, accepted);
        const QChar ch = key.at(0);
        // Two steps, as the rule needs both the resulting text and the key. The separator is
        // passed as a plain point, so these rows do not depend on the locale.
        const QString after = TextAfterKey(text, selStart, selLength, cursor, ch);
        QCOMPARE(LabValueKeyAccepted(after, ch, decimals, QLatin1Char('.')), accepted);
    }

    // The two character sets differ in both directions: a space is fine in a location but not in a
    // phone number, while a hyphen is fine in a phone number but not in a location. In the
    // cleaning case below, the line break becomes a single space, whereas ^ and | vanish without
    // leaving one, hence "LabNorth2".
    void locationAndPhoneCharacters() {
        for (QChar c : QStringLiteral("Az09 ,"))
            QVERIFY2(LocationKeyAccepted(c), qPrintable(QString(c)));
        for (QChar c : QStringLiteral(".'-^|/"))
            QVERIFY2(!LocationKeyAccepted(c), qPrintable(QString(c)));
        for (QChar c : QStringLiteral("0129()-Xx"))
            QVERIFY2(PhoneKeyAccepted(c), qPrintable(QString(c)));
        for (QChar c : QStringLiteral(" .+^|a"))
            QVERIFY2(!PhoneKeyAccepted(c), qPrintable(QString(c)));
        // Pasted lines are joined; the filing's delimiters cannot come in by paste.
        QCOMPARE(CleanLocation(QStringLiteral("Mercy\r\nLab^North|2")), QStringLiteral("Mercy LabNorth2"));
        // This check takes the whole text at once, so a single space is enough to refuse the
        // second number.
        QVERIFY(PhoneTextAcceptable(QStringLiteral("(555)123-4567x89")));
        QVERIFY(!PhoneTextAcceptable(QStringLiteral("555 1234")));
    }

    // The fields themselves refuse what the rules refuse, typed or pasted.
    void typingInTheFields() {
        TEntryWindow t;
        t.w.ShowPage(TPage::OutsideLab);
        t.w.show();
        // Key events and focus are only dependable once the window is active, so the typing waits
        // for that.
        QVERIFY(QTest::qWaitForWindowActive(&t.w));
        // Sends the keys one at a time and returns what the field kept. A refused key is dropped
        // and the ones after it are still judged on their own.
        auto type = [](QLineEdit* e, const QString& keys) {
            e->setFocus(Qt::TabFocusReason);
            e->clear();
            QTest::keyClicks(e, keys);
            return e->text();
        };
        // The leading point is refused, then 2, point, 5 and 5 are taken, and the last 5 would be
        // a third decimal, which leaves "2.55".
        QCOMPARE(type(t.o.edtNewInr, QStringLiteral(".2.555")), QStringLiteral("2.55"));
        QCOMPARE(type(t.o.edtNewHCT, QStringLiteral("35.55")), QStringLiteral("35.5"));
        // There is no separator here, so the decimal rule does not apply; the seventh digit is
        // stopped by the length of the field.
        QCOMPARE(type(t.o.edtNewHCT, QStringLiteral("1234567")), QStringLiteral("123456"));
        QCOMPARE(type(t.o.edtLoc, QStringLiteral("St. Mary's-Lab, 2")), QStringLiteral("St MarysLab, 2"));
        QCOMPARE(type(t.o.edtLPhone, QStringLiteral("(555) 123-4567 x89")),
                 QStringLiteral("(555)123-4567x89"));
        QCOMPARE(type(t.o.edtLFax, QStringLiteral("555.1234")), QStringLiteral("5551234"));
        t.o.edtNewInr->clear();
        // The comma and the letter make this paste no number. It is refused as a whole and not
        // trimmed to the digits that would pass, so the field stays empty.
        QApplication::clipboard()->setText(QStringLiteral("2,5x"));
        t.o.edtNewInr->paste(); // a paste that is no number
        QCOMPARE(t.o.edtNewInr->text(), QString());
        // Text set from code is cleaned as well, not only typed or pasted text, so a location
        // loaded by the program keeps to one line.
        t.o.edtLoc->setText(QStringLiteral("Mercy\nLab"));
        QCOMPARE(t.o.edtLoc->text(), QStringLiteral("Mercy Lab"));
    }

    // ---- the entry page ----
    void controlsReplaceTheInterimOnes() {
        TEntryWindow t;
        QCOMPARE(t.w.NewEntry->btnNEntry, t.e.btnNEntry);
        QCOMPARE(t.w.NewEntry->lblNINRval, t.e.lblNINRval);
        QCOMPARE(t.w.NewEntry->lblNTWDval, t.e.lblNTWDval);
        QCOMPARE(t.w.OutsideLab->edtLoc, t.o.edtLoc);
        QCOMPARE(t.w.OutsideLab->dtpINR, t.o.dtpINR);
        // Each name may occur only once in the whole window. With a second widget of the same
        // name, a lookup by name could return the wrong one.
        for (const char* name :
             {"btnNEntry", "lblNINRval", "lblNidate", "lblNdate", "lblNTWDval", "edtLoc", "dtpINR"})
            QCOMPARE(t.w.findChildren<QWidget*>(QLatin1String(name)).size(), 1);
        // isHidden reads the widget's own hidden flag. The window is never shown in this test, so
        // isVisible would be false for every control and would prove nothing.
        QVERIFY(t.e.btnNEntry->isHidden());
        QVERIFY(t.o.btnYHx->isHidden());
        QVERIFY(t.o.pnlFee->isHidden());
        QCOMPARE(t.e.lblFSentry->text(), QStringLiteral("New Flow Sheet Entry:"));
        QCOMPARE(t.e.btnNoINR->text(), QStringLiteral("C&lear INR"));
        QCOMPARE(t.o.edtLFax->toolTip(),
                 QStringLiteral("Enter the FAX number of the lab where the test was taken."));
        // The main window's refresh runs this area's.
        t.w.State().VisitDate = QStringLiteral("03/15/24");
        // The button is hidden, as checked above, so its handler on the main window is called
        // directly.
        t.w.btnNEntryClick();
        QCOMPARE(t.e.lblNINRval->text(), QStringLiteral("2.5"));
        QCOMPARE(t.e.lblNidate->text(), Short(kToday.addDays(-1)));
        QCOMPARE(t.e.lblNdate->text(), Short(QDate(2024, 3, 15)));
        // The weekly total is compared with the dosing page's own field and not with a literal, so
        // the check holds whatever total the window starts with.
        QCOMPARE(t.e.lblNTWDval->text(), t.w.Dosing->edtTotM->text());
    }

    void okAndCancelOnTheEntryPage() {
        TEntryWindow t;
        t.e.edtPtNote->setText(QStringLiteral("Take 5 mg"));
        t.e.btnClose->click();
        QCOMPARE(t.w.State().NewEntryAccepted, 1);
        // An empty comment is filed as "NONE". A comment that has text is left as it is, which the
        // "line one" check below covers.
        QCOMPARE(t.e.memNCom->toPlainText(), QStringLiteral("NONE"));
        QCOMPARE(t.Page(), t.w.Page(TPage::Hidden));
        QVERIFY(t.e.lblEntryComplete->text().startsWith(QStringLiteral("Flow Sheet Entry Complete!")));

        // An outside result begun and never accepted is where OK leads.
        t.e.memNCom->setPlainText(QStringLiteral("line one"));
        // The location alone is enough to count as an outside result begun; no INR or date has
        // been entered for it here.
        t.o.edtLoc->setText(QStringLiteral("Mercy Lab"));
        t.e.btnClose->click();
        QCOMPARE(t.Page(), t.w.Page(TPage::OutsideLab));
        QCOMPARE(t.e.memNCom->toPlainText(), QStringLiteral("line one"));
        // The flag is set by hand to isolate its effect: with the same location still in the
        // field, OK now leads to the Hidden page again.
        t.w.State().OutsideLabAccepted = true;
        t.e.btnClose->click();
        QCOMPARE(t.Page(), t.w.Page(TPage::Hidden));

        t.w.ShowPage(TPage::NewEntry);
        // Cancel withdraws the earlier acceptance and empties the comment and the notice, but
        // leaves the header INR alone and stays on the entry page.
        t.e.btnCanEnt->click();
        QCOMPARE(t.w.State().NewEntryAccepted, 0);
        QVERIFY(t.e.memNCom->toPlainText().isEmpty());
        QVERIFY(t.e.edtPtNote->text().isEmpty());
        QCOMPARE(Ctl<QLabel>(t.w, "lblINRval")->text(), QStringLiteral("2.5"));
        QCOMPARE(t.Page(), t.w.Page(TPage::NewEntry));
    }

    void enterInNoticeMovesToComments() {
        TEntryWindow t;
        t.w.show();
        QVERIFY(QTest::qWaitForWindowActive(&t.w));
        t.w.ShowPage(TPage::NewEntry);
        t.e.edtPtNote->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(t.e.edtPtNote, QStringLiteral("Call us"));
        // Return must do nothing but move the focus. The checks below make sure that it neither
        // changes the notice nor reaches the comments as a blank line.
        QTest::keyClick(t.e.edtPtNote, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), t.e.memNCom);
        QCOMPARE(t.e.edtPtNote->text(), QStringLiteral("Call us"));
        QVERIFY(t.e.memNCom->toPlainText().isEmpty());
    }

    void clearInrAndUndo() {
        TEntryWindow t;
        // The date text is kept before the clear, so that Undo can be held to exactly what was on
        // screen.
        const QString date = Ctl<QLabel>(t.w, "lblINRdt")->text();
        t.e.btnNoINR->click();
        QVERIFY(Ctl<QLabel>(t.w, "lblINRval")->text().isEmpty());
        QVERIFY(Ctl<QLabel>(t.w, "lblINRdt")->text().isEmpty());
        QVERIFY(t.e.lblNINRval->text().isEmpty());
        QVERIFY(t.e.lblNidate->text().isEmpty());
        // The emptied date label must not be a tab stop, or the keyboard would halt on a field
        // with nothing in it.
        QVERIFY(!(Ctl<QLabel>(t.w, "lblINRdt")->focusPolicy() & Qt::TabFocus));
        QCOMPARE(t.e.btnNoINR->text(), QStringLiteral("&Undo"));
        // The cleared pair is kept in the state, which is what Undo has to restore from once the
        // labels are blank.
        QCOMPARE(t.w.State().ClearedInrValue, QStringLiteral("2.5"));
        QCOMPARE(t.w.State().ClearedInrDate, wire::Date(kToday.addDays(-1))); // kept in the server's form
        // The same button does both jobs: its second click is the Undo, and its caption shows
        // which one comes next.
        t.e.btnNoINR->click();
        QCOMPARE(Ctl<QLabel>(t.w, "lblINRval")->text(), QStringLiteral("2.5"));
        QCOMPARE(Ctl<QLabel>(t.w, "lblINRdt")->text(), date);
        QCOMPARE(t.e.lblNINRval->text(), QStringLiteral("2.5"));
        QCOMPARE(t.e.lblNidate->text(), date);
        QCOMPARE(t.e.btnNoINR->text(), QStringLiteral("C&lear INR"));
    }

    // A missed appointment always clears; clearing twice keeps what the first clear saved.
    void missedAppointment() {
        TEntryWindow t;
        const QString date = Ctl<QLabel>(t.w, "lblINRdt")->text();
        // The INR is cleared beforehand, so the missed appointment meets an empty header. If it
        // saved that header again, the kept 2.5 would be overwritten by a blank.
        t.e.btnNoINR->click();
        TMessageBoxScript boxes;
        // The boxes come up inside the click, so their answers have to be queued before it. One is
        // queued for each of the two clicks.
        boxes.Expect(QStringLiteral("Flag Set"), mb::IDOK, QStringLiteral("Missed appointment flag set."));
        boxes.Expect(QStringLiteral("Flag Set"));
        t.e.btnMissedAppt->click();
        QCOMPARE(t.w.State().DrawTimingCode, 3);
        QVERIFY(Ctl<QLabel>(t.w, "lblINRval")->text().isEmpty());
        QCOMPARE(t.w.State().ClearedInrValue, QStringLiteral("2.5"));
        QCOMPARE(t.w.State().ClearedInrDate, wire::Date(kToday.addDays(-1))); // kept in the server's form
        QCOMPARE(t.e.btnNoINR->text(), QStringLiteral("&Undo"));
        // Unlike the Clear INR button, a second press here does not undo: the header stays empty
        // and the saved value stays 2.5.
        t.e.btnMissedAppt->click();
        QVERIFY(Ctl<QLabel>(t.w, "lblINRval")->text().isEmpty());
        QCOMPARE(t.w.State().ClearedInrValue, QStringLiteral("2.5"));
        VERIFY_BOXES(boxes);
    }

    // ---- the outside lab page ----
    void refusalsChangeNothing_data() {
        // Each row breaks one rule and meets the others, so the caption shows which rule refused
        // it. The "no value" row leaves both INR and hematocrit empty, because a hematocrit alone
        // would be accepted.
        QTest::addColumn<QString>("loc");
        QTest::addColumn<QString>("inr");
        QTest::addColumn<QString>("hct");
        QTest::addColumn<int>("daysFromToday");
        QTest::addColumn<QString>("caption");
        QTest::newRow("no location") << ""
                                     << "2.1"
                                     << "" << 0 << "Location Required";
        QTest::newRow("no value") << "Mercy Lab"
                                  << ""
                                  << "" << 0 << "Lab Value Needed";
        QTest::newRow("drawn tomorrow") << "Mercy Lab"
                                        << "2.1"
                                        << "" << 1 << "Future Date Entered";
    }
    void refusalsChangeNothing() {
        QFETCH(QString, loc);
        QFETCH(QString, inr);
        QFETCH(QString, hct);
        QFETCH(int, daysFromToday);
        QFETCH(QString, caption);
        TEntryWindow t;
        t.Outside(inr, kToday.addDays(daysFromToday), loc);
        t.o.edtNewHCT->setText(hct);
        t.w.ShowPage(TPage::OutsideLab);
        TMessageBoxScript boxes;
        boxes.Expect(caption);
        t.o.btnINRClose->click();
        VERIFY_BOXES(boxes);
        // A refusal must leave the header pair, the accepted flag, the current page and the INR
        // order as they were, so the user can correct the field and try again.
        QCOMPARE(Ctl<QLabel>(t.w, "lblINRval")->text(), QStringLiteral("2.5"));
        QCOMPARE(Ctl<QLabel>(t.w, "lblINRdt")->text(), Short(kToday.addDays(-1)));
        QVERIFY(!t.w.State().OutsideLabAccepted);
        QCOMPARE(t.Page(), t.w.Page(TPage::OutsideLab));
        QVERIFY(t.ckbINROrder->isChecked());
    }

    void acceptDecidesTheHeader_data() {
        // The days are counted back from kToday, so a larger number is an older date. The outside
        // result wins when it is drawn on or after the header's date: drawn 03/12 against a header
        // of 03/12 wins, drawn 03/10 against 03/14 loses. A cleared INR still competes with the
        // date it had.
        QTest::addColumn<int>("headerDaysAgo");
        QTest::addColumn<int>("drawnDaysAgo");
        QTest::addColumn<bool>("clearedFirst");
        QTest::addColumn<bool>("takesOutside");
        QTest::newRow("header yesterday, drawn today") << 1 << 0 << false << true;
        QTest::newRow("same day") << 3 << 3 << false << true;
        QTest::newRow("drawn before the header") << 1 << 5 << false << false;
        QTest::newRow("drawn before a cleared INR") << 1 << 5 << true << false;
        QTest::newRow("drawn after a cleared INR") << 5 << 1 << true << true;
    }
    void acceptDecidesTheHeader() {
        QFETCH(int, headerDaysAgo);
        QFETCH(int, drawnDaysAgo);
        QFETCH(bool, clearedFirst);
        QFETCH(bool, takesOutside);
        TEntryWindow t(QStringLiteral("2.5"), kToday.addDays(-headerDaysAgo));
        t.w.show();
        // The losing case checks which widget has the focus, and that needs an active window.
        QVERIFY(QTest::qWaitForWindowActive(&t.w));
        if (clearedFirst)
            t.e.btnNoINR->click();
        t.w.ShowPage(TPage::OutsideLab);
        const QDate drawn = kToday.addDays(-drawnDaysAgo);
        t.Outside(QStringLiteral("3.1"), drawn);
        t.o.btnINRClose->click();
        // The flag is set in both outcomes. It says that an outside result was accepted, not that
        // the header shows it.
        QVERIFY(t.w.State().OutsideLabAccepted);
        // The prior value is 2.5 even in the rows where the header was blank at this point, so it
        // must have come from the cleared pair.
        QCOMPARE(t.w.State().PriorInrValue, QStringLiteral("2.5"));
        if (takesOutside) {
            QCOMPARE(Ctl<QLabel>(t.w, "lblINRval")->text(), QStringLiteral("3.1"));
            QCOMPARE(Ctl<QLabel>(t.w, "lblINRdt")->text(), Short(drawn));
            // With the outside INR in the header, the INR order is unticked. When the outside
            // result loses, the order stays ticked.
            QVERIFY(!t.ckbINROrder->isChecked());
            QVERIFY(t.o.btnYHx->isHidden());
            QCOMPARE(t.Page(), t.w.Page(TPage::NewEntry));
            QCOMPARE(t.e.lblNINRval->text(), QStringLiteral("3.1"));
        } else {
            // The INR it competes with stays (or comes back, when it had been cleared).
            QCOMPARE(Ctl<QLabel>(t.w, "lblINRval")->text(), QStringLiteral("2.5"));
            QCOMPARE(Ctl<QLabel>(t.w, "lblINRdt")->text(), Short(kToday.addDays(-headerDaysAgo)));
            QVERIFY(t.ckbINROrder->isChecked());
            // A result older than the header raises the historical question, and the page stays
            // open with the focus on its Yes button.
            QVERIFY(!t.o.btnYHx->isHidden());
            QVERIFY(!t.o.lblHistory->isHidden());
            QCOMPARE(t.Page(), t.w.Page(TPage::OutsideLab));
            QCOMPARE(QApplication::focusWidget(), t.o.btnYHx);
        }
    }

    void acceptAfterEntryOkShowsComplete() {
        TEntryWindow t;
        // The entry is accepted first. Accepting the outside result then goes to the Hidden page,
        // where it would otherwise return to the entry page as in acceptDecidesTheHeader.
        t.e.btnClose->click();
        t.w.ShowPage(TPage::OutsideLab);
        t.Outside(QStringLiteral("3.1"), kToday);
        t.o.btnINRClose->click();
        QCOMPARE(t.Page(), t.w.Page(TPage::Hidden));
    }

    // A temporarily saved entry on file takes the outside result whatever its date.
    void storedTempSaveTakesOutside() {
        TEntryWindow t;
        // Without this mode the result below, drawn 03/10 against a header of 03/14, would lose
        // and raise the historical question.
        t.w.State().StoredSaveMode = QStringLiteral("TEMPSAVE");
        t.Outside(QStringLiteral("3.1"), kToday.addDays(-5));
        t.o.btnINRClose->click();
        QCOMPARE(Ctl<QLabel>(t.w, "lblINRval")->text(), QStringLiteral("3.1"));
        QCOMPARE(Ctl<QLabel>(t.w, "lblINRdt")->text(), Short(kToday.addDays(-5)));
    }

    // A hematocrit alone is accepted without touching the visit's INR.
    void hematocritOnlyKeepsTheInr() {
        TEntryWindow t;
        t.Outside(QString(), kToday);
        t.o.edtNewHCT->setText(QStringLiteral("35.5"));
        t.o.btnINRClose->click();
        QVERIFY(t.w.State().OutsideLabAccepted);
        // The header keeps both value and date although the drawn date is newer: with no outside
        // INR there is nothing to compete with it.
        QCOMPARE(Ctl<QLabel>(t.w, "lblINRval")->text(), QStringLiteral("2.5"));
        QCOMPARE(Ctl<QLabel>(t.w, "lblINRdt")->text(), Short(kToday.addDays(-1)));
        QVERIFY(t.o.btnYHx->isHidden());
        QCOMPARE(t.o.edtNewHCT->text(), QStringLiteral("35.5"));
    }

    void olderHematocrit_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("keep the newer") << int(mb::IDNO);
        QTest::newRow("replace it") << int(mb::IDYES);
    }
    void olderHematocrit() {
        QFETCH(int, answer);
        TEntryWindow t;
        // The hematocrit on file is of 03/10 and the outside one of 03/01, so accepting has to ask
        // before the older value can replace the newer.
        t.w.RecordArea->SetLastHct(QStringLiteral("40"), QDate(2024, 3, 10));
        t.Outside(QStringLiteral("3.1"), QDate(2024, 3, 1));
        t.o.edtNewHCT->setText(QStringLiteral("35.5"));
        TMessageBoxScript boxes;
        boxes.Expect(QStringLiteral("Newer HCT Available"), answer, QStringLiteral("More recent HCT"));
        t.o.btnINRClose->click();
        VERIFY_BOXES(boxes);
        // No drops the outside hematocrit and keeps the 40 on file. Yes puts 35.5 on file with its
        // own older date, not with today's.
        if (answer == mb::IDNO) {
            QVERIFY(t.o.edtNewHCT->text().isEmpty());
            QCOMPARE(t.w.RecordArea->lblHCT->text(), QStringLiteral("40"));
        } else {
            QCOMPARE(t.o.edtNewHCT->text(), QStringLiteral("35.5"));
            QCOMPARE(t.w.RecordArea->lblHCT->text(), QStringLiteral("35.5"));
            QCOMPARE(t.w.RecordArea->lblHCTdate->text(), Short(QDate(2024, 3, 1)));
        }
    }

    void cancelBeforeAndAfterAccepting() {
        TEntryWindow t;
        // Not accepted yet: no question, the four text fields are emptied.
        t.Outside(QStringLiteral("3.1"), kToday);
        t.o.edtLPhone->setText(QStringLiteral("5551234"));
        t.o.edtNewHCT->setText(QStringLiteral("35"));
        t.o.btnCancel->click();
        for (QLineEdit* e : {t.o.edtNewInr, t.o.edtLoc, t.o.edtLPhone, t.o.edtLFax})
            QVERIFY(e->text().isEmpty());
        // The hematocrit is not among the fields this cancel empties, which is why the test clears
        // it itself before the next part.
        QCOMPARE(t.o.edtNewHCT->text(), QStringLiteral("35"));
        QCOMPARE(t.Page(), t.w.Page(TPage::Hidden));

        // Accepted: the question comes first, and No keeps everything.
        t.o.edtNewHCT->clear();
        t.Outside(QStringLiteral("3.1"), kToday);
        t.o.btnINRClose->click();
        QCOMPARE(Ctl<QLabel>(t.w, "lblINRval")->text(), QStringLiteral("3.1"));
        {
            // Each answer gets its own script in its own block, so the No round is verified and
            // finished before the Yes round queues its box.
            TMessageBoxScript boxes;
            boxes.Expect(QStringLiteral("Update Cancelled"), mb::IDNO,
                         QStringLiteral("Cancel outside INR data?"));
            t.o.btnCancel->click();
            VERIFY_BOXES(boxes);
        }
        QCOMPARE(t.o.edtNewInr->text(), QStringLiteral("3.1"));
        QVERIFY(t.w.State().OutsideLabAccepted);
        // Yes: the cancelled result is not left behind as the visit's INR.
        {
            TMessageBoxScript boxes;
            boxes.Expect(QStringLiteral("Update Cancelled"), mb::IDYES);
            t.o.btnCancel->click();
            VERIFY_BOXES(boxes);
        }
        QVERIFY(t.o.edtNewInr->text().isEmpty());
        QVERIFY(t.o.edtLoc->text().isEmpty());
        // Accepting had put 3.1 in the header, so cancelling has to bring back both the value and
        // the date of the clinic's INR and refresh the entry page.
        QCOMPARE(Ctl<QLabel>(t.w, "lblINRval")->text(), QStringLiteral("2.5"));
        QCOMPARE(Ctl<QLabel>(t.w, "lblINRdt")->text(), Short(kToday.addDays(-1)));
        QVERIFY(!t.w.State().OutsideLabAccepted);
        QCOMPARE(t.e.lblNINRval->text(), QStringLiteral("2.5"));
    }

    void feeBasisRadioButtons() {
        TEntryWindow t;
        // setChecked emits toggled but not clicked, so the fee basis has to follow the state of
        // the buttons and not only mouse clicks.
        t.o.rbFeePrim->setChecked(true);
        QCOMPARE(t.w.State().FeeBasis, 1);
        QVERIFY(!t.o.dtpExp->isHidden());
        t.o.rbFeeSec->setChecked(true);
        QCOMPARE(t.w.State().FeeBasis, 2);
        t.o.rbFeeNo->setChecked(true);
        QCOMPARE(t.w.State().FeeBasis, 0);
        QVERIFY(t.o.dtpExp->isHidden());
        QVERIFY(t.o.pnlFee->isHidden());
    }

    // ---- historical entry ----
    void historicalYes() {
        TEntryWindow t;
        const QDate drawn = kToday.addDays(-10);
        t.Outside(QStringLiteral("3.4"), drawn);
        t.o.btnINRClose->click();
        // The result is ten days old against a header of yesterday, so it was accepted without
        // taking the header. The visible Yes button is the starting point for what follows.
        QVERIFY(!t.o.btnYHx->isHidden());
        TMessageBoxScript boxes;
        boxes.Expect(QStringLiteral("Past INR"), mb::IDOK, QStringLiteral("No QEV data will be sent."));
        t.o.btnYHx->click();
        VERIFY_BOXES(boxes);
        QCOMPARE(t.w.State().HistoricalEntry, 1);
        QCOMPARE(Ctl<QLabel>(t.w, "lblLastINR")->text(), QStringLiteral("Old INR:"));
        QCOMPARE(Ctl<QLabel>(t.w, "lblINRval")->text(), QStringLiteral("3.4"));
        QCOMPARE(Ctl<QLabel>(t.w, "lblINRdt")->text(), Short(drawn));
        QCOMPARE(t.e.lblNINRval->text(), QStringLiteral("3.4"));
        QVERIFY(t.o.btnYHx->isHidden());
        // A historical entry sends no encounter data: None is ticked, the encounter group is
        // disabled and a temporary save is not possible.
        QVERIFY(t.ckbNone->isChecked());
        QVERIFY(!t.btnTempSave->isEnabled());
        QVERIFY(!t.gbxQEV->isEnabled());
        QCOMPARE(t.Page(), t.w.Page(TPage::NewEntry));

        // OK on the entry page afterwards: the entry is complete, still historical.
        t.e.btnClose->click();
        QCOMPARE(t.Page(), t.w.Page(TPage::Hidden));
        // Completing the entry must not enable the temporary save again while the entry is
        // historical.
        QVERIFY(!t.btnTempSave->isEnabled());
    }

    void historicalYesThenCancel() {
        TEntryWindow t;
        t.Outside(QStringLiteral("3.4"), kToday.addDays(-10));
        t.o.btnINRClose->click();
        TMessageBoxScript boxes;
        boxes.Expect(QStringLiteral("Past INR"), mb::IDCANCEL);
        t.o.btnYHx->click();
        VERIFY_BOXES(boxes);
        QCOMPARE(t.w.State().HistoricalEntry, 0);
        // Backing out of the question empties only the INR and keeps the location, unlike the
        // page's Cancel button, which empties both.
        QVERIFY(t.o.edtNewInr->text().isEmpty());
        QCOMPARE(t.o.edtLoc->text(), QStringLiteral("Mercy Lab"));
        QVERIFY(t.o.btnYHx->isHidden());
        QVERIFY(!t.ckbNone->isChecked());
        QVERIFY(t.btnTempSave->isEnabled());
        QCOMPARE(Ctl<QLabel>(t.w, "lblINRval")->text(), QStringLiteral("2.5"));
        QCOMPARE(Ctl<QLabel>(t.w, "lblLastINR")->text(), QStringLiteral("Last INR:"));
    }

    void historicalNo_data() {
        QTest::addColumn<int>("cancelAnswer");
        QTest::newRow("outside data cancelled") << int(mb::IDYES);
        QTest::newRow("outside data kept") << int(mb::IDNO);
    }
    void historicalNo() {
        QFETCH(int, cancelAnswer);
        TEntryWindow t;
        t.Outside(QStringLiteral("3.4"), kToday.addDays(-10));
        t.o.btnINRClose->click();
        TMessageBoxScript boxes;
        // Answering No to the historical question leads into the same cancel question as the
        // page's Cancel button, and the two rows answer it each way.
        boxes.Expect(QStringLiteral("Update Cancelled"), cancelAnswer);
        t.o.btnNHx->click();
        VERIFY_BOXES(boxes);
        // The question goes whatever the answer was.
        QVERIFY(t.o.btnYHx->isHidden());
        QVERIFY(!t.ckbNone->isChecked());
        QVERIFY(t.gbxQEV->isEnabled());
        QCOMPARE(t.w.State().HistoricalEntry, 0);
        // The header is 2.5 in both rows, since the older result never took its place.
        QCOMPARE(Ctl<QLabel>(t.w, "lblINRval")->text(), QStringLiteral("2.5"));
        // Compares two truth values, so the one line covers both rows: the field must be empty
        // after Yes and must still hold its text after No.
        QCOMPARE(t.o.edtNewInr->text().isEmpty(), cancelAnswer == mb::IDYES);
    }

    // A result accepted, corrected and accepted again, then cancelled: the header
    // goes back to the clinic's own INR, not to the first outside result.
    void outsideAcceptedTwiceThenCancelled() {
        TEntryWindow t;
        t.Outside(QStringLiteral("3.1"), kToday);
        t.o.btnINRClose->click();
        QCOMPARE(t.w.Header().InrValue(), QStringLiteral("3.1"));
        t.o.edtNewInr->setText(QStringLiteral("3.3"));
        // The second accept meets a header that already holds 3.1. Saving that as the prior INR
        // would make the cancel below restore 3.1, so the clinic's 2.5 has to survive from the
        // first accept.
        t.o.btnINRClose->click();
        QCOMPARE(t.w.Header().InrValue(), QStringLiteral("3.3"));
        TMessageBoxScript boxes;
        boxes.Expect(QStringLiteral("Update Cancelled"), mb::IDYES);
        t.o.btnCancelClick();
        VERIFY_BOXES(boxes);
        QVERIFY(!t.w.State().OutsideLabAccepted);
        QCOMPARE(t.w.Header().InrValue(), QStringLiteral("2.5"));
        QCOMPARE(t.w.Header().InrDay(), kToday.addDays(-1));
        QCOMPARE(t.e.lblNINRval->text(), QStringLiteral("2.5"));
    }

    // The historical question answered Yes, then the outside data cancelled: the
    // entry is the visit's own again, nothing of the past INR is left.
    void historicalYesThenOutsideCancelled() {
        TEntryWindow t;
        t.Outside(QStringLiteral("3.4"), kToday.addDays(-10));
        t.o.btnINRClose->click();
        TMessageBoxScript boxes;
        boxes.Expect(QStringLiteral("Past INR"), mb::IDOK);
        t.o.btnYHx->click();
        QCOMPARE(t.w.State().HistoricalEntry, 1);
        QVERIFY(!t.btnTempSave->isEnabled());
        // The second box is queued on the same script after the first was used up, so the check at
        // the end covers both questions.
        boxes.Expect(QStringLiteral("Update Cancelled"), mb::IDYES);
        t.o.btnCancelClick();
        VERIFY_BOXES(boxes);
        QCOMPARE(t.w.State().HistoricalEntry, 0);
        QVERIFY(!t.w.State().OutsideLabAccepted);
        QCOMPARE(Ctl<QLabel>(t.w, "lblLastINR")->text(), QStringLiteral("Last INR:"));
        QCOMPARE(t.w.Header().InrValue(), QStringLiteral("2.5"));
        QCOMPARE(t.w.Header().InrDay(), kToday.addDays(-1));
        QVERIFY(t.btnTempSave->isEnabled());
        QVERIFY(!t.ckbNone->isChecked());
        QVERIFY(t.gbxQEV->isEnabled());
    }

    // A clinic whose parameters turn encounter filing off keeps it off whatever
    // the historical question's answer and however the outside data end.
    void historicalQuestionKeepsEncounterFilingOff_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("No") << false;
        QTest::newRow("Yes, then cancelled") << true;
    }
    void historicalQuestionKeepsEncounterFilingOff() {
        QFETCH(bool, yes);
        TEntryWindow t;
        // The fixture turned filing on, so the parameter is changed as well as the controls. With
        // only the controls switched off, the state would still say "1".
        t.w.State().ClinicParameters.EncounterFilingEnabled = QStringLiteral("0");
        t.w.Encounter->ApplyEncounterFiling(false);
        // Confirms that filing is off before the question is raised, so the same two checks at the
        // end show that it stayed off.
        QVERIFY(t.ckbNone->isChecked());
        QVERIFY(!t.gbxQEV->isEnabled());
        t.Outside(QStringLiteral("3.4"), kToday.addDays(-10));
        t.o.btnINRClose->click();
        TMessageBoxScript boxes;
        // Both ways end with the outside data cancelled. The Yes way first makes the entry
        // historical, so its cancel has a disabled encounter group to deal with and must not
        // enable it.
        if (yes) {
            boxes.Expect(QStringLiteral("Past INR"), mb::IDOK);
            t.o.btnYHx->click();
            boxes.Expect(QStringLiteral("Update Cancelled"), mb::IDYES);
            t.o.btnCancelClick();
        } else {
            boxes.Expect(QStringLiteral("Update Cancelled"), mb::IDYES);
            t.o.btnNHx->click();
        }
        VERIFY_BOXES(boxes);
        QVERIFY(t.ckbNone->isChecked());
        QVERIFY(!t.gbxQEV->isEnabled());
        QCOMPARE(t.w.State().HistoricalEntry, 0);
    }
};

TESSALINE_TEST(TestVisitEntry)
#include "tst_visit_entry.moc"
