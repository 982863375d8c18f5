/*
 * Drives the main window from outside: start-up and its two early ends, the patient line, menus
 * and tabs, activation, closing and tab order. The windows are built with TStartup::Skip, and a
 * case then calls FormCreate, ApplyPatientLine or FormActivate itself. Message boxes are met by a
 * TMessageBoxScript, which must exist and know the expected boxes before the step that raises
 * them. Where server calls matter, a TScriptedSession supplies the replies.
 */
#include "fClinicSettings.h"
#include "fComplications.h"
#include "fDosing.h"
#include "fHeader.h"
#include "fMain.h"
#include "fNewEntry.h"
#include "fOutsideLab.h"
#include "fPageControl.h"
#include "fQWControls.h"
#include "uClock.h"
#include "uControlAccess.h"
#include "uFormats.h"
#include "uMessageBoxScript.h"
#include "uRoutines.h"
#include "uScriptedSession.h"
#include "uTestRegistry.h"
#include "uVersion.h"
#include "uWireFormats.h"

#include <QClipboard>
#include <QDateEdit>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTextEdit>
#include <QtTest>

namespace {
// Without a server the session is not opened and every call answers nothing.
class TNoSessionMain : public TfrmVoviradudiror {
public:
    // Skipping start-up in the constructor lets a test set up its script first and then call
    // FormCreate.
    TNoSessionMain() : TfrmVoviradudiror(TStartup::Skip) {}
    void OpenServerSession() override {}
};
// The version check could never pass without a server; this window lets start-up
// go on to the patient query.
class TServerlessMain : public TNoSessionMain {
public:
    bool CheckClientVersion() override { return true; }
    using TfrmVoviradudiror::StayOnTop;
};

// The widget Tab moves to: the next one in the focus chain that takes tab focus.
QWidget* NextTabStop(QWidget* w) {
    // The focus chain is a ring, so the search ends at w itself when no other widget qualifies.
    // The policy is tested by mask because StrongFocus and WheelFocus contain the TabFocus bit
    // too. Hidden or disabled widgets are not passed over.
    QWidget* next = w->nextInFocusChain();
    while (next != w && !(next->focusPolicy() & Qt::TabFocus))
        next = next->nextInFocusChain();
    return next;
}

// Reads the flag the window asks for, not where the desktop has really stacked it.
bool OnTop(const QWidget& w) {
    return w.windowFlags() & Qt::WindowStaysOnTopHint;
}

// Clicks the middle of the tab as a user would, so the handlers for a tab change run; the menu
// actions and ShowPage are expected not to run them. The tab has to be on screen, since its
// rectangle gives the spot to click.
void ClickTab(TPageControl* pc, QWidget* page) {
    QTabBar* bar = pc->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(pc->indexOf(page)).center());
}
} // namespace

