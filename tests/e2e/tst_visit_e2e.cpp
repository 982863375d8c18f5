// Whole visits against tolvad on the demo database, driven through the window as a
// clinician works: the entry, the Exit tab, the notes and letters, "Complete visit" or
// "Temp Save"; then a fresh load by another user and tolvad's own listings show what
// was filed. Each test starts from the same demo, made for a fixed day.
#include "fClinicSettings.h"
#include "fCompletedVisitLetter.h"
#include "fCompletion.h"
#include "fCosign.h"
#include "fDosing.h"
#include "fFlowsheet.h"
#include "fHeader.h"
#include "fMain.h"
#include "fMissedApptLetter.h"
#include "fNewEntry.h"
#include "fNextDraw.h"
#include "fNotes.h"
#include "fOutsideLab.h"
#include "fPrefs.h"
#include "fQEV.h"
#include "fQWControls.h"
#include "fRecordLoad.h"
#include "mVisitRelatedGui.h"
#include "uBroker.h"
#include "uCallLayer.h"
#include "uClock.h"
#include "uControlAccess.h"
#include "uDemo.h"
#include "uFormats.h"
#include "uMessageBoxScript.h"
#include "uPieces.h"
#include "uRecordDates.h"
#include "uStoreUsers.h"
#include "uTestRegistry.h"
#include "uTolvadInProcess.h"
#include "uVisitProbe.h"
#include "uWireFormats.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {
// A Thursday; the demo's clinician has her patient due this morning.
const QDate kToday(2024, 3, 14);
// The moment both program clocks are fixed at, and the time later expected on the filed note.
const QDateTime kNow(kToday, QTime(9, 5));
// 21 March 2024, again a Thursday.
const QDate kNextWeek = kToday.addDays(7);

const QString kClinician = QStringLiteral("ANDERSEN,MARIA");
const QString kClinicianCodes = QStringLiteral("CLIN1234;CLIN1234!");
const QString kPharmacistCodes = QStringLiteral("PHARM1234;PHARM1234!");
const QString kNurse = QStringLiteral("LINDQVIST,HANNA");
const QString kNurseCodes = QStringLiteral("NURSE1234;NURSE1234!");
// Typed by the clinician and by the nurse alike; the note tests rely on both having this signature
// code.
const QString kSignature = QStringLiteral("ESIG1234");
const QString kMainClinic = QStringLiteral("ANTICOAG CLINIC MAIN");

// The date form in tolvad's listings, the same on every workstation: 14 March 2024 is
// "03/14/2024". For text shown in the window or printed, use LongDate or the workstation's formats
// instead.
QString Short(const QDate& d) {
    return d.toString(QStringLiteral("MM/dd/yyyy"));
}

// Answers our own modal dialogs in the order they come, each by its window title.
class TModalScript : public QObject {
public:
    using TAction = std::function<void(QWidget*)>;
    // A modal dialog blocks the click that opened it but runs an event loop of its own, and in
    // that loop this timer keeps firing. The script must therefore exist before the click. Every
    // 20 ms Poll looks for a dialog to answer.
    TModalScript() {
        connect(&FTimer, &QTimer::timeout, this, [this] { Poll(); });
        FTimer.start(20);
    }
    // Steps are used up in the order they are added, and each answers one dialog. Returning the
    // script allows calls to be chained.
    TModalScript& Expect(const QString& title, TAction act) {
        FSteps.append({title, std::move(act)});
        return *this;
    }
    // Ends the script: later dialogs are left to the next one.
    bool Verify() {
        // Stops the polling first, so the script can no longer touch a dialog. A step still
        // waiting counts as a failure, but only if nothing failed earlier: the first cause is the
        // one reported.
        FTimer.stop();
        if (FFailure.isEmpty() && !FSteps.isEmpty())
            FFailure = QStringLiteral("dialog \"%1\" was not shown").arg(FSteps.first().Title);
        return FFailure.isEmpty();
    }
    QString Failure() const { return FFailure; }

private:
    void Poll() {
        // Forgets a dialog once it has closed, so that the same object shown a second time is
        // answered again.
        if (FLast && !FLast->isVisible())
            FLast = nullptr;
        QWidget* m = QApplication::activeModalWidget();
        // A dialog stays active for a while after it was answered. Without the comparison with
        // FLast, the next tick would spend a second step on it.
        if (!m || !m->isVisible() || m == FLast)
            return;
        // Noted before the step runs, because the action may open a further dialog whose event
        // loop calls Poll again.
        FLast = m;
        // Either no step is left or the title differs from the next one, so the order counts as
        // well as the set of dialogs.
        if (FSteps.isEmpty() || FSteps.first().Title != m->windowTitle()) {
            if (FFailure.isEmpty())
                FFailure = QStringLiteral("unexpected dialog \"%1\"").arg(m->windowTitle());
            // Rejecting the unexpected dialog lets the blocked click return, so the test reaches
            // Verify and reports the title instead of hanging.
            if (auto* d = qobject_cast<QDialog*>(m))
                d->reject();
            return;
        }
        // Removed from the list before it runs: a dialog that opens during the action must already
        // meet the following step.
        const TStep step = FSteps.takeFirst();
        step.Act(m);
    }
    struct TStep {
        QString Title;
        TAction Act;
    };
    QList<TStep> FSteps;
    QString FFailure;
    QTimer FTimer;
    // A QPointer turns null when the dialog is deleted, so Poll cannot touch a dialog that no
    // longer exists.
    QPointer<QWidget> FLast;
};
// The argument appears twice in the expansion, so pass a plain variable.
#define VERIFY_MODALS(script) QVERIFY2((script).Verify(), qPrintable((script).Failure()))

// The service-connection question answered No.
void AnswerNotServiceConnected(QWidget* d) {
    // The cast rests on the window title: Poll calls an action only when the title matched the
    // step, so pair this one with "Service Connection" only.
    auto* q = static_cast<TfrmQEV*>(d);
    q->fraVisitRelated->chkSCNo->setChecked(true);
    q->btnOK->click();
}

// The PDF file destination of the report engine's output dialog.
TModalScript::TAction SaveAsPdf(const QString& path) {
    // The path is copied into the action, which runs later, when the dialog appears. The controls
    // are found by object name, so renaming them in the dialog breaks this helper.
    return [path](QWidget* d) {
        d->findChild<QRadioButton*>(QStringLiteral("rbFile"))->setChecked(true);
        d->findChild<QLineEdit*>(QStringLiteral("edtFileName"))->setText(path);
        d->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    };
}
// The report engine's output dialog sends the letter to the preview, which is looked
// at and closed.
void ChoosePreview(QWidget* d) {
    d->findChild<QRadioButton*>(QStringLiteral("rbPreview"))->setChecked(true);
    d->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
}
void ClosePreview(QWidget* d) {
    // Closing the preview with reject still counts as printed for the letter: its panel is
    // expected to be hidden afterwards.
    static_cast<QDialog*>(d)->reject();
}

// The text layer of a PDF as words (pdftotext, poppler-utils); empty when unreadable.
QString PdfWords(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    // A missing program, a crash, an error code and a run of more than 30 seconds all end in the
    // empty string, which the callers test before they look for any words.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString();
    // The fonts' ligatures come back as characters of their own.
    QString text = QString::fromUtf8(p.readAllStandardOutput());
    // A font may join "fi" into the single character U+FB01, and a search for "office" or "five"
    // would then miss. The five joined forms are written out as letters again.
    text.replace(QChar(0xFB00), QLatin1String("ff")).replace(QChar(0xFB01), QLatin1String("fi"));
    text.replace(QChar(0xFB02), QLatin1String("fl")).replace(QChar(0xFB03), QLatin1String("ffi"));
    text.replace(QChar(0xFB04), QLatin1String("ffl"));
    // Runs of spaces and line breaks become one space, so a sentence wrapped in the letter is
    // still found. Expected texts must be in the same form, without double spaces.
    return text.simplified();
}