// Covers start-up until a patient is known, with the helpers that read arguments, identifiers and
// dates.
class TestMainStartup : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this after each test function and each data row, even when a check failed
    // midway, so a clock fixed in one case does not carry over to the next.
    void cleanup() { TClock::SetFixed(QDateTime()); }

    void versionMismatchEndsStartup() {
        TMessageBoxScript script;
        script.Expect(QStringLiteral("Version Mismatch"));
        TNoSessionMain w;
        w.FormCreate(); // no server answers the required version
        VERIFY_BOXES(script);
        const TShownBox& box = script.Shown().at(0);
        // No server answered, so the required version between the quotes is empty. Passing both
        // texts in one arg call replaces %1 and %2 in a single pass, so a percent sign in the path
        // is not taken for a marker.
        QCOMPARE(box.Text,
                 QStringLiteral("Unable to start %1.\r\rThis version '%2' is not the correct version.\r\r"
                                "'' is the required version.")
                     .arg(QDir::toNativeSeparators(QCoreApplication::applicationFilePath()),
                          TVersionInfo::FileVersion()));
        QCOMPARE(box.Flags, 16);
        QVERIFY(w.ProgramEnded());
        // The same progress is expected when no patient is found, so it cannot tell the two ends
        // apart; SaveMode can, being empty here and SAVE there.
        QCOMPARE(w.CreateProgress(), 30);
        QVERIFY(w.State().SaveMode.isEmpty()); // no later step ran
        // Once the program has ended, even an explicit show must not bring the window up.
        w.show();
        QVERIFY(!w.isVisible());
    }

    // With the version check passed, start-up reaches the patient query, gets no answer and ends
    // there.
    void noPatientEndsStartup() {
        TServerlessMain w;
        TMessageBoxScript script;
        script.Expect(QStringLiteral("No Patient Selected"));
        w.FormCreate();
        VERIFY_BOXES(script);
        QCOMPARE(script.Shown().size(), 1);
        QCOMPARE(
            script.Shown().at(0).Text,
            QStringLiteral(
                "No patient selected in your name.\r\nPlease sign into KELM and then activate this tool."));
        QCOMPARE(script.Shown().at(0).Flags, 16);
        QVERIFY(w.ProgramEnded());
        QCOMPARE(w.CreateProgress(), 30);
        // These values and the page below are set by steps between the version check and the
        // patient query, so they show how far start-up came.
        QCOMPARE(w.State().SaveMode, QStringLiteral("SAVE"));
        QCOMPARE(w.State().EncounterClass, QStringLiteral("A"));
        // Still on top, because it is the first activation that lifts the flag and this window has
        // not been shown yet.
        QVERIFY(OnTop(w));
        QCOMPARE(Ctl<TPageControl>(w, "pcMain")->currentWidget(), w.Page(TPage::Demographics));
        w.show();
        QVERIFY(!w.isVisible());
        // Start-up runs once.
        w.FormCreate();
        VERIFY_BOXES(script);
        // The count is still one, so the second FormCreate raised no box.
        QCOMPARE(script.Shown().size(), 1);
    }

    // The switch is the piece before the first equals sign and must be D in either case; the value
    // is the piece after it, up to a further equals sign.
    void patientArgument_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << QStringList{"tessaline", "S=host", "P=9200"} << "";
        QTest::newRow("one") << QStringList{"tessaline", "D=123"} << "123";
        QTest::newRow("lower case") << QStringList{"tessaline", "d=77"} << "77";
        QTest::newRow("last wins") << QStringList{"tessaline", "D=1", "S=host", "D=2"} << "2";
        // A later switch replaces an earlier one without regard to its content, so "D=" wipes out
        // the 5.
        QTest::newRow("last wins even empty") << QStringList{"tessaline", "D=5", "D="} << "";
        QTest::newRow("second piece only") << QStringList{"tessaline", "D=12=34"} << "12";
        // DD=5 and SSHPW=D=3 contain "D=", but their first piece is not D; a bare D has no value
        // to give.
        QTest::newRow("other switches") << QStringList{"tessaline", "DEBUG", "DD=5", "D", "SSHPW=D=3"} << "";
        // The first element is the program's own path, as in argv, and is skipped even when it
        // looks like a switch.
        QTest::newRow("program name not read") << QStringList{"D=9"} << "";
    }
    void patientArgument() {
        QFETCH(QStringList, args);
        QFETCH(QString, expected);
        QCOMPARE(TfrmVoviradudiror::PatientIdFromArguments(args, QString()), expected);
    }

    void patientLine_data() {
        QTest::addColumn<QString>("timeoutPiece");
        QTest::addColumn<int>("timeout");
        QTest::newRow("number") << "900" << 900;
        QTest::newRow("not a number") << "abc" << 300;
        QTest::newRow("empty") << "" << 300;
        // Zero is a valid number and is kept; the fallback of 300 is for text that is no number.
        QTest::newRow("zero") << "0" << 0;
    }
    void patientLine() {
        QFETCH(QString, timeoutPiece);
        QFETCH(int, timeout);
        // One day after the visit date in the line, so that dates taken from the line and dates
        // taken from the clock can be told apart: dtpINR must show the 14th, dtpComp the 15th.
        TClock::SetFixed(QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
        TfrmVoviradudiror w(TfrmVoviradudiror::TStartup::Skip);
        TMessageBoxScript script;
        // Ten pieces separated by carets; the fourth and fifth are not checked below, and the
        // ninth takes the timeout under test. The last is the visit time with years counted from
        // 1700: 324 is 2024, and .083 is 08:30 without its final zero.
        const QString line =
            QStringLiteral("4711^DOE,JANE^F^x^unused^123456789^03/14/24 08:30^55^%1^3240314.083")
                .arg(timeoutPiece);
        QVERIFY(w.ApplyPatientLine(line));
        VERIFY_BOXES(script);
        const TProgramState& s = w.State();
        QCOMPARE(s.PatientId, QStringLiteral("4711"));
        QCOMPARE(s.PatientName, QStringLiteral("DOE,JANE"));
        // The label adds a trailing space that the name in the state does not have.
        QCOMPARE(Ctl<QLabel>(w, "lblPname")->text(), QStringLiteral("DOE,JANE "));
        QCOMPARE(w.ReminderHeadingText(), QStringLiteral("Anticoagulation Reminder message for DOE,JANE"));
        QCOMPARE(s.PatientSex, QStringLiteral("F"));
        QCOMPARE(Ctl<QLabel>(w, "lblSSN")->text(), QStringLiteral("123-45-6789"));
        QCOMPARE(s.VisitDate, QStringLiteral("03/14/24"));
        QCOMPARE(w.OutsideLab->dtpINR->date(), QDate(2024, 3, 14));
        QCOMPARE(w.ComplicationsArea->dtpComp->date(), QDate(2024, 3, 15));
        QCOMPARE(s.HomeClinic, QStringLiteral("55"));
        // Home clinic and clinic key both come from the eighth piece.
        QCOMPARE(s.ClinicKey, QStringLiteral("55"));
        QCOMPARE(s.TimeoutSeconds, timeout);
        QCOMPARE(s.EncounterDateTime, QStringLiteral("3240314.083"));
        QVERIFY(!w.ProgramEnded());
    }

    void noPatientInLine_data() {
        QTest::addColumn<QString>("line");
        QTest::newRow("empty answer") << "";
        QTest::newRow("zero") << "0^^^";
    }
    // An empty answer and a zero as the first piece both mean that there is no patient: the box
    // comes up, the line is refused and the program ends.
    void noPatientInLine() {
        QFETCH(QString, line);
        TfrmVoviradudiror w(TfrmVoviradudiror::TStartup::Skip);
        TMessageBoxScript script;
        script.Expect(QStringLiteral("No Patient Selected"));
        QVERIFY(!w.ApplyPatientLine(line));
        VERIFY_BOXES(script);
        QVERIFY(w.ProgramEnded());
    }

    // Groups of three, two and the rest, with a dash only where more digits follow: six digits
    // give 123-45-6, while three stay as they are.
    void dashedIdentifier_data() {
        QTest::addColumn<QString>("digits");
        QTest::addColumn<QString>("shown");
        QTest::newRow("nine digits") << "123456789"
                                     << "123-45-6789";
        QTest::newRow("six digits") << "123456"
                                    << "123-45-6";
        QTest::newRow("three digits") << "123"
                                      << "123";
        QTest::newRow("empty") << ""
                               << "";
    }
    void dashedIdentifier() {
        QFETCH(QString, digits);
        QFETCH(QString, shown);
        QCOMPARE(TfrmVoviradudiror::DashedIdentifier(digits), shown);
    }

    void visitDate_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        QTest::newRow("this century") << "03/14/24" << QDate(2024, 3, 14);
        QTest::newRow("last century") << "12/31/99" << QDate(1999, 12, 31);
        QTest::newRow("four-digit year") << "01/02/2023" << QDate(2023, 1, 2);
        QTest::newRow("not a date") << "garbage" << QDate();
        // A day the month does not have gives an invalid date instead of rolling over into March.
        QTest::newRow("impossible day") << "02/30/24" << QDate();
    }
    void visitDate() {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        // Fixed so that the century expected for a two-digit year does not hang on the day of the
        // run: seen from 2024, 24 is 2024 and 99 is 1999.
        TClock::SetFixed(QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
        QCOMPARE(TfrmVoviradudiror::DateFromVisitDate(text), date);
    }
};

// Covers the captions, the Edit menu and the ways to change pages. Cases that depend on focus show
// the window and wait until it is active, because an inactive application has no focus widget.
class TestMainMenus : public QObject {
    Q_OBJECT
private slots:
    void menuCaptions() {
        TfrmVoviradudiror w(TfrmVoviradudiror::TStartup::Skip);
        QCOMPARE(w.objectName(), QStringLiteral("frmVoviradudiror"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Tessaline"));
        QCOMPARE(w.mnuExitTab->text(), QStringLiteral("Ex&it Tab"));
        QCOMPARE(w.mnuAbout->text(), QStringLiteral("&About Tessaline"));
        QCOMPARE(w.findChild<QAction*>(QStringLiteral("mnuHelpBroker"))->text(),
                 QStringLiteral("&Last Broker Call"));
        QVERIFY(!w.mnuHelpBroker->isVisible());
        QVERIFY(!w.mnuHelpBroker->isEnabled());
        QCOMPARE(Ctl<TPageControl>(w, "pcMain")->count(), 6);
        // The page stays in pcInfo with its tab hidden, so indexOf still finds it.
        QVERIFY(!Ctl<TPageControl>(w, "pcInfo")
                     ->isTabVisible(Ctl<TPageControl>(w, "pcInfo")->indexOf(w.Page(TPage::Hidden))));
        // The hidden page is still shown from code.
        w.ShowPage(TPage::Hidden);
        QCOMPARE(Ctl<TPageControl>(w, "pcInfo")->currentWidget(), w.Page(TPage::Hidden));
        QCOMPARE(Ctl<TPageControl>(w, "pcInfo")
                     ->tabText(Ctl<TPageControl>(w, "pcInfo")->indexOf(w.Page(TPage::NewEntry))),
                 QStringLiteral("New Flow Sheet Entry"));
    }

    // The first five columns set up the edit and the clipboard, the last three state what the menu
    // must then allow. Copy has no column of its own, as it is expected to follow Cut.
    void editMenuEnabling_data() {
        QTest::addColumn<int>("kind"); // 0 line edit, 1 text edit, 2 plain text edit
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("typed");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<bool>("undo");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<bool>("paste");
        QTest::newRow("line: typed, selected, clipboard")
            << 0 << false << true << true << "x" << true << true << true;
        QTest::newRow("line: untouched, empty clipboard")
            << 0 << false << false << false << "" << false << false << false;
        // Cut stays enabled on a read-only selection, where it merely copies, as editActions
        // shows; Paste is off although the clipboard is filled.
        QTest::newRow("line: read-only selection")
            << 0 << true << false << true << "x" << false << true << false;
        QTest::newRow("text: typed, no selection")
            << 1 << false << true << false << "x" << true << false << true;
        QTest::newRow("text: read-only selection")
            << 1 << true << false << true << "x" << false << true << false;
        QTest::newRow("plain: typed, no clipboard")
            << 2 << false << true << true << "" << true << true << false;
        QTest::newRow("plain: read-only") << 2 << true << false << false << "x" << false << false << false;
    }
    void editMenuEnabling() {
        QFETCH(int, kind);
        QFETCH(bool, readOnly);
        QFETCH(bool, typed);
        QFETCH(bool, selected);
        QFETCH(QString, clipboard);
        QFETCH(bool, undo);
        QFETCH(bool, cut);
        QFETCH(bool, paste);

        TfrmVoviradudiror w(TfrmVoviradudiror::TStartup::Skip);
        QWidget* edit = nullptr;
        if (kind == 0)
            edit = new QLineEdit(w.Page(TPage::Demographics));
        else if (kind == 1)
            edit = new QTextEdit(w.Page(TPage::Demographics));
        else
            edit = new QPlainTextEdit(w.Page(TPage::Demographics));
        // The edit is created after the page was built, so it has to join the layout to get a
        // place on it.
        w.Page(TPage::Demographics)->layout()->addWidget(edit);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        edit->setFocus();
        // Focus can arrive through the event loop, so this waits for it instead of checking once.
        QTRY_COMPARE(QApplication::focusWidget(), edit);
        // Typing leaves a step to undo. setText and setPlainText put in the same "abc" but clear
        // the undo history, so Undo has to stay off for those rows.
        if (typed)
            QTest::keyClicks(edit, QStringLiteral("abc"));
        else if (auto* l = qobject_cast<QLineEdit*>(edit))
            l->setText(QStringLiteral("abc"));
        else if (auto* t = qobject_cast<QTextEdit*>(edit))
            t->setPlainText(QStringLiteral("abc"));
        else
            static_cast<QPlainTextEdit*>(edit)->setPlainText(QStringLiteral("abc"));
        if (auto* l = qobject_cast<QLineEdit*>(edit)) {
            // Set after the text is in, because a read-only edit would not take the typed keys.
            l->setReadOnly(readOnly);
            selected ? l->selectAll() : l->deselect();
        } else if (auto* t = qobject_cast<QTextEdit*>(edit)) {
            t->setReadOnly(readOnly);
            // The text edits have no deselect; moving the cursor without keeping the anchor drops
            // a selection.
            selected ? t->selectAll() : t->moveCursor(QTextCursor::End);
        } else {
            auto* p = static_cast<QPlainTextEdit*>(edit);
            p->setReadOnly(readOnly);
            selected ? p->selectAll() : p->moveCursor(QTextCursor::End);
        }
        if (clipboard.isEmpty())
            QGuiApplication::clipboard()->clear();
        else
            QGuiApplication::clipboard()->setText(clipboard);

        // The enabling is worked out when the menu is about to open. Emitting the signal runs that
        // step without opening the menu.
        emit w.mnuEdit->aboutToShow();
        QCOMPARE(w.EditControl(), edit);
        QCOMPARE(w.mnuUndo->isEnabled(), undo);
        QCOMPARE(w.mnuCut->isEnabled(), cut);
        QCOMPARE(w.mnuCopy->isEnabled(), cut);
        QCOMPARE(w.mnuPaste->isEnabled(), paste);
    }

    void editMenuWithoutEdit() {
        TfrmVoviradudiror w(TfrmVoviradudiror::TStartup::Skip);
        auto* button = new QPushButton(QStringLiteral("x"), w.Page(TPage::Demographics));
        w.Page(TPage::Demographics)->layout()->addWidget(button);
        // With text on the clipboard, Paste can be off just for want of an edit.
        QGuiApplication::clipboard()->setText(QStringLiteral("x"));
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        button->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), button);
        emit w.mnuEdit->aboutToShow();
        QVERIFY(!w.EditControl());
        for (QAction* a : {w.mnuUndo, w.mnuCut, w.mnuCopy, w.mnuPaste})
            QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
    }