// Dates as the letters print them: in the workstation's language and long form.
QString LongDate(const QDate& d) {
    const TWorkstationFormats& f = TWorkstationFormats::Instance();
    return f.Locale().toString(d, f.LongDateFormat());
}

// The cosigner or ordering-provider dialog: the line of the given user is clicked, then
// OK; or the dialog is cancelled. The dialog's caption and cancel text are kept.
struct TCosignChoice {
    qint64 UserId = 0; // 0: cancel
    // Filled in when the dialog appears and read by the test afterwards. They stay empty if it
    // never came.
    QString Caption, CancelText, Prompt;
    // The action keeps a pointer to this object, so the choice must outlive the click that opens
    // the dialog. UserId is read only when the action runs.
    TModalScript::TAction Act() {
        return [this](QWidget* d) {
            auto* dlg = static_cast<TfrmCosign*>(d);
            Caption = dlg->windowTitle();
            // The texts are copied before any button is pressed, so the cancelled case records
            // them too.
            CancelText = dlg->butXCoSign->text();
            Prompt = dlg->pnlTop->text();
            if (!UserId) {
                dlg->butXCoSign->click();
                return;
            }
            TQWListBox* list = dlg->lbCoSign;
            for (int i = 0; i < list->count(); ++i)
                if (Piece(list->ItemLine(i), 1) == QString::number(UserId)) {
                    list->SetItemIndex(i);
                    // Setting the index from code does not send the click signal a user would
                    // cause, so it is sent by hand for the dialog's own handling to run.
                    emit list->itemClicked(list->item(i));
                }
            dlg->butCoSign->click();
        };
    }
};
} // namespace

// Each test has its own copy of the database and its own server, so tests may file what they like.
// A test picks a patient through the probe, opens the window with Open, fills the pages with the
// static helpers and completes the visit while a TModalScript answers the dialogs. It then
// destroys the window and reads tolvad's listings, which show what reached the database and not
// what the window holds. The broker is global, so only one session can be open at a time.
class TestVisitAgainstTolvad : public QObject {
    Q_OBJECT
    QTemporaryDir FSettings;
    // Holds the demo database that initTestCase builds once; init copies it for each test, which
    // saves building the demo again.
    QTemporaryDir FTemplateDir;
    QString FTemplate;
    std::unique_ptr<QTemporaryDir> FDir; // this test's database and files
    std::unique_ptr<TTolvadInProcess> FServer;

    // Made for the database of the current test, so a probe must not be kept from one test to the
    // next.
    TVisitProbe Probe() const { return TVisitProbe(FServer->DbPath()); }
    QString File(const QString& name) const { return FDir->filePath(name); }

    // Also works when no broker exists. Open calls it so that a second sign-on in the same test
    // starts with none of the first user's session.
    void ResetBroker() {
        if (TRPCBroker* b = SharedBroker())
            b->SetConnected(false);
        delete SharedBroker();
        ClearProgramContext();
        ResetBrokerArguments();
    }

    // Signs on with codes and opens the patient selected for that user (patient, when
    // given, is selected first), as the program does when the clinician starts it.
    std::unique_ptr<TfrmVoviradudiror> Open(const QString& codes, qint64 patient = 0) {
        // With 0 the selection on file stays as it is, which for the clinician is her patient due
        // today. Otherwise the user is looked up by access code, the part before the semicolon,
        // and the patient is selected for that user.
        if (patient) {
            TStore store(FServer->DbPath());
            const auto u = FindUserByAccessCode(store, codes.section(QLatin1Char(';'), 0, 0));
            SelectPatient(store, u->Id, patient, kNow);
        }
        ResetBroker();
        // Server and port first, then the broker, then the codes: the window built last takes no
        // arguments and signs on in its constructor with what it finds here.
        SetBrokerArguments({QStringLiteral("S=127.0.0.1"), QStringLiteral("P=%1").arg(FServer->Port())});
        CreateSharedBroker();
        SharedBroker()->SetAccessVerifyCodes(codes);
        return std::make_unique<TfrmVoviradudiror>();
    }

    // The window on the screen and active, so that focus and typing behave as for a user.
    static bool Activate(TfrmVoviradudiror& w) {
        w.show();
        w.activateWindow();
        // The result must be checked by the caller, since key events and focus changes mean little
        // in a window that never became active.
        return QTest::qWaitForWindowActive(&w);
    }

    // Replaces the content by key events rather than setText, so the handlers for typing and for
    // focus run as they do for a user. The window must be active for the focus to arrive.
    static void Type(QLineEdit* e, const QString& keys) {
        e->setFocus(Qt::TabFocusReason);
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Backspace);
        QTest::keyClicks(e, keys);
    }

    // Today's INR from the clinic's point-of-care meter, on the outside lab page.
    static void EnterTodaysInr(TfrmVoviradudiror& w, const QString& inr) {
        // The tests read the header's INR after this helper, so the page has to be closed with its
        // button at the end; setting the fields is only half of the entry.
        TOutsideLabArea& o = *w.OutsideLab;
        w.ShowPage(TPage::EnterInformation);
        w.ShowPage(TPage::OutsideLab);
        o.edtNewInr->setText(inr);
        o.dtpINR->setDate(kToday);
        o.edtLoc->setText(QStringLiteral("CLINIC POINT OF CARE"));
        o.edtLPhone->setText(QStringLiteral("(541)555-0100"));
        o.btnINRClose->click();
    }

    // A new weekly dose: Monday's tablets changed in the daily dosing.
    static void ChangeMondayTablets(TfrmVoviradudiror& w, const QString& tablets) {
        w.ShowPage(TPage::EnterInformation);
        w.ShowPage(TPage::NewEntry);
        TDosingArea& d = *w.Dosing;
        // The daily dosing button is clicked before and after the typing. Index 1 in edtCT is
        // Monday.
        d.btnDD->click();
        // Typed as the user types it, with the workstation's decimal separator.
        Type(d.edtCT[1],
             QString(tablets).replace(QLatin1Char('.'), TWorkstationFormats::Instance().DecimalSeparator()));
        d.btnDD->click();
    }

    // The notice goes into the flowsheet's row and the comments into the entry's lines; the tests
    // look for them there. Each line break in comments makes a line of its own in the listing.
    static void WriteEntry(TfrmVoviradudiror& w, const QString& notice, const QString& comments) {
        w.ShowPage(TPage::EnterInformation);
        w.ShowPage(TPage::NewEntry);
        w.NewEntry->edtPtNote->setText(notice);
        w.NewEntry->memNCom->setPlainText(comments);
        w.NewEntry->btnClose->click();
    }

    // The Exit tab: the next draw date, a subsequent office visit, the INR order.
    static void PrepareExit(TfrmVoviradudiror& w, const QDate& next, bool orderInr) {
        // Needed again after a temporary save, because the visit restored there is given its date
        // and its kind of return anew.
        w.ShowPage(TPage::Exit);
        w.NextDraw->dtpNextApp->setDate(next);
        Ctl<QRadioButton>(w, "rbSoffice")->setChecked(true);
        w.Completion->ckbINROrder->setChecked(orderInr);
    }

    // Next week's draw, a day later when the patient is booked for that day already.
    QDate NewDrawDate(qint64 patient) const {
        // With a draw booked for 21 March the result is 22 March; with any other booking, or none,
        // it is 21 March. The order filed for the new date is then not confused with the old
        // booking.
        return Probe().ScheduledDraw(patient).date() == kNextWeek ? kNextWeek.addDays(1) : kNextWeek;
    }

    QStringList Listing(const QString& command, qint64 patient, const QStringList& extra = {}) {
        QString error;
        // An error is only written to the test log. The caller works with the lines that came
        // back, so the log is the place to look when a count is unexpectedly low.
        const QStringList lines = Probe().Listing(command, patient, extra, &error);
        if (!error.isEmpty())
            qWarning("%s", qPrintable(error));
        return lines;
    }

    // The flowsheet entries tolvad lists for the patient (each with its indented lines).
    struct TListedEntry {
        // Counted from 0, the tests use 1 for the date, 2 for the INR, 3 for where it was drawn, 4
        // for the weekly dose, 5 for "complete" or "in progress", 6 for the author and 9 for the
        // draw timing.
        QStringList Pieces;
        QStringList Lines;
    };
    QList<TListedEntry> Entries(qint64 patient) {
        QList<TListedEntry> out;
        for (const QString& l : Listing(QStringLiteral("list-entries"), patient)) {
            // A line that starts with four spaces belongs to the entry above it and is kept
            // without them; any other line starts a new entry. The check for an empty list keeps
            // last() from being called when there is no entry yet.
            if (l.startsWith(QLatin1String("    ")) && !out.isEmpty())
                out.last().Lines << l.mid(4);
            else
                out.append({l.split(QLatin1Char('^')), {}});
        }
        return out;
    }
    QStringList Appointments(qint64 patient, const QDate& day) {
        QStringList out;
        // Piece 1 holds the date followed by the time, hence startsWith. The whole line is
        // returned, so callers can test the status at its end.
        for (const QString& l : Listing(QStringLiteral("list-appointments"), patient))
            if (l.section(QLatin1Char('^'), 1, 1).startsWith(Short(day)))
                out << l;
        return out;
    }