    void editActions() {
        TfrmVoviradudiror w(TfrmVoviradudiror::TStartup::Skip);
        auto* edit = new QLineEdit(QStringLiteral("hello world"), w.Page(TPage::Demographics));
        w.Page(TPage::Demographics)->layout()->addWidget(edit);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        edit->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), edit);

        // Paste replaces the selection.
        edit->setSelection(6, 5);
        // The selection, five characters from index 6 of "hello world", is "world", so pasting
        // gives "hello there".
        QGuiApplication::clipboard()->setText(QStringLiteral("there"));
        // A disabled action ignores trigger, so the signal comes before each one to bring the
        // enabling up to date.
        emit w.mnuEdit->aboutToShow();
        w.mnuPaste->trigger();
        QCOMPARE(edit->text(), QStringLiteral("hello there"));
        emit w.mnuEdit->aboutToShow();
        QVERIFY(w.mnuUndo->isEnabled());
        w.mnuUndo->trigger();
        QCOMPARE(edit->text(), QStringLiteral("hello world"));

        // Cut on a read-only edit copies and leaves the text alone.
        edit->setReadOnly(true);
        edit->setSelection(0, 5);
        emit w.mnuEdit->aboutToShow();
        QVERIFY(w.mnuCut->isEnabled());
        w.mnuCut->trigger();
        QCOMPARE(edit->text(), QStringLiteral("hello world"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("hello"));
    }

    // Changing pages by menu must skip what a click on a tab sets off, namely the clinic check and
    // the refresh of the new entry, while the show handler of the page itself still runs.
    void viewMenuRunsNoChangeHandler() {
        TfrmVoviradudiror w(TfrmVoviradudiror::TStartup::Skip);
        int entryRefreshes = 0, flowShown = 0;
        QObject::connect(&w, &TfrmVoviradudiror::entryRefreshed, [&] { ++entryRefreshes; });
        // The comparison adds 1 for the flowsheet and 0 for another page.
        QObject::connect(&w, &TfrmVoviradudiror::pageShown,
                         [&](TPage p) { flowShown += p == TPage::Flowsheet; });
        TMessageBoxScript script;                              // cbxSite is empty: a change handler would box
        script.Expect(QStringLiteral("No Flowsheet Entries")); // the tab's own show handler, nothing loaded
        w.mnuFlowSheet->trigger();
        QCOMPARE(Ctl<TPageControl>(w, "pcMain")->currentWidget(), w.Page(TPage::Flowsheet));
        QCOMPARE(flowShown, 1); // the page's own show handler does run
        w.mnuUtilities->trigger();
        QCOMPARE(Ctl<TPageControl>(w, "pcMain")->currentWidget(), w.Page(TPage::Utilities));
        // Moves pcInfo to another page first, so that the menu item has something to change.
        w.ShowPage(TPage::OutsideLab);
        w.mnuNewFlowSheetEntry->trigger();
        QCOMPARE(Ctl<TPageControl>(w, "pcMain")->currentWidget(), w.Page(TPage::EnterInformation));
        QCOMPARE(Ctl<TPageControl>(w, "pcInfo")->currentWidget(), w.Page(TPage::NewEntry));
        // The new entry page came up without entryRefreshed; infoTabClickRefreshesEntry expects
        // the opposite for a click.
        QCOMPARE(entryRefreshes, 0);
        w.mnuComplications->trigger();
        QCOMPARE(Ctl<TPageControl>(w, "pcInfo")->currentWidget(), w.Page(TPage::Complications));
        w.mnuExitTab->trigger();
        QCOMPARE(Ctl<TPageControl>(w, "pcMain")->currentWidget(), w.Page(TPage::Exit));
        w.mnuDemographics->trigger();
        QCOMPARE(Ctl<TPageControl>(w, "pcMain")->currentWidget(), w.Page(TPage::Demographics));
        // Checked after the last menu item, so that it covers the boxes of them all.
        VERIFY_BOXES(script);
    }

    // Without a clinic the change is made first and then taken back: the flowsheet page is shown
    // and gives its own warning, the clinic box follows, and the window returns to Demographics.
    // This is why one pageShown and one pageLeft are expected.
    void tabClickWithoutClinic() {
        TfrmVoviradudiror w(TfrmVoviradudiror::TStartup::Skip);
        int flowShown = 0, flowLeft = 0;
        QObject::connect(&w, &TfrmVoviradudiror::pageShown,
                         [&](TPage p) { flowShown += p == TPage::Flowsheet; });
        QObject::connect(&w, &TfrmVoviradudiror::pageLeft,
                         [&](TPage p) { flowLeft += p == TPage::Flowsheet; });
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        TMessageBoxScript script;
        script.Expect(QStringLiteral("No Flowsheet Entries")); // the tab's own show handler, nothing loaded
        script.Expect(QStringLiteral("Clinic Required"), mb::IDOK,
                      QStringLiteral("Must have a Clinic selected to proceed."));
        ClickTab(Ctl<TPageControl>(w, "pcMain"), w.Page(TPage::Flowsheet));
        VERIFY_BOXES(script);
        QCOMPARE(script.Shown().size(), 2);
        QCOMPARE(script.Shown().at(1).Flags, 48);
        QCOMPARE(Ctl<TPageControl>(w, "pcMain")->currentWidget(), w.Page(TPage::Demographics));
        // The focus may reach the clinic box only after the event loop has run, hence the retry.
        QTRY_VERIFY(w.Header().ClinicBox()->hasFocus());
        QCOMPARE(flowShown, 1);
        QCOMPARE(flowLeft, 1);
    }

    void tabClickWithClinic() {
        TfrmVoviradudiror w(TfrmVoviradudiror::TStartup::Skip);
        // One clinic, selected by index, is enough for the click to go through: the second box
        // does not come and the flowsheet stays in front.
        w.Header().ClinicBox()->SetItems({QStringLiteral("1^Main Clinic")});
        w.Header().ClinicBox()->SetItemIndex(0);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        TMessageBoxScript script;
        script.Expect(QStringLiteral("No Flowsheet Entries")); // nothing loaded: the tab warns
        ClickTab(Ctl<TPageControl>(w, "pcMain"), w.Page(TPage::Flowsheet));
        QCOMPARE(Ctl<TPageControl>(w, "pcMain")->currentWidget(), w.Page(TPage::Flowsheet));
        VERIFY_BOXES(script);
    }

    void infoTabClickRefreshesEntry() {
        TfrmVoviradudiror w(TfrmVoviradudiror::TStartup::Skip);
        int entryRefreshes = 0;
        QObject::connect(&w, &TfrmVoviradudiror::entryRefreshed, [&] { ++entryRefreshes; });
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // The outer page has to be in front for the tabs of pcInfo to be clickable, and OutsideLab
        // is chosen so that the click on the new entry tab is a real change.
        w.ShowPage(TPage::EnterInformation);
        w.ShowPage(TPage::OutsideLab);
        QCOMPARE(entryRefreshes, 0);
        ClickTab(Ctl<TPageControl>(w, "pcInfo"), w.Page(TPage::NewEntry));
        QCOMPARE(Ctl<TPageControl>(w, "pcInfo")->currentWidget(), w.Page(TPage::NewEntry));
        QCOMPARE(entryRefreshes, 1);
        ClickTab(Ctl<TPageControl>(w, "pcInfo"), w.Page(TPage::Complications));
        QCOMPARE(Ctl<TPageControl>(w, "pcInfo")->currentWidget(), w.Page(TPage::Complications));
        // Still one: a click on the Complications tab refreshes nothing.
        QCOMPARE(entryRefreshes, 1);
    }
};

// Covers what the window does on activation and on closing, and the helpers that enable, hide and
// order its controls.
class TestMainLifecycle : public QObject {
    Q_OBJECT
private slots:
    // An empty location and the own laboratory both lead to the new entry page; another location
    // leads to the outside laboratory page.
    void activationCopiesEntrySummary_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("outsideLab");
        QTest::newRow("no location") << "" << false;
        QTest::newRow("own laboratory") << "KXMC" << false;
        QTest::newRow("outside laboratory") << "Quest Lab" << true;
    }
    void activationCopiesEntrySummary() {
        QFETCH(QString, location);
        QFETCH(bool, outsideLab);
        TfrmVoviradudiror w(TfrmVoviradudiror::TStartup::Skip);
        w.Header().SetInrValue(QStringLiteral("2.5"));
        w.Header().SetInrDate(QDate(2024, 3, 1));
        w.State().VisitDate = QStringLiteral("03/14/24");
        w.Dosing->edtTotM->setText(QStringLiteral("35"));
        w.OutsideLab->edtLoc->setText(location);
        // Starts on a third page, so that either outcome needs a real switch.
        w.ShowPage(TPage::Complications);
        w.FormActivate();
        // The expected texts go through the program's own formatters, so the case is not tied to
        // one workstation's date or number format.
        QCOMPARE(w.NewEntry->lblNINRval->text(), wire::ToShown(QStringLiteral("2.5")));
        QCOMPARE(w.NewEntry->lblNidate->text(),
                 TWorkstationFormats::Instance().FormatShortDate(QDate(2024, 3, 1)));
        QCOMPARE(w.NewEntry->lblNdate->text(),
                 TWorkstationFormats::Instance().FormatShortDate(QDate(2024, 3, 14)));
        QCOMPARE(w.NewEntry->lblNTWDval->text(), QStringLiteral("35"));
        QCOMPARE(Ctl<TPageControl>(w, "pcInfo")->currentWidget(),
                 outsideLab ? w.Page(TPage::OutsideLab) : w.Page(TPage::NewEntry));
    }

    // Two windows are used: w shows that the first activation lifts the flag and fills the
    // summary, w2 that it disposes of the splash.
    void firstActivationEndsStayOnTop() {
        TServerlessMain w;
        w.StayOnTop();
        QVERIFY(OnTop(w));
        w.Header().SetInrValue(QStringLiteral("3.1"));
        auto* splash = new QWidget;
        // A QPointer turns null when its widget is deleted, which makes the deletion visible
        // below.
        QPointer<QWidget> watch = splash;
        TfrmVoviradudiror w2(TfrmVoviradudiror::TStartup::Skip, splash);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // The flag may go only after the activation has been handled, so this waits. Changing
        // window flags through QWidget hides the window, which is why its visibility is checked
        // next.
        QTRY_VERIFY(!OnTop(w));
        QVERIFY(w.isVisible());
        QCOMPARE(w.NewEntry->lblNINRval->text(), wire::ToShown(QStringLiteral("3.1")));
        // The splash goes on the window's first activation.
        w2.show();
        QVERIFY(QTest::qWaitForWindowActive(&w2));
        QTRY_VERIFY(!watch);
    }

    void dueReminderShownOnce() {
        TfrmVoviradudiror w(TfrmVoviradudiror::TStartup::Skip);
        // State 2 is a reminder that is due. The first activation shows it and sets the state to
        // 1, so the second finds nothing to show.
        w.State().ReminderState = 2;
        w.State().ReminderMessage = QStringLiteral("Check CBC at next visit");
        TMessageBoxScript script;
        script.Expect(QStringLiteral("Reminder"), mb::IDOK, QStringLiteral("Check CBC at next visit"));
        w.FormActivate();
        w.FormActivate();
        VERIFY_BOXES(script);
        QCOMPARE(script.Shown().size(), 1);
        QCOMPARE(script.Shown().at(0).Flags, 64);
        QCOMPARE(w.State().ReminderState, 1);
    }

    void closeWithProgressNote_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("filed");
        QTest::newRow("yes files the note") << int(mb::IDYES) << 1;
        QTest::newRow("no deletes it") << int(mb::IDNO) << 0;
    }
    void closeWithProgressNote() {
        QFETCH(int, answer);
        QFETCH(int, filed);
        // Declared before the window and therefore destroyed after it, so the session is still
        // there while the window goes down.
        TScriptedSession env(QDateTime(QDate(2024, 3, 14), QTime(10, 0)));
        // Both replies are prepared, though a row uses one of them: with yes there is one update
        // and no deletion, with no it is the other way round.
        env.Reply(rpc::UpdateRecord, {QStringLiteral("8812")});
        env.Reply(rpc::DeleteRecord, {QStringLiteral("0")});
        TfrmVoviradudiror w(TfrmVoviradudiror::TStartup::Skip);
        w.State().ProgressNoteId = QStringLiteral("8812");
        // One value in the series, so that finding it empty after the close proves something.
        w.SeriesValues.append({0, QStringLiteral("2.1"), QStringLiteral("3240301"), QStringLiteral("2.1")});
        TMessageBoxScript script;
        script.Expect(QStringLiteral("File Progress Note?"), answer,
                      QStringLiteral("You have a progress note, do you want to file it?"));
        w.close();
        VERIFY_BOXES(script);
        QCOMPARE(script.Shown().at(0).Flags, 36);
        // Filing hands the note to the note machinery; declining deletes it.
        QCOMPARE(env.Calls(rpc::UpdateRecord).size(), filed);
        QCOMPARE(env.Calls(rpc::DeleteRecord).size(), 1 - filed);
        QVERIFY(w.SeriesValues.isEmpty());
        // Closing again asks nothing more.
        w.close();
        QCOMPARE(script.Shown().size(), 1);
    }

    void closeWithoutNoteAsksNothing() {
        TfrmVoviradudiror w(TfrmVoviradudiror::TStartup::Skip);
        // No box is expected, because a fresh window has no progress note.
        TMessageBoxScript script;
        w.close();
        VERIFY_BOXES(script);
    }

    void enableChildControls() {
        TfrmVoviradudiror w(TfrmVoviradudiror::TStartup::Skip);
        QWidget box;
        box.setObjectName(QStringLiteral("box"));
        QStringList order;
        // Notes the name of each watched widget whose enabled state changes, in order of arrival.
        // Returning false lets the widget handle the event as usual.
        struct TRecorder : QObject {
            QStringList* Order;
            explicit TRecorder(QStringList* o) : Order(o) {}
            bool eventFilter(QObject* o, QEvent* e) override {
                if (e->type() == QEvent::EnabledChange)
                    Order->append(o->objectName());
                return false;
            }
        } recorder(&order);
        box.installEventFilter(&recorder);
        QList<QWidget*> kids;
        for (const char* n : {"a", "b", "c"}) {
            auto* k = new QWidget(&box);
            k->setObjectName(QLatin1String(n));
            k->installEventFilter(&recorder);
            kids << k;
        }
        auto* grandchild = new QWidget(kids[0]);
        w.EnableChildControls(&box, false);
        // The children are handled last to first and the box after them. The grandchild has no
        // recorder and so does not appear.
        QCOMPARE(order, (QStringList{"c", "b", "a", "box"}));
        QVERIFY(!box.isEnabled());
        QVERIFY(!grandchild->isEnabled()); // follows its parent

        // Enabling also lifts a child's own earlier disabling.
        order.clear();
        box.setEnabled(true);
        // Qt keeps a child that was disabled by itself disabled when its parent is enabled, so b
        // comes back only if it is enabled in its own right.
        kids[1]->setEnabled(false);
        w.EnableChildControls(&box, true);
        for (QWidget* k : kids)
            QVERIFY2(k->isEnabled(), qPrintable(k->objectName()));
        QVERIFY(grandchild->isEnabled());
        w.EnableChildControls(nullptr, true); // nothing to do, no crash
    }

    // Each call flips the reminder button and the group box together, so a second call restores
    // the first state.
    void toggleDemVisible() {
        TfrmVoviradudiror w(TfrmVoviradudiror::TStartup::Skip);
        auto* remind = w.findChild<QWidget*>(QStringLiteral("btnRemind"));
        auto* pc = w.findChild<QWidget*>(QStringLiteral("gbxPC"));
        QVERIFY(remind && pc);
        w.ToggleDemVisible();
        // isHidden tells the widget's own state. isVisible would be false throughout, because the
        // window is never shown here.
        QVERIFY(remind->isHidden());
        QVERIFY(pc->isHidden());
        w.ToggleDemVisible();
        QVERIFY(!remind->isHidden());
        QVERIFY(!pc->isHidden());
    }

    void dosingTabOrder() {
        TfrmVoviradudiror w(TfrmVoviradudiror::TStartup::Skip);
        const QStringList order{"edtCMSun", "edtCTMon", "edtCMMon", "edtCTTue", "edtCMTue",
                                "edtCTWed", "edtCMWed", "edtCTThu", "edtCMThu", "edtCTFri",
                                "edtCMFri", "edtCTSat", "edtCMSat", "edtTotT",  "edtTotM"};
        // Start from the reverse order, so only the call can put it right.
        for (int i = order.size() - 1; i > 0; --i)
            QWidget::setTabOrder(w.findChild<QWidget*>(order[i]), w.findChild<QWidget*>(order[i - 1]));
        // Proves that the reversal took hold: from edtCTMon, Tab goes back to edtCMSun.
        QCOMPARE(NextTabStop(w.findChild<QWidget*>(order[1]))->objectName(), order[0]);
        w.SetDosingTabOrders();
        // The totals are no tab stops until a screen reader makes them so: check the chain itself.
        for (int i = 0; i + 1 < order.size(); ++i) {
            QWidget* a = w.findChild<QWidget*>(order[i]);
            QVERIFY2(a, qPrintable(order[i]));
            // nextInFocusChain does not look at the focus policy, so the 14 links between the 15
            // names are each checked, with no other widget allowed in between.
            QCOMPARE(a->nextInFocusChain()->objectName(), order[i + 1]);
        }
    }

    void staticTextTabStops() {
        TfrmVoviradudiror w(TfrmVoviradudiror::TStartup::Skip);
        auto* hidden = w.findChild<QLabel*>(QStringLiteral("lblAutoPrimIndic"));
        QVERIFY(hidden);
        // One label is hidden and the other shown with text, because a label becomes a tab stop
        // only when there is something on screen to read.
        hidden->hide();
        auto* shown = w.findChild<QLabel*>(QStringLiteral("lblAutoSecIndic"));
        QVERIFY(shown);
        shown->setText(QStringLiteral("Z79.01"));
        shown->show();
        // Just the date is set, so lblINRdt has a caption while lblINRval stays empty.
        w.Header().SetInrDate(QDate(2024, 3, 1));
        Ctl<QLabel>(w, "lblINRval")
            ->setFocusPolicy(Qt::TabFocus); // an empty caption is explicitly not a stop
        w.SetStaticTextTabStopTrue();
        // Tested by mask, so a label with StrongFocus counts as a tab stop as well.
        auto tabStop = [](QWidget* x) { return bool(x->focusPolicy() & Qt::TabFocus); };
        QVERIFY(tabStop(Ctl<QLabel>(w, "lblPname")));
        QVERIFY(tabStop(Ctl<QLabel>(w, "lblSSN")));
        QVERIFY(tabStop(Ctl<QLabel>(w, "lblINRdt")));
        QVERIFY(!tabStop(Ctl<QLabel>(w, "lblINRval")));
        QVERIFY(!tabStop(hidden));
        QVERIFY(tabStop(shown));
        QVERIFY(tabStop(w.NewEntry->lblNTWDval));
        // The total is a field of the dosing page, not a label, and gains its tab stop from the
        // same call.
        QVERIFY(tabStop(w.Dosing->edtTotM));
        // The dosing order has to hold after the call too, so Tab from edtCMSun still reaches
        // edtCTMon.
        QCOMPARE(NextTabStop(w.findChild<QWidget*>(QStringLiteral("edtCMSun")))->objectName(),
                 QStringLiteral("edtCTMon"));
    }
};

TESSALINE_TEST(TestMainStartup)
TESSALINE_TEST(TestMainMenus)
TESSALINE_TEST(TestMainLifecycle)
#include "tst_main.moc"