private slots:
    void initTestCase() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, FSettings.path() + "/system");
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FSettings.path() + "/user");
        // Checked here because a failure in initTestCase keeps all the tests from running, and the
        // message then names the missing variable once.
        QVERIFY2(!qEnvironmentVariable("TOLVAD_BIN").isEmpty(), "TOLVAD_BIN names the built tolvad");
        TClock::SetFixed(kNow);
        recdate::SetNowForTests(kNow);
        // The demo is built a single time, for the fixed day, in a directory that lives as long as
        // the suite.
        FTemplate = FTemplateDir.filePath(QStringLiteral("demo.db"));
        CreateDemoDatabase(FTemplate, kToday);
        TStore store(FTemplate);
        // Sign-on reads the system clock: the demo's codes stay good whatever day this runs.
        for (const TDemoUser& u : DemoUsers())
            SetVerifyExpires(store, FindUserByNameOrId(store, u.Name)->Id, QDate::currentDate().addDays(30));
    }
    // QtTest calls this before each test and each data row, so every row starts from an untouched
    // demo.
    void init() {
        FDir = std::make_unique<QTemporaryDir>();
        const QString db = FDir->filePath(QStringLiteral("tolvad.db"));
        // QFile::copy does not overwrite, which is no obstacle in a directory made a moment ago.
        QVERIFY(QFile::copy(FTemplate, db));
        TServerOptions options;
        options.LogCalls = false;
        options.DbPath = db;
        FServer = std::make_unique<TTolvadInProcess>(options);
        FServer->Start();
    }
    // Taken down from the outside in: the client's connection, then the server, then the directory
    // with the database the server had open.
    void cleanup() {
        ResetBroker();
        FServer.reset();
        FDir.reset();
    }
    void cleanupTestCase() {
        TClock::SetFixed(QDateTime());
        recdate::SetNowForTests(QDateTime());
    }

    // The clinician's own patient, due this morning: today's INR, a changed dose, next
    // week's draw, the encounter question, an INR order; complete; a fresh load by
    // another clinician shows it all, and tolvad lists the order and the kept draw.
    void clinicianCompletesHerPatientsVisit() {
        const TVisitProbe probe = Probe();
        const qint64 clinician = probe.UserId(kClinician);
        // Open is called without a patient below, so this selection from the demo decides who is
        // loaded.
        const qint64 patient = probe.SelectedPatient(clinician);
        QVERIFY(patient > 0);
        QCOMPARE(probe.ScheduledDraw(patient).date(), kToday); // her patient is due today
        // Leaves one encounter question to ask, so the completion needs a single step in the
        // dialog script.
        probe.AskOnlyServiceConnection(patient);
        const int entriesBefore = int(Entries(patient).size());

        TMessageBoxScript boxes;
        auto w = Open(kClinicianCodes);
        QVERIFY(!w->ProgramEnded());
        QVERIFY(Activate(*w));
        // The load has locked the record for the user who signed on. After the completion the lock
        // must read 0.
        QCOMPARE(probe.Record(patient).LockUserId, clinician);
        EnterTodaysInr(*w, QStringLiteral("3.4"));
        QCOMPARE(w->Header().InrValue(), QStringLiteral("3.4"));
        ChangeMondayTablets(*w, QStringLiteral("0.5"));
        // Read from the window before it goes, and turned from the workstation's notation into the
        // one the listing uses: "32,5" would become "32.5".
        const QString weekly = wire::FromTyped(w->Dosing->WeeklyMilligrams());
        WriteEntry(*w, QStringLiteral("In clinic"),
                   QStringLiteral("INR above goal after a course of antibiotics.\nMonday dose lowered."));
        PrepareExit(*w, kNextWeek, true);

        TModalScript dialogs;
        dialogs.Expect(QStringLiteral("Service Connection"), AnswerNotServiceConnected);
        w->Completion->btnComp->click();
        VERIFY_MODALS(dialogs);
        VERIFY_BOXES(boxes);
        // Tells a completion that ran to its end from one that stopped on the way, which might
        // also leave no dialog open.
        QCOMPARE(w->Completion->Completion->LastOutcome(), TVisitCompletion::TOutcome::Ended);
        QVERIFY(w->ProgramEnded());
        w.reset();
        QCOMPARE(probe.Record(patient).LockUserId, qint64(0));

        // tolvad's listings: the new entry last, its comments with the automatic line,
        // the INR order for next week's draw, this morning's appointment kept.
        const QList<TListedEntry> entries = Entries(patient);
        QCOMPARE(entries.size(), entriesBefore + 1);
        const TListedEntry& e = entries.last();
        QCOMPARE(e.Pieces.value(1), Short(kToday));
        QCOMPARE(e.Pieces.value(2), QStringLiteral("3.4"));
        QCOMPARE(e.Pieces.value(3), QStringLiteral("CLINIC POINT OF CARE"));
        QCOMPARE(e.Pieces.value(4), weekly);
        QCOMPARE(e.Pieces.value(5), QStringLiteral("complete"));
        QCOMPARE(e.Pieces.value(6), kClinician);
        // Code 0 stands on a visit that took place; the missed appointment test expects 3 in the
        // same piece.
        QCOMPARE(e.Pieces.value(9), QStringLiteral("draw timing 0"));
        const QString initials = probe.UserInitials(clinician);
        QCOMPARE(e.Lines.mid(0, 2),
                 (QStringList{QStringLiteral("INR above goal after a course of antibiotics."),
                              QStringLiteral("Monday dose lowered.")}));
        // The filed next-draw text is in the server's one form, whatever the workstation.
        QVERIFY2(e.Lines.value(2).startsWith(QStringLiteral("Next draw: ") + wire::Date(kNextWeek)) &&
                     e.Lines.value(2).endsWith(QStringLiteral(" -") + initials),
                 qPrintable(e.Lines.join(QLatin1Char('|'))));
        // The date of the draw, the test and the provider must all match on one line, and one such
        // line is enough. The patient's other orders do not matter.
        bool ordered = false;
        for (const QString& o : Listing(QStringLiteral("list-orders"), patient))
            ordered = ordered || (o.section(QLatin1Char('^'), 1, 1).startsWith(Short(kNextWeek)) &&
                                  o.section(QLatin1Char('^'), 2, 2) == QLatin1String("INR") &&
                                  o.section(QLatin1Char('^'), 5, 5) == kClinician);
        QVERIFY2(ordered,
                 qPrintable(Listing(QStringLiteral("list-orders"), patient).join(QLatin1Char('\n'))));
        const QStringList today = Appointments(patient, kToday);
        // Still one appointment for today: the visit changes the status of the booked one and adds
        // no second.
        QCOMPARE(today.size(), 1);
        QVERIFY2(today.first().endsWith(QLatin1String("^KEPT")), qPrintable(today.first()));
        QCOMPARE(Appointments(patient, kNextWeek).size(), 1);

        // Another clinician's fresh load.
        TMessageBoxScript again;
        // Selects the patient for the pharmacist, who need not have had this patient before, and
        // signs on over a new broker.
        auto next = Open(kPharmacistCodes, patient);
        VERIFY_BOXES(again);
        QVERIFY(!next->ProgramEnded());
        QCOMPARE(next->NextDraw->NextDate(), kNextWeek);
        QCOMPARE(next->Header().InrValue(), QStringLiteral("3.4"));
        TStringGrid* grid = next->FlowsheetArea->stgAC;
        // Grid rows and flowsheet lines run in step, both from 0, so with five entries the newest
        // is row 4.
        const int last = int(next->State().FlowsheetLines.size()) - 1;
        QCOMPARE(grid->item(last, 1)->text(), QStringLiteral("3.4"));
        QCOMPARE(grid->item(last, 2)->text(), QStringLiteral("In clinic"));
        next->ShowPage(TPage::Flowsheet);
        QCOMPARE(grid->currentRow(), last); // the newest entry is the one shown
        QVERIFY(next->FlowsheetArea->memComm->toPlainText().startsWith(QStringLiteral(
            "INR above goal after a course of antibiotics.\nMonday dose lowered.\nNext draw: ")));
        // Value and day have to belong to the same point; a 3.4 from an earlier date does not
        // count.
        bool charted = false;
        for (const tSeriesValues& v : next->SeriesValues)
            charted = charted || (v.SeriesValue.contains(QLatin1String("3.4")) &&
                                  v.SeriesDTH == recdate::ChartDay(kToday));
        QVERIFY2(charted, "today's INR is a point on the chart");
        next->close();
        QCOMPARE(probe.Record(patient).LockUserId, qint64(0));
    }
    // "Temp Save" keeps the visit in progress: the next load restores it, and completing
    // it then leaves one entry for the visit.
    void temporarySaveIsRestoredAndCompletedOnce() {
        const TVisitProbe probe = Probe();
        const QList<qint64> ordinary = probe.OrdinaryPatients(kMainClinic, kToday);
        QVERIFY(!ordinary.isEmpty());
        // The tests that need an ordinary patient take different ones from this list: the first
        // here, then value(1), value(2) and value(3).
        const qint64 patient = ordinary.first();
        probe.AskOnlyServiceConnection(patient);
        // Counts finished entries only. The entry in progress is left out, so the count rises by
        // exactly one over the whole test.
        auto complete = [&](const QList<TListedEntry>& entries) {
            int n = 0;
            for (const TListedEntry& e : entries)
                n += e.Pieces.value(5) == QLatin1String("complete") ? 1 : 0;
            return n;
        };
        const int completeBefore = complete(Entries(patient));
        {
            TMessageBoxScript boxes;
            // The box announces that the date set on the Exit tab, next week, gives way to today.
            boxes.Expect(QStringLiteral("Next Appointment Date"), mb::IDOK,
                         QStringLiteral("Next appointment date is set to TODAY on a temporary save."));
            auto w = Open(kClinicianCodes, patient);
            QVERIFY(Activate(*w));
            EnterTodaysInr(*w, QStringLiteral("2.7"));
            WriteEntry(*w, QStringLiteral("Phone"), QStringLiteral("Waiting for the cardiology letter."));
            PrepareExit(*w, kNextWeek, true);
            // No dialog script is running here: a temporary save does not ask the encounter
            // question.
            w->Completion->btnTempSave->click();
            VERIFY_BOXES(boxes);
            QCOMPARE(w->Completion->Completion->LastOutcome(), TVisitCompletion::TOutcome::Ended);
            QVERIFY(w->ProgramEnded());
        }
        QCOMPARE(probe.Record(patient).LockUserId, qint64(0));
        // The mark that tells the next load there is a visit to restore; the completion below
        // changes it to SAVE.
        QCOMPARE(probe.Record(patient).SaveMode, QStringLiteral("TEMPSAVE"));
        QList<TListedEntry> entries = Entries(patient);
        QCOMPARE(entries.last().Pieces.value(5), QStringLiteral("in progress"));
        const QString initials = probe.UserInitials(probe.UserId(kClinician));
        // The whole list is compared, so a temporary save must not add a "Next draw" line. The
        // initials are in lower case here, unlike in the automatic line of a completed visit.
        QCOMPARE(entries.last().Lines,
                 (QStringList{QStringLiteral("Waiting for the cardiology letter."),
                              QStringLiteral("ENTRY IN PROGRESS - ") + initials.toLower()}));
        // A temporary save orders nothing.
        for (const QString& o : Listing(QStringLiteral("list-orders"), patient))
            QVERIFY2(!o.section(QLatin1Char('^'), 1, 1).startsWith(Short(kNextWeek)), qPrintable(o));

        // The next load restores it; the clinician finishes it.
        TMessageBoxScript boxes;
        auto w = Open(kClinicianCodes, patient);
        QVERIFY(Activate(*w));
        QCOMPARE(Ctl<QLabel>(*w, "lblTemp")->text(), QStringLiteral("Incomplete Entry"));
        QCOMPARE(w->NewEntry->edtPtNote->text(), QStringLiteral("Phone"));
        QVERIFY(w->NewEntry->memNCom->toPlainText().startsWith(
            QStringLiteral("Waiting for the cardiology letter.")));
        QCOMPARE(w->Header().InrValue(), QStringLiteral("2.7"));
        QCOMPARE(w->OutsideLab->Location(), QStringLiteral("CLINIC POINT OF CARE"));
        // The first part asked for an INR order and this one does not, so the provider and order
        // steps stay out of the completion.
        PrepareExit(*w, kNextWeek, false);
        TModalScript dialogs;
        dialogs.Expect(QStringLiteral("Service Connection"), AnswerNotServiceConnected);
        w->Completion->btnComp->click();
        VERIFY_MODALS(dialogs);
        VERIFY_BOXES(boxes);
        QCOMPARE(w->Completion->Completion->LastOutcome(), TVisitCompletion::TOutcome::Ended);
        w.reset();

        entries = Entries(patient);
        // One more than at the start: the entry in progress became the complete one instead of
        // staying beside it.
        QCOMPARE(complete(entries), completeBefore + 1);
        const TListedEntry& e = entries.last();
        QCOMPARE(e.Pieces.value(5), QStringLiteral("complete"));
        QCOMPARE(e.Pieces.value(2), QStringLiteral("2.7"));
        QCOMPARE(e.Lines.value(0), QStringLiteral("Waiting for the cardiology letter."));
        QVERIFY2(e.Lines.last().startsWith(QStringLiteral("Next draw: ")), qPrintable(e.Lines.join('|')));
        // All entries but the last, which was checked above.
        for (const TListedEntry& other : entries.mid(0, entries.size() - 1))
            QVERIFY2(other.Pieces.value(5) != QLatin1String("in progress"),
                     qPrintable(other.Pieces.join('^')));
        QCOMPARE(probe.Record(patient).SaveMode, QStringLiteral("SAVE"));
        QCOMPARE(probe.Record(patient).LockUserId, qint64(0));
    }

    void nurseOrdersThroughAProvider_data() {
        QTest::addColumn<bool>("choose");
        QTest::newRow("provider chosen") << true;
        QTest::newRow("order cancelled") << false;
    }
    // The nurse may not order in her own name: the provider dialog, worded for orders,
    // offers the clinician; the order goes out in her name, or none on Cancel Order.
    void nurseOrdersThroughAProvider() {
        QFETCH(bool, choose);
        const TVisitProbe probe = Probe();
        const qint64 clinician = probe.UserId(kClinician);
        // value() gives 0 when the list is too short, and the next line turns that into a failure.
        const qint64 patient = probe.OrdinaryPatients(kMainClinic, kToday).value(1);
        QVERIFY(patient > 0);
        probe.AskOnlyServiceConnection(patient);
        const QDate next = NewDrawDate(patient);
        const int ordersBefore = int(Listing(QStringLiteral("list-orders"), patient).size());

        TMessageBoxScript boxes;
        auto w = Open(kNurseCodes, patient);
        QVERIFY(Activate(*w));
        EnterTodaysInr(*w, QStringLiteral("2.2"));
        WriteEntry(*w, QStringLiteral("In clinic"), QStringLiteral("No bleeding or bruising."));
        PrepareExit(*w, next, true);
        TCosignChoice provider;
        // 0 makes the choice press the cancel button, so one script serves both rows.
        provider.UserId = choose ? clinician : 0;
        TModalScript dialogs;
        // The order of the two steps is part of the test: the provider is settled before the
        // encounter question comes up.
        dialogs.Expect(QStringLiteral("Choose a Provider for the Order(s)."), provider.Act());
        dialogs.Expect(QStringLiteral("Service Connection"), AnswerNotServiceConnected);
        w->Completion->btnComp->click();
        VERIFY_MODALS(dialogs);
        VERIFY_BOXES(boxes);
        // The same dialog also serves for cosigning a note, where its button reads "&Cancel Note";
        // this checks the wording for orders.
        QCOMPARE(provider.CancelText, QStringLiteral("&Cancel Order"));
        QCOMPARE(provider.Prompt, QStringLiteral("You must choose a Provider before placing order(s)."));
        QCOMPARE(w->Completion->Completion->LastOutcome(), TVisitCompletion::TOutcome::Ended);
        w.reset();

        const QStringList orders = Listing(QStringLiteral("list-orders"), patient);
        // Cancelling drops the order but not the visit, so the count stays as it was and the
        // outcome is still Ended.
        QCOMPARE(orders.size(), ordersBefore + (choose ? 1 : 0));
        if (choose) {
            bool found = false;
            for (const QString& o : orders)
                found = found || (o.section(QLatin1Char('^'), 1, 1).startsWith(Short(next)) &&
                                  o.section(QLatin1Char('^'), 5, 5) == kClinician &&
                                  o.section(QLatin1Char('^'), 6, 6) == kNurse);
            QVERIFY2(found, qPrintable(orders.join(QLatin1Char('\n'))));
        }
        QCOMPARE(Entries(patient).last().Pieces.value(2),
                 QStringLiteral("2.2")); // the visit is filed either way
    }
    // A referred patient not yet in the anticoagulation file: the clinician adds them,
    // fills the required fields and completes; the completion enrols the patient, and
    // the next start-up loads an ordinary record.
    void newPatientIsEnrolledByTheCompletion() {
        const TVisitProbe probe = Probe();
        const QList<qint64> referred = probe.NotEnrolledPatients();
        QVERIFY(!referred.isEmpty());
        const qint64 patient = referred.first();
        probe.AskOnlyServiceConnection(patient);

        TMessageBoxScript boxes;
        // The question comes while the window is being built, so the script has to be ready before
        // Open.
        boxes.Expect(QStringLiteral("New Anticoagulation Patient"), mb::IDYES);
        auto w = Open(kClinicianCodes, patient);
        QVERIFY(!w->ProgramEnded());
        VERIFY_BOXES(boxes);
        QVERIFY(Activate(*w));
        QCOMPARE(w->State().NewPatient, 1);
        // Answering Yes files nothing yet. The record appears only with the completion.
        QVERIFY(!probe.Record(patient).Exists);

        // The required fields of a new patient: indication (with its code) and goal.
        TQWComboBox* indication = w->Header().IndicationBox();
        indication->SetItemIndex(0);
        // activated is sent by a user's choice, not by an index set from code, so it is sent by
        // hand to make the window take over the choice.
        emit indication->activated(0);
        const QString chosen = indication->ItemLine(0);
        // Piece 1 of a list line is the text and piece 2 the diagnosis code. Choosing an
        // indication must bring its code along.
        QCOMPARE(w->ClinicSettings->DiagnosisCode(), Piece(chosen, 2));
        TQWComboBox* goal = w->Header().GoalBox();
        const int goalIndex = int(goal->Items().indexOf(QStringLiteral("2.0-3.0")));
        goal->SetItemIndex(goalIndex);
        emit goal->activated(goalIndex);
        WriteEntry(*w, QStringLiteral("In clinic"),
                   QStringLiteral("Referred after a new atrial fibrillation."));
        w->ShowPage(TPage::Exit);
        // Thursday 14 March plus four days is the 18th.
        w->NextDraw->dtpNextApp->setDate(kToday.addDays(4)); // Monday
        Ctl<QRadioButton>(*w, "rbOVisit")->setChecked(true);
        TModalScript dialogs;
        dialogs.Expect(QStringLiteral("Service Connection"), AnswerNotServiceConnected);
        w->Completion->btnComp->click();
        VERIFY_MODALS(dialogs);
        VERIFY_BOXES(boxes);
        QCOMPARE(w->Completion->Completion->LastOutcome(), TVisitCompletion::TOutcome::Ended);
        w.reset();

        const TProbedRecord record = probe.Record(patient);
        QVERIFY(record.Exists);
        QCOMPARE(record.NextDraw.date(), kToday.addDays(4));
        QCOMPARE(record.LockUserId, qint64(0));
        const QList<TListedEntry> entries = Entries(patient);
        // A newly enrolled patient has no history, so the count is exact here and not relative to
        // an earlier one.
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().Pieces.value(5), QStringLiteral("complete"));
        QCOMPARE(entries.first().Lines.value(0), QStringLiteral("Referred after a new atrial fibrillation."));

        // The next start-up finds the patient on file.
        TMessageBoxScript again;
        auto next = Open(kPharmacistCodes, patient);
        VERIFY_BOXES(again);
        QVERIFY(!next->ProgramEnded());
        QCOMPARE(next->State().NewPatient, 0);
        QCOMPARE(next->Header().IndicationText(), Piece(chosen, 1));
        QCOMPARE(next->Header().GoalText(), QStringLiteral("2.0-3.0"));
        QCOMPARE(next->State().FlowsheetLines.size(), 1);
        next->close();
    }
    // The rows differ in who signs on and in whether a cosigner is needed, which is the case for
    // the nurse only.
    void interimNoteSignedAtCompletion_data() {
        QTest::addColumn<QString>("author");
        QTest::addColumn<QString>("codes");
        QTest::addColumn<bool>("cosigned");
        QTest::newRow("clinician") << kClinician << kClinicianCodes << false;
        QTest::newRow("nurse, cosigned") << kNurse << kNurseCodes << true;
    }
    // An interim note written, edited and submitted with the author's signature code;
    // the nurse chooses the clinician as cosigner. The completion signs it: tolvad holds
    // the note with the author's text, signed, and the cosigner.
    void interimNoteSignedAtCompletion() {
        QFETCH(QString, author);
        QFETCH(QString, codes);
        QFETCH(bool, cosigned);
        const TVisitProbe probe = Probe();
        const qint64 patient = probe.OrdinaryPatients(kMainClinic, kToday).value(2);
        QVERIFY(patient > 0);
        probe.AskOnlyServiceConnection(patient);
        const int notesBefore = int(Listing(QStringLiteral("list-notes"), patient).size());

        TMessageBoxScript boxes;
        auto w = Open(codes, patient);
        QVERIFY(Activate(*w));
        EnterTodaysInr(*w, QStringLiteral("2.5"));
        WriteEntry(*w, QStringLiteral("In clinic"), QStringLiteral("Stable, no changes."));
        // No INR order, so the nurse is not asked for a provider and the one cosigner dialog is
        // the note's.
        PrepareExit(*w, NewDrawDate(patient), false);

        TNotesArea& n = *w->Notes;
        n.btnInterimNote->click();
        QVERIFY(!n.gbxDC->isHidden());
        QCOMPARE(n.gbxDC->title(), QStringLiteral("Interim Progress Note"));
        QVERIFY(w->Completion->btnComp->isHidden()); // the note hides the visit's controls
        // The proposed text quotes the INR of this visit, so the INR has to be entered before the
        // note is started.
        const QString generated = n.memDCnote->toPlainText();
        QVERIFY2(generated.startsWith(QStringLiteral("Patient continues to be followed in the ")),
                 qPrintable(generated));
        QVERIFY(generated.contains(QStringLiteral("       Current INR: 2.5")));
        n.memDCnote->appendPlainText(
            QStringLiteral("Discussed the interaction of warfarin with amiodarone."));
        // Taken after the addition and before submitting, to be compared line by line with the
        // filed note at the end.
        const QStringList written = n.memDCnote->toPlainText().split(QLatin1Char('\n'));
        n.edtSigDC->setText(kSignature);
        QCOMPARE(n.btnDCsign->text(), QStringLiteral("&Submit Note"));
        TCosignChoice cosigner;
        cosigner.UserId = probe.UserId(kClinician);
        TModalScript dialogs;
        // For the clinician the script stays empty but still watches, so a cosigner dialog she
        // should not get is reported as a failure.
        if (cosigned)
            dialogs.Expect(QStringLiteral("Choose a Co-signer:"), cosigner.Act());
        n.btnDCsign->click();
        VERIFY_MODALS(dialogs);
        QVERIFY(!w->State().ProgressNoteId.isEmpty());
        QVERIFY(n.gbxDC->isHidden());
        // The visit has its note now, so none of the three buttons may start another.
        QVERIFY(!n.btnInterimNote->isEnabled() && !n.btnIntakeNote->isEnabled() &&
                !n.btnDCstart->isEnabled());
        QVERIFY(!w->Completion->btnComp->isHidden());
        if (cosigned)
            QCOMPARE(cosigner.CancelText, QStringLiteral("&Cancel Note"));
        // Not signed until the visit is completed.
        QStringList notes = Listing(QStringLiteral("list-notes"), patient);
        // Submitting already files the note. The completion signs that same note, which is why the
        // count is the same when it is checked again below.
        QCOMPARE(notes.size(), notesBefore + 1);
        QCOMPARE(notes.last().section(QLatin1Char('^'), 4, 4), QStringLiteral("UNSIGNED"));

        TModalScript completing;
        completing.Expect(QStringLiteral("Service Connection"), AnswerNotServiceConnected);
        w->Completion->btnComp->click();
        VERIFY_MODALS(completing);
        VERIFY_BOXES(boxes);
        QCOMPARE(w->Completion->Completion->LastOutcome(), TVisitCompletion::TOutcome::Ended);
        w.reset();

        notes = Listing(QStringLiteral("list-notes"), patient);
        QCOMPARE(notes.size(), notesBefore + 1);
        const QStringList note = notes.last().split(QLatin1Char('^'));
        QCOMPARE(note.value(2), QStringLiteral("ANTICOAGULATION INTERIM NOTE"));
        QCOMPARE(note.value(3), author);
        // For the nurse the completion adds her own signature only, and the note goes on waiting
        // for the cosigner named in piece 5.
        QCOMPARE(note.value(4), cosigned ? QStringLiteral("UNCOSIGNED") : QStringLiteral("SIGNED"));
        QCOMPARE(note.value(5), cosigned ? kClinician : QString());
        QCOMPARE(note.value(6), QStringLiteral("ANTICOAG CLINIC"));
        QCOMPARE(note.value(7), recdate::InternalDateTime(kNow));
        // Its text, line by line as written (the listing shows each line indented).
        QStringList lines;
        const QStringList withText =
            Listing(QStringLiteral("list-notes"), patient, {QStringLiteral("--text")});
        // Starts below the header line of this note and stops at the next line that is not
        // indented, so text of other notes is not picked up.
        for (int i = int(withText.indexOf(notes.last())) + 1; i < withText.size(); ++i) {
            if (!withText[i].startsWith(QLatin1String("    ")))
                break;
            lines << withText[i].mid(4);
        }
        QCOMPARE(lines.size(), written.size());
        // Trimmed on both sides, so that leading or trailing blanks lost or added in filing do not
        // count. The number of lines was compared before.
        for (int i = 0; i < written.size(); ++i)
            QCOMPARE(lines[i].trimmed(), written[i].trimmed());
    }

    // A discharge note for a patient who broke the treatment agreement: submitted with
    // the code, confirmed, the visit completed; the patient is discharged, and the next
    // start-up shows an inactive patient.
    void dischargeNoteDischargesThePatient() {
        const TVisitProbe probe = Probe();
        const qint64 patient = probe.OrdinaryPatients(kMainClinic, kToday).value(3);
        QVERIFY(patient > 0);
        probe.AskOnlyServiceConnection(patient);
        // Kept from before the discharge, which clears the next draw in the record.
        const QDateTime booked = probe.ScheduledDraw(patient);

        TMessageBoxScript boxes;
        // Comes up when the note is submitted, not at the completion.
        boxes.Expect(QStringLiteral("Confirm Discharge"), mb::IDYES);
        auto w = Open(kClinicianCodes, patient);
        QVERIFY(Activate(*w));
        WriteEntry(*w, QStringLiteral("Letter"), QStringLiteral("Three missed draws since January."));
        w->ShowPage(TPage::Exit);
        Ctl<QRadioButton>(*w, "rbSoffice")->setChecked(true);
        TNotesArea& n = *w->Notes;
        n.btnDCstart->click();
        QVERIFY(!n.gbxDC->isHidden());
        // The reason for the discharge has to be given before the note can be signed.
        n.ckbPViol->setChecked(true);
        QVERIFY(n.btnDCsign->isEnabled());
        n.btnDCsign->click(); // "&Sign Note": the code is asked for
        n.edtSigDC->setText(kSignature);
        n.btnDCsign->click(); // "&Submit Note"
        QVERIFY(!w->State().ProgressNoteId.isEmpty());
        QVERIFY(w->Prefs->Discharging());
        // A patient who is leaving the clinic gets no further INR order, so the box is locked as
        // soon as the note is submitted.
        QVERIFY(!w->Completion->ckbINROrder->isEnabled());
        TModalScript completing;
        completing.Expect(QStringLiteral("Service Connection"), AnswerNotServiceConnected);
        w->Completion->btnComp->click();
        VERIFY_MODALS(completing);
        VERIFY_BOXES(boxes);
        QCOMPARE(w->Completion->Completion->LastOutcome(), TVisitCompletion::TOutcome::Ended);
        w.reset();

        const TProbedRecord record = probe.Record(patient);
        QVERIFY(record.Discharged);
        // Complexity 2 is how the record marks an inactive patient; the next load shows it as
        // "Inactive Patient".
        QCOMPARE(record.Complexity, 2);
        QVERIFY(!record.NextDraw.isValid());
        QCOMPARE(record.LockUserId, qint64(0));
        const QStringList notes = Listing(QStringLiteral("list-notes"), patient, {QStringLiteral("--text")});
        // -1 means not found. With several discharge notes the last one in the listing is taken.
        int at = -1;
        for (int i = 0; i < notes.size(); ++i)
            if (notes[i].section(QLatin1Char('^'), 2, 2) == QLatin1String("ANTICOAGULATION DISCHARGE NOTE"))
                at = i;
        QVERIFY2(at >= 0, qPrintable(notes.join(QLatin1Char('\n'))));
        QCOMPARE(notes[at].section(QLatin1Char('^'), 4, 4), QStringLiteral("SIGNED"));
        // With "--text" the line after the header is the first line of the note, and ticking the
        // broken agreement puts its sentence there.
        QVERIFY2(
            notes.value(at + 1).contains(QStringLiteral("has not maintained conditions of Anticoagulation")),
            qPrintable(notes.value(at + 1)));
        const QStringList entry = Entries(patient).last().Lines;
        QCOMPARE(entry.last(), QStringLiteral("Patient d/c'd from clinic - ") +
                                   probe.UserInitials(probe.UserId(kClinician)));
        // The draw that was booked is off the clinic's list.
        for (const QString& a : Appointments(patient, booked.date()))
            QVERIFY2(!a.endsWith(QLatin1String("^SCHEDULED")), qPrintable(a));

        TMessageBoxScript again;
        auto next = Open(kPharmacistCodes, patient);
        VERIFY_BOXES(again);
        QVERIFY(!next->ProgramEnded());
        QCOMPARE(next->State().ComplexityLevel, 2);
        QVERIFY(next->Prefs->Discharging());
        QCOMPARE(Ctl<QLabel>(*next, "lblComplex")->text(), QStringLiteral("Inactive Patient"));
        next->close();
    }
    // After the visit is entered: the completed visit letter, "Meds Changed", hold for two
    // days, the text edited, previewed and printed to PDF; the PDF shows every value, and
    // the completion files the letter's text with the entry.
    void completedVisitLetterPrintsEveryValue() {
        // Skipped instead of failed when the reader is absent, before any window is opened.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext (Debian package poppler-utils) is needed to read the letter back");
        const TVisitProbe probe = Probe();
        const qint64 patient = probe.SelectedPatient(probe.UserId(kClinician));
        probe.AskOnlyServiceConnection(patient);
        TMessageBoxScript boxes;
        auto w = Open(kClinicianCodes);
        QVERIFY(Activate(*w));
        EnterTodaysInr(*w, QStringLiteral("3.4"));
        ChangeMondayTablets(*w, QStringLiteral("1.5"));
        WriteEntry(*w, QStringLiteral("In clinic"), QStringLiteral("Hold two doses, then the new schedule."));
        // Next week's date must be set before the letter is printed, since the letter quotes it.
        PrepareExit(*w, kNextWeek, false);

        TCompletedVisitLetter& l = *w->CompletedLetter;
        Ctl<QPushButton>(*w, "btnCV")->click();
        QVERIFY(!l.isHidden());
        l.rbMC->setChecked(true);
        QVERIFY(!l.pnlMChange->isHidden());
        l.ckbHold->setChecked(true);
        l.edtHDays->setText(QStringLiteral("2"));
        // One button has two stages: as "&OK" it puts the letter's text together from the choices,
        // then as "&Preview/Print" it opens the output dialog.
        QCOMPARE(l.btnCVL->text(), QStringLiteral("&OK"));
        l.btnCVL->click();
        QCOMPARE(l.btnCVL->text(), QStringLiteral("&Preview/Print"));
        // Two days held, counted from today: "on" today's date "and the next day". The double
        // space after the full stop is part of the text in the window.
        const QString hold =
            QStringLiteral("Please HOLD (do not take any Warfarin (Coumadin)) as you were directed on ") +
            LongDate(kToday) + QStringLiteral(" and the next day.  Then continue with the schedule below.");
        QVERIFY2(l.memCL->toPlainText().startsWith(hold), qPrintable(l.memCL->toPlainText()));
        l.memCL->appendPlainText(QStringLiteral("Keep eating greens as you usually do."));
        const QString letterText = l.memCL->toPlainText();

        const QString pdf = File(QStringLiteral("visit-letter.pdf"));
        TModalScript dialogs;
        dialogs.Expect(QStringLiteral("Output Options"), ChoosePreview);
        dialogs.Expect(QStringLiteral("Report Preview"), ClosePreview);
        l.btnCVL->click();
        VERIFY_MODALS(dialogs);
        QVERIFY(l.isHidden()); // printed: the panel closes
        Ctl<QPushButton>(*w, "btnCV")->click();
        // Opened again, the letter is as it was previewed, ready to be printed.
        QCOMPARE(l.btnCVL->text(), QStringLiteral("&Preview/Print"));
        QCOMPARE(l.memCL->toPlainText(), letterText);
        TModalScript printing;
        printing.Expect(QStringLiteral("Output Options"), SaveAsPdf(pdf));
        l.btnCVL->click();
        VERIFY_MODALS(printing);
        VERIFY_BOXES(boxes);
        // Previewed once and printed once, yet the text is kept a single time, so the completion
        // files it once.
        QCOMPARE(w->State().LetterTextList, QStringList{letterText});

        const QString words = PdfWords(pdf);
        QVERIFY2(!words.isEmpty(), qPrintable(pdf));
        // The name on file is "FAMILY,GIVEN". For "FISHER,HELEN" section 1 gives "HELEN" and
        // section 0 "FISHER", and the letter prints them as "HELEN FISHER".
        const QString given = probe.PatientName(patient).section(QLatin1Char(','), 1);
        const QString family = probe.PatientName(patient).section(QLatin1Char(','), 0, 0);
        // What the patient must be able to read, in the collapsed form PdfWords returns. The "1½"
        // comes from the 1.5 tablets entered for Monday: the letter writes halves as a fraction.
        QStringList expected{
            w->State().LetterName,
            given + QLatin1Char(' ') + family,
            QStringLiteral("Your last INR was ") + wire::ToShown(QStringLiteral("3.4")) +
                QStringLiteral(" taken on ") + LongDate(kToday),
            hold.simplified(),
            QStringLiteral("Keep eating greens as you usually do."),
            QStringLiteral("using a 5 mg tablet"),
            QStringLiteral("1½"),
            LongDate(kNextWeek) + QStringLiteral(" at 08:30 AM."),
            QStringLiteral("TOLVA MEDICAL CENTER"),
            QStringLiteral("Tolva Medical Center"),
            QStringLiteral("1200 Harbor Road, Building 3"),
            QStringLiteral("Springfield, OR 97477"),
            QStringLiteral("(541) 555-0100"),
            QStringLiteral("FAX: (541) 555-0101"),
            QStringLiteral("or call Toll-free: (800) 555-0199"),
            QStringLiteral("Maria Andersen, MD"),
            QStringLiteral("Director, Anticoagulation Clinic"),
            TWorkstationFormats::Instance().Locale().toString(kToday, QStringLiteral("MMMM dd, yyyy"))};
        // Address lines that are empty on file are left out, as there is nothing to look for; the
        // first line is required below.
        for (const char* name : {"lblSadr1", "lblSadr2", "lblSadr3", "lblCSZ"})
            if (!Ctl<QLabel>(*w, name)->text().trimmed().isEmpty())
                expected << Ctl<QLabel>(*w, name)->text().simplified();
        QVERIFY(!Ctl<QLabel>(*w, "lblSadr1")->text().isEmpty());
        QCOMPARE(Ctl<QLabel>(*w, "lblSadr1")->text().trimmed().toUpper(),
                 probe.Address(patient).first().toUpper());
        // Index 0 to 6 covers the whole week of the schedule.
        for (int d = 0; d < 7; ++d)
            expected << w->Dosing->DailyMilligramsText(d);
        for (const QString& e : expected)
            QVERIFY2(words.contains(e), qPrintable(QStringLiteral("\"%1\" not in: %2").arg(e, words)));

        TModalScript completing;
        completing.Expect(QStringLiteral("Service Connection"), AnswerNotServiceConnected);
        w->Completion->btnComp->click();
        VERIFY_MODALS(completing);
        VERIFY_BOXES(boxes);
        QCOMPARE(w->Completion->Completion->LastOutcome(), TVisitCompletion::TOutcome::Ended);
        w.reset();
        QStringList letter;
        const QStringList lines = Entries(patient).last().Lines;
        // The prefix "letter: " is 8 characters long, so mid(8) leaves the text alone. Filing may
        // break lines differently, hence the comparison with all white space collapsed.
        for (const QString& line : lines)
            if (line.startsWith(QLatin1String("letter: ")))
                letter << line.mid(8);
        QCOMPARE(letter.join(QLatin1Char(' ')).simplified(), letterText.simplified());
    }

    // The patient did not come this morning: Missed Appt, the missed appointment letter
    // printed to PDF with every value; the completion files a missed appointment with the
    // letter's text, and this morning's draw is marked missed.
    void missedAppointmentLetterAndFiling() {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext (Debian package poppler-utils) is needed to read the letter back");
        const TVisitProbe probe = Probe();
        const qint64 patient = probe.SelectedPatient(probe.UserId(kClinician));
        QCOMPARE(probe.ScheduledDraw(patient).date(), kToday);
        probe.AskOnlyServiceConnection(patient);
        TMessageBoxScript boxes;
        boxes.Expect(QStringLiteral("Flag Set"), mb::IDOK, QStringLiteral("Missed appointment flag set."));
        auto w = Open(kClinicianCodes);
        QVERIFY(Activate(*w));
        // Read before the Missed Appt button, which clears it from the header. The filed entry is
        // expected to carry this date, not today's.
        const QString lastInrDate = w->Header().InrDate();
        w->ShowPage(TPage::EnterInformation);
        w->ShowPage(TPage::NewEntry);
        w->NewEntry->btnMissedAppt->click();
        QVERIFY(w->Header().InrDate().isEmpty());
        WriteEntry(*w, QStringLiteral("Letter"), QStringLiteral("No answer at home; letter sent."));
        w->ShowPage(TPage::Exit);
        w->NextDraw->dtpNextApp->setDate(kNextWeek);
        Ctl<QRadioButton>(*w, "rbLetter")->setChecked(true);

        TMissedApptLetter& m = *w->MissedLetter;
        Ctl<QPushButton>(*w, "btnMA")->click();
        QVERIFY(!m.isHidden());
        // The letter proposes the date of the booked draw by itself.
        QCOMPARE(m.dtpMA->date(), kToday); // the draw the patient missed
        m.memMA->setPlainText(QStringLiteral(
            "We missed you at your INR draw this morning.\nPlease keep your new appointment."));
        const QString pdf = File(QStringLiteral("missed-letter.pdf"));
        TModalScript printing;
        printing.Expect(QStringLiteral("Output Options"), SaveAsPdf(pdf));
        m.btnMAPreview->click();
        VERIFY_MODALS(printing);
        QVERIFY(m.isHidden());
        // Printing the letter leaves the timing code at 3, and the completion files it as "draw
        // timing 3".
        QCOMPARE(w->State().DrawTimingCode, 3);

        const QString words = PdfWords(pdf);
        QVERIFY2(!words.isEmpty(), qPrintable(pdf));
        QStringList expected{
            w->State().LetterName,
            LongDate(kToday),
            LongDate(kNextWeek) + QStringLiteral(" at 08:30 AM."),
            QStringLiteral("We missed you at your INR draw this morning."),
            QStringLiteral("Please keep your new appointment."),
            QStringLiteral("TOLVA MEDICAL CENTER"),
            QStringLiteral("1200 Harbor Road, Building 3"),
            QStringLiteral("FAX: (541) 555-0101"),
            QStringLiteral("(541) 555-0100"),
            QStringLiteral("Maria Andersen, MD"),
            TWorkstationFormats::Instance().Locale().toString(kToday, QStringLiteral("MMMM dd, yyyy"))};
        for (const char* name : {"lblSadr1", "lblCSZ"})
            expected << Ctl<QLabel>(*w, name)->text().simplified();
        for (const QString& e : expected)
            QVERIFY2(words.contains(e), qPrintable(QStringLiteral("\"%1\" not in: %2").arg(e, words)));

        TModalScript completing;
        completing.Expect(QStringLiteral("Service Connection"), AnswerNotServiceConnected);
        w->Completion->btnComp->click();
        VERIFY_MODALS(completing);
        VERIFY_BOXES(boxes);
        QCOMPARE(w->Completion->Completion->LastOutcome(), TVisitCompletion::TOutcome::Ended);
        w.reset();

        // A copy, because Entries returns a temporary list and a reference into it would not
        // outlive the statement.
        const TListedEntry e = Entries(patient).last();
        QCOMPARE(e.Pieces.value(9), QStringLiteral("draw timing 3"));
        QCOMPARE(e.Pieces.value(2), QString()); // no INR this visit
        // The header shows the cleared INR's date as the workstation writes dates.
        QCOMPARE(e.Pieces.value(1), Short(TWorkstationFormats::Instance().ParseShortDate(lastInrDate)));
        // The second test allows for a letter line that was broken elsewhere when it was filed.
        QVERIFY2(e.Lines.contains(QStringLiteral("letter: We missed you at your INR draw this morning.")) ||
                     e.Lines.join(QLatin1Char(' ')).contains(QStringLiteral("letter: We missed you")),
                 qPrintable(e.Lines.join(QLatin1Char('|'))));
        // The automatic line may stand anywhere among the comments and the letter, so all lines
        // are searched.
        bool automatic = false;
        for (const QString& line : e.Lines)
            automatic = automatic || line.startsWith(QLatin1String("Missed Appt; return: "));
        QVERIFY2(automatic, qPrintable(e.Lines.join(QLatin1Char('|'))));
        const QStringList today = Appointments(patient, kToday);
        // The booked draw keeps its single line and ends in MISSED, where a visit that took place
        // leaves KEPT.
        QCOMPARE(today.size(), 1);
        QVERIFY2(today.first().endsWith(QLatin1String("^MISSED")), qPrintable(today.first()));
    }
};

TESSALINE_TEST(TestVisitAgainstTolvad)
#include "tst_visit_e2e.moc"
