// The note group of the Exit tab against the scripted broker server: opening the
// three notes, the discharge reasons, rebuilding an unedited body, and submitting
// with a wrong code, with none, with and without a cosigner, and a discharge.
#include "fCosign.h"
#include "fDialogDriver.h"
#include "fNotes.h"
#include "fQWControls.h"
#include "uFormats.h"
#include "uMessageBoxScript.h"
#include "uPieces.h"
#include "uProgramState.h"
#include "uRoutines.h"
#include "uScriptedSession.h"
#include "uTestRegistry.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>
#include <memory>

namespace {
// Six characters long, which the six asterisks in controls() depend on. The log searches look for
// this exact text, so it must not occur in another value that gets sent.
const char* const kCode = "ZX9QW8";

// The public fields are the screen: a test changes them between actions, and the area sees the
// change the next time it asks through the interface.
class TFakeSources : public INoteSources {
public:
    TNoteScreenValues Values;
    QString VisitType = QStringLiteral("99212");
    bool NoEncounter = false;
    // Counts the calls instead of moving any focus, so a test can tell one request from several.
    int FocusAsked = 0;
    TNoteScreenValues NoteScreenValues() override { return Values; }
    QString DeriveVisitType() override { return VisitType; }
    bool NoEncounterData() override { return NoEncounter; }
    void FocusIndication() override { ++FocusAsked; }
};

// The screen as a workstation in the given locale shows it.
TNoteScreenValues Screen(const QLocale& loc) {
    // Only the doses and their totals go through the locale. The INR, hematocrit and date fields
    // are fixed text, the same for each workstation.
    TNoteScreenValues v;
    v.Indication = QStringLiteral("Atrial fibrillation");
    v.DiagnosisCode = QStringLiteral("I48.91");
    v.InrGoal = QStringLiteral("2.0-3.0");
    v.CurrentInr = QStringLiteral("2.4");
    v.Hct = QStringLiteral("41.0");
    v.HctDate = QStringLiteral("05/02/2024");
    v.RecordTotalWeeklyDose = true;
    v.PillStrength = loc.toString(5);
    // The week adds up to 1.5 + 10.25 + 2 + 0.25 = 14 tablets, and at 5 mg a tablet to 70 mg. The
    // totals below are written out by hand, so a change here must be carried over to them.
    const double tabs[7] = {1.5, 10.25, 2, 0.25, 0, 0, 0};
    for (int d = 0; d < 7; ++d) {
        // A German locale gives "1,5" and "10,25" here, where a US one gives "1.5" and "10.25".
        v.Tablets[d] = loc.toString(tabs[d]);
        v.Mg[d] = loc.toString(tabs[d] * 5);
    }
    v.TotalTablets = loc.toString(14);
    // Two fixed decimals, so "70.00" in a US locale and "70,00" in a German one.
    v.TotalMg = loc.toString(70.0, 'f', 2);
    v.Complications = QStringLiteral("C:Nosebleed: twice this week^");
    v.StartDate = QStringLiteral("01/15/2020");
    return v;
}

// The log record of the last call of a routine (empty when it was not called).
QStringList LoggedCall(const char* name) {
    // Searches from the end, so the newest call wins when a routine was called more than once. An
    // empty result makes a "does not contain" check pass by itself, so such a check needs another
    // one that proves the call took place.
    for (int i = CallList().Count() - 1; i >= 0; --i)
        if (CallList().Record(i).value(0) == QLatin1String(name))
            return CallList().Record(i);
    return {};
}

// The visit's encounter location and class, as the completion would choose them.
class TFakeClinic : public IEncounterClinic {
public:
    // Keeps a reference to the fixture's state, which therefore has to outlive this object.
    explicit TFakeClinic(TProgramState& s) : S(s) {}
    void SetEClinic() override {
        // Both values come back in the visit text that noCode() expects: "ANTICOAG
        // CLINIC;3240612.0900;A".
        S.EncounterLocation = QStringLiteral("ANTICOAG CLINIC");
        S.EncounterClass = QStringLiteral("A");
    }
    TProgramState& S;
};

// One complete note group for one test. Members are destroyed in reverse order of declaration, so
// the session, the state and the sources outlive Page and the widgets that it owns. Moving Page
// above them would let the area outlive objects it was given.
struct TNotesFixture {
    // The session's time serves as the present: dischargeReasons() expects the discharge date to
    // start on this day.
    TScriptedSession Session{QDateTime(QDate(2024, 6, 12), QTime(9, 0))};
    TProgramState S;
    TFakeSources Sources;
    std::unique_ptr<TProgressNotesFiling> Filing;
    QWidget Page; // destroyed first, with the areas on it
    TProgressNotes* Notes = nullptr;
    TFakeClinic Clinic{S};
    TNotesArea* Area = nullptr;
    // One entry for each signal, holding the button that opened the group. The signal comes on
    // opening and again on closing, so one entry means open and two mean opened and closed.
    QList<QWidget*> Toggled;
    int Created = 0, Discharged = 0, CompleteFocus = 0;

    // Builds the filing object before the area that is given it, and leaves the session with
    // replies for the plain case. A test then changes only what it is about.
    TNotesFixture() {
        S.PatientId = QStringLiteral("100");
        S.UserId = QStringLiteral("12345");
        // The same moment as the session's, with years counted from 1700: 2024 - 1700 = 324,
        // followed by 0612 and the time 0900.
        S.EncounterDateTime = QStringLiteral("3240612.0900");
        TClinicParameters& p = S.ClinicParameters;
        p.ClinicId = QStringLiteral("ANTICOAG");
        p.Icd10Active = true;
        p.IntakeNoteTitle = QStringLiteral("ANTICOAGULATION INTAKE");
        p.InterimNoteTitle = QStringLiteral("ANTICOAGULATION NOTE");
        p.DischargeNoteTitle = QStringLiteral("ANTICOAGULATION DISCHARGE");
        // US values, the same ones Expected() starts from, so an unchanged fixture yields the
        // expected body.
        Sources.Values = Screen(QLocale(QLocale::English, QLocale::UnitedStates));
        Page.resize(900, 640);
        Notes = new TProgressNotes(S, &Page, &Page);
        Notes->SetEncounterClinic(&Clinic);
        Filing = std::make_unique<TProgressNotesFiling>(*Notes);
        Area = new TNotesArea(S, Sources, *Filing, &Page);
        // The lambdas capture this, so the fixture has to stay where it was built while the area
        // lives.
        QObject::connect(Area, &TNotesArea::toggleExitVisible, [this](QWidget* w) { Toggled << w; });
        QObject::connect(Area, &TNotesArea::noteCreated, [this] { ++Created; });
        QObject::connect(Area, &TNotesArea::dischargeSubmitted, [this] { ++Discharged; });
        QObject::connect(Area, &TNotesArea::completeVisitFocusWanted, [this] { ++CompleteFocus; });
        // The plain case: the note is filed as 4711, no cosigner is required and the code is
        // accepted. A later Reply for the same routine takes the place of the one given here.
        Session.Reply(rpc::CreateRecord, {"4711"});
        Session.Reply(rpc::RequiresCosignature, {"0"});
        Session.Reply(rpc::SigCheck, {"1"});
        Page.show();
    }
    // The click runs the submission before it returns, so message boxes and dialogs must be
    // scripted beforehand. An empty string stands for no code. Qt ignores click() on a disabled
    // button, so the note must already be fit to submit.
    void Submit(const QString& code) {
        Area->edtSigDC->setText(code);
        Area->btnDCsign->click();
    }
    // The discharge note with "violated" chosen and the signature field shown.
    void DischargeViolated() {
        // The order matters: the button is disabled until a reason is ticked, and its first click
        // files nothing. It only brings up the signature field and turns the caption into "&Submit
        // Note", after which Submit() can file the note.
        Area->btnDCstart->click();
        Area->ckbPViol->setChecked(true);
        Area->btnDCsign->click(); // "&Sign Note" shows the field
    }
    // Asks this fixture's own session and not the call log, which is reached through a global
    // function.
    bool Sent(const char* name) const { return !Session.Calls(name).isEmpty(); }
};

// The input for the note builders, always from the US screen whatever the test has done to its
// sources. Tests compare the editor with a body built from this.
TNoteInput Expected(const TNotesFixture& f) {
    TNoteInput in;
    // Assigns only the base part, the screen values. The fields that TNoteInput adds are untouched
    // by it and are filled in below.
    static_cast<TNoteScreenValues&>(in) = Screen(QLocale(QLocale::English, QLocale::UnitedStates));
    in.ClinicId = f.S.ClinicParameters.ClinicId;
    in.Icd10Active = true;
    return in;
}
} // namespace

// Each test builds its own fixture, so no widget or session state passes from one to the next. The
// workstation locale is shared, though, which is why init() sets it.
class TestNotesArea : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function and each data row. A failed check returns at
    // once and would skip the reset at the end of sameNoteInEveryLocale(), so the locale has to be
    // set here as well.
    void init() {
        TWorkstationFormats::Instance().SetLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void controls() {
        TNotesFixture f;
        TNotesArea& a = *f.Area;
        QCOMPARE(a.btnIntakeNote->text(), QStringLiteral("Inta&ke Note"));
        QCOMPARE(a.btnInterimNote->text(), QStringLiteral("Inte&rim Note"));
        QCOMPARE(a.btnDCstart->text(), QStringLiteral("D&/C Note"));
        QVERIFY(a.gbxDC->isHidden());
        // Object names are part of what is tested: viewEditStaysOnReasons() finds its check boxes
        // by name.
        QCOMPARE(f.Page.findChild<QPlainTextEdit*>("memDCnote"), a.memDCnote);
        QCOMPARE(a.ckbPMove->text(),
                 QStringLiteral("Pt moved from service area; transferring management to:"));
        QCOMPARE(a.ckbOther->text(), QStringLiteral("other (Click View/Edit to specify)"));
        QCOMPARE(a.lblPNEdit->text(), QStringLiteral("Edit Progress Note here"));
        QVERIFY(!a.edtPMove->isEnabled());
        QVERIFY(a.memDC->isHidden());
        // The signature code never shows: every character is a "*".
        QCOMPARE(a.edtSigDC->echoMode(), QLineEdit::Password);
        a.edtSigDC->setText(QString::fromLatin1(kCode));
        QCOMPARE(a.edtSigDC->displayText(), QStringLiteral("******"));
    }

    // Opens the intake note, cancels it and opens the interim note in the same group, which shows
    // that title, label and body are set anew at each opening.
    void intakeOpensWithItsBody() {
        TNotesFixture f;
        TNotesArea& a = *f.Area;
        a.btnIntakeNote->click();
        QVERIFY(!a.gbxDC->isHidden());
        QCOMPARE(a.Kind(), TNotesArea::TNoteKind::Intake);
        QCOMPARE(a.gbxDC->title(), QStringLiteral("Anticoagulation Clinic Start Note"));
        QCOMPARE(a.lblNBox->text(), QStringLiteral("Anticoagulation Start Note:"));
        QCOMPARE(a.EditorLines(), notes::BuildIntakeNote(Expected(f)));
        QCOMPARE(f.S.CurrentNoteTitle, QStringLiteral("ANTICOAGULATION INTAKE"));
        // The state holds the generated text exactly as the editor shows it, including line ends.
        // exitTabRebuildsUneditedBody() expects the same after a rebuild.
        QCOMPARE(f.S.GeneratedNoteText, a.memDCnote->toPlainText());
        // There are no reasons to choose for this note, so the editor and the signature field are
        // ready at once and the button already says "&Submit Note". The discharge note needs
        // further steps to get there.
        QVERIFY(a.pnlDCTop->isHidden() && a.btnDCGClose->isHidden());
        QVERIFY(!a.edtSigDC->isHidden() && !a.lblDCSign->isHidden());
        QCOMPARE(a.btnDCsign->text(), QStringLiteral("&Submit Note"));
        QVERIFY(a.btnDCsign->isEnabled());
        QCOMPARE(a.btnDC->text(), QStringLiteral("&Cancel"));
        // This note covers the whole page, while the discharge note opens at (3, 203) on its
        // reasons.
        QCOMPARE(a.gbxDC->geometry(), f.Page.rect());
        QCOMPARE(f.Toggled, QList<QWidget*>{a.btnIntakeNote});

        // The interim note after a cancel: its own title, label and body.
        a.btnDC->click();
        QVERIFY(a.gbxDC->isHidden());
        // Cancelling sends the toggle signal a second time, so that what was hidden on opening can
        // come back.
        QCOMPARE(f.Toggled.size(), 2);
        a.btnInterimNote->click();
        QCOMPARE(a.gbxDC->title(), QStringLiteral("Interim Progress Note"));
        QCOMPARE(a.lblNBox->text(), QStringLiteral("Anticoagulation Clinic Note:"));
        QCOMPARE(f.S.CurrentNoteTitle, QStringLiteral("ANTICOAGULATION NOTE"));
        QCOMPARE(a.EditorLines(), notes::BuildInterimNote(Expected(f)));
    }

    // The blocks build on each other: the diagnosis code stays cleared through the second one, and
    // the third puts it back so that only the visit type is missing.
    void openingRefused() {
        TNotesFixture f;
        TNotesArea& a = *f.Area;
        {
            TMessageBoxScript boxes;
            boxes.Expect("Incomplete Encounter Information", mb::IDOK,
                         "Please choose a valid ICD-10-CM indication before proceeding");
            f.Sources.Values.DiagnosisCode.clear();
            a.btnInterimNote->click();
            VERIFY_BOXES(boxes);
            QVERIFY(a.gbxDC->isHidden());
            // The refusal also asks for the focus to go to the indication, and does so once.
            QCOMPARE(f.Sources.FocusAsked, 1);
        }
        {
            TMessageBoxScript boxes;
            boxes.Expect("Incomplete Encounter Information", mb::IDOK, "Please choose a valid ICD-10-CM");
            a.btnDCstart->click(); // the discharge note needs the code as well
            VERIFY_BOXES(boxes);
            QVERIFY(a.gbxDC->isHidden());
        }
        {
            TMessageBoxScript boxes;
            boxes.Expect("Incomplete Encounter Information", mb::IDOK,
                         "Please complete QEV Data before entering note.");
            f.Sources.Values.DiagnosisCode = QStringLiteral("I48.91");
            // An empty visit type is the only thing that stops the note now.
            f.Sources.VisitType.clear();
            a.btnIntakeNote->click();
            VERIFY_BOXES(boxes);
            QVERIFY(a.gbxDC->isHidden());
        }
        // ... but the discharge note asks for no visit type.
        a.btnDCstart->click();
        QVERIFY(!a.gbxDC->isHidden());
        // A single entry after four clicks: the three refused openings sent no toggle signal.
        QVERIFY(f.Toggled == QList<QWidget*>{a.btnDCstart});
    }

    void exitTabRebuildsUneditedBody() {
        TNotesFixture f;
        TNotesArea& a = *f.Area;
        a.btnInterimNote->click();
        // The editor still holds the generated text, so showing the tab again may replace it with
        // a body that has the new INR.
        f.Sources.Values.CurrentInr = QStringLiteral("3.1");
        a.ExitTabShown();
        QVERIFY(a.EditorLines().contains(QStringLiteral("       Current INR: 3.1")));
        QCOMPARE(f.S.GeneratedNoteText, a.memDCnote->toPlainText());

        // Edited: the clinician's text stays.
        a.memDCnote->appendPlainText(QStringLiteral("Discussed diet."));
        const QString edited = a.memDCnote->toPlainText();
        // A further change on the screen must not reach the note, since a rebuild would throw away
        // the typed line.
        f.Sources.Values.CurrentInr = QStringLiteral("2.2");
        a.ExitTabShown();
        QCOMPARE(a.memDCnote->toPlainText(), edited);
        // Neither showing of the tab counted as another opening.
        QCOMPARE(f.Toggled.size(), 1);
    }

    // The first row meets the conditions for opening by itself; each other row spoils one of them.
    // A visit type of "0" counts as none, and an existing note id means that the visit already has
    // its note.
    void newPatientGetsIntakeNote_data() {
        QTest::addColumn<QString>("visitType");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("noteId");
        QTest::addColumn<bool>("opened");
        QTest::newRow("visit type and code") << "99212"
                                             << "I48.91"
                                             << "" << true;
        QTest::newRow("visit type 0") << "0"
                                      << "I48.91"
                                      << "" << false;
        QTest::newRow("no visit type") << ""
                                       << "I48.91"
                                       << "" << false;
        QTest::newRow("no code") << "99212"
                                 << ""
                                 << "" << false;
        QTest::newRow("a note exists") << "99212"
                                       << "I48.91"
                                       << "4711" << false;
    }
    void newPatientGetsIntakeNote() {
        QFETCH(QString, visitType);
        QFETCH(QString, code);
        QFETCH(QString, noteId);
        QFETCH(bool, opened);
        TNotesFixture f;
        // Set for all rows, so the columns alone decide whether the note opens.
        f.S.NewPatient = 1;
        f.S.ProgressNoteId = noteId;
        f.Sources.VisitType = visitType;
        f.Sources.Values.DiagnosisCode = code;
        f.Area->ExitTabShown();
        QCOMPARE(!f.Area->gbxDC->isHidden(), opened);
        if (opened) {
            QCOMPARE(f.Area->Kind(), TNotesArea::TNoteKind::Intake);
            // Shown again unedited: rebuilt in place, not opened a second time.
            f.Area->ExitTabShown();
            QCOMPARE(f.Toggled.size(), 1);
        }
    }

    // One long walk through the reasons on a single fixture. Each step starts from what the one
    // before left ticked or typed, so steps cannot be moved or removed on their own.
    void dischargeReasons() {
        TNotesFixture f;
        TNotesArea& a = *f.Area;
        a.btnDCstart->click();
        QCOMPARE(a.gbxDC->title(), QStringLiteral("D/C from ANTICOAG Anticoagulation Clinic note"));
        QCOMPARE(f.S.CurrentNoteTitle, QStringLiteral("ANTICOAGULATION DISCHARGE"));
        QCOMPARE(a.gbxDC->pos(), QPoint(3, 203));
        QVERIFY(a.gbxDC->width() >= 458 && a.gbxDC->height() >= 155);
        QVERIFY(a.pnlDCedt->isHidden() && a.edtSigDC->isHidden());
        // No reason is ticked yet, so there is nothing to sign.
        QVERIFY(!a.btnDCsign->isEnabled());
        QCOMPARE(a.btnDC->text(), QStringLiteral("&View/Edit"));
        QCOMPARE(a.dtpDC->date(), QDate(2024, 6, 12));

        a.ckbPMove->setChecked(true);
        QVERIFY(a.edtPMove->isEnabled());
        QVERIFY(!a.btnDCsign->isEnabled());
        // Blanks do not count as a destination: the button stays disabled until there is real
        // text.
        a.edtPMove->setText(QStringLiteral("   "));
        QVERIFY(!a.btnDCsign->isEnabled());
        a.edtPMove->setText(QStringLiteral("Fairview VA"));
        QVERIFY(a.btnDCsign->isEnabled());

        // The reasons exclude each other. Ticking this one unticks the move and also clears its
        // destination, so that no leftover text can end up in the note.
        a.ckbPViol->setChecked(true);
        QVERIFY(!a.ckbPMove->isChecked());
        QVERIFY(a.edtPMove->text().isEmpty() && !a.edtPMove->isEnabled());
        QVERIFY(a.btnDCsign->isEnabled());

        a.ckbPtDC->setChecked(true);
        QVERIFY(!a.ckbPViol->isChecked());
        // The reason box and the "other" check box trade places: while one is shown the other is
        // hidden.
        QVERIFY(!a.memDC->isHidden() && a.ckbOther->isHidden());
        QVERIFY(a.edtPDC->isEnabled() && a.dtpDC->isEnabled());
        QCOMPARE(a.lblDCFor->text(), QStringLiteral("for (specify):"));
        QVERIFY(!a.btnDCsign->isEnabled());
        // This reason needs both a name and a text. Each is tried alone here: the name without the
        // text, then, after clearing the name, the text without the name.
        a.edtPDC->setText(QStringLiteral("Dr. Hale"));
        QVERIFY(!a.btnDCsign->isEnabled());
        a.memDC->setPlainText(QStringLiteral("Bleeding risk"));
        QVERIFY(a.btnDCsign->isEnabled());
        a.edtPDC->clear();
        QVERIFY(!a.btnDCsign->isEnabled());
        a.ckbPtDC->setChecked(false);
        // Unticking empties the text as well as hiding it, so ticking the reason again starts
        // afresh.
        QVERIFY(a.memDC->isHidden() && a.memDC->toPlainText().isEmpty());
        QVERIFY(!a.ckbOther->isHidden() && !a.edtPDC->isEnabled());
        // Ticked a second time because the caption changes with the check box; a colon added on
        // each change would show up here as two.
        a.ckbPtDC->setChecked(true);
        QCOMPARE(a.lblDCFor->text(), QStringLiteral("for (specify):")); // one colon only

        a.ckbPtDC->setChecked(false);
        a.ckbOther->setChecked(true);
        QVERIFY(!a.ckbPtDC->isChecked() && !a.btnDCsign->isEnabled());
        {
            TMessageBoxScript boxes;
            // Unlike the incomplete reasons in viewEditStaysOnReasons(), "other" shows its message
            // and still goes on to the editor, because the reason can only be typed there.
            boxes.Expect("Discharge Reason Needed", mb::IDOK, "Please add discharge reason to note.");
            a.btnDC->click();
            VERIFY_BOXES(boxes);
        }
        QVERIFY(!a.pnlDCedt->isHidden() && a.pnlDCTop->isHidden());
        QCOMPARE(a.lblNBox->text(), QStringLiteral("Anticoag Discharge Note:"));
        QCOMPARE(
            a.EditorLines().value(0),
            QStringLiteral("Patient discharged from Anticoagulation Clinic for the following reason(s): "));
        // The generated heading alone is not enough to submit.
        QVERIFY(!a.btnDCsign->isEnabled()); // a reason must be typed
        a.memDCnote->appendPlainText(QStringLiteral("Moved abroad"));
        QVERIFY(a.btnDCsign->isEnabled());
        QCOMPARE(a.btnDC->text(), QStringLiteral("&Cancel"));
        // Set once the editor has been opened from the reasons; the cancel below puts it back to
        // 0.
        QCOMPARE(a.DischargeNoteViewed, 1);

        a.btnDC->click(); // Cancel: back to nothing, nothing sent
        QVERIFY(a.gbxDC->isHidden());
        QCOMPARE(a.DischargeNoteViewed, 0);
        QVERIFY(!a.ckbOther->isChecked());
        QVERIFY(a.memDCnote->toPlainText().isEmpty());
        // The caption returns to its first state too, so the next discharge note again begins with
        // the click that shows the signature field.
        QCOMPARE(a.btnDCsign->text(), QStringLiteral("&Sign Note"));
        QVERIFY(!f.Sent(rpc::CreateRecord));
    }

    // The reason column holds the object name of the check box to tick, empty for none. Only the
    // caption of the message is compared.
    void viewEditStaysOnReasons_data() {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("caption");
        QTest::newRow("none") << ""
                              << "Information Required";
        QTest::newRow("moved, no destination") << "ckbPMove"
                                               << "Destination Needed";
        QTest::newRow("discharged by, no reason") << "ckbPtDC"
                                                  << "Required Information Needed";
    }
    void viewEditStaysOnReasons() {
        QFETCH(QString, reason);
        QFETCH(QString, caption);
        TNotesFixture f;
        TNotesArea& a = *f.Area;
        a.btnDCstart->click();
        if (!reason.isEmpty())
            f.Page.findChild<QCheckBox*>(reason)->setChecked(true);
        // Filled in so that in the last row the name is present and just the reason text is
        // missing.
        a.edtPDC->setText(QStringLiteral("Dr. Hale"));
        TMessageBoxScript boxes;
        boxes.Expect(caption);
        a.btnDC->click();
        VERIFY_BOXES(boxes);
        // The reasons stay in view and the editor stays closed, so the missing entry can be made
        // straight away.
        QVERIFY(!a.pnlDCTop->isHidden() && a.pnlDCedt->isHidden());
        QCOMPARE(a.btnDC->text(), QStringLiteral("&View/Edit"));
        QCOMPARE(a.DischargeNoteViewed, 0);
    }

    void wrongCode() {
        TNotesFixture f;
        // Takes the place of the fixture's accepting reply.
        f.Session.Reply(rpc::SigCheck, {"0"});
        f.Area->btnInterimNote->click();
        TMessageBoxScript boxes;
        boxes.Expect("Invalid Signature Code", mb::IDOK, "Please retype your signature code");
        f.Submit(QString::fromLatin1(kCode));
        VERIFY_BOXES(boxes);
        // The rejected code is cleared for retyping, but the note stays open. serverRefusesNote()
        // is the opposite case, where the code was right and is kept.
        QVERIFY(f.Area->edtSigDC->text().isEmpty());
        QVERIFY(!f.Area->gbxDC->isHidden());
        // The code is checked before anything is created, so a wrong one leaves no unsigned note
        // behind.
        QVERIFY(!f.Sent(rpc::CreateRecord));
        QVERIFY(f.S.ProgressNoteId.isEmpty());
        QVERIFY(f.Area->btnInterimNote->isEnabled());
    }

    void noCode() {
        TNotesFixture f;
        TNotesArea& a = *f.Area;
        a.btnInterimNote->click();
        // The tab makes the text sent differ from the text shown, which checks the expansion
        // further down.
        a.memDCnote->appendPlainText(QStringLiteral("Tab\there."));
        // Taken before submitting, as the body that the server call is compared with.
        const QStringList lines = a.EditorLines();
        {
            TMessageBoxScript boxes;
            // Answering No leaves the note open and sends nothing, so the same note can be
            // submitted again below.
            boxes.Expect("Save Without Signature?", mb::IDNO,
                         "Would you like to save your note without signing?");
            f.Submit(QString());
            VERIFY_BOXES(boxes);
            QVERIFY(!f.Sent(rpc::CreateRecord));
            QVERIFY(!a.gbxDC->isHidden());
        }
        TMessageBoxScript boxes;
        boxes.Expect("Save Without Signature?", mb::IDYES);
        f.Submit(QString());
        VERIFY_BOXES(boxes);
        QVERIFY(!f.Sent(rpc::SigCheck)); // no code, nothing to check

        QCOMPARE(f.S.ProgressNoteId, QStringLiteral("4711"));
        const QStringList call = LoggedCall(rpc::CreateRecord);
        QVERIFY(call.contains(QStringLiteral("literal\t100")));
        QVERIFY(call.contains(QStringLiteral("literal\tANTICOAGULATION NOTE")));
        QVERIFY(call.contains(QStringLiteral("literal\tANTICOAG CLINIC;3240612.0900;A")));
        // Counts list entries that equal "literal" and a tab exactly, which is how a parameter
        // with an empty value is logged.
        QCOMPARE(call.count(QStringLiteral("literal\t")), 3); // 2, 3 and 4 empty
        // Lines are numbered from 1 on the server and from 0 in the list, hence n - 1.
        // TextForServer gives the form in which a line travels, with tabs expanded to stops of 8.
        for (int n = 1; n <= lines.size(); ++n)
            QVERIFY2(call.contains(QStringLiteral("\t(\"TEXT\",%1,0)=").arg(n) +
                                   TextForServer(lines.at(n - 1), 8)),
                     qPrintable(lines.at(n - 1)));
        // No entry follows the last line, so nothing was added to the body.
        QVERIFY(!call.join('\n').contains(QStringLiteral("(\"TEXT\",%1,0)").arg(lines.size() + 1)));
        // "Tab" takes 3 columns and the next stop is at 8, so the tab becomes 5 blanks.
        QVERIFY(call.contains(QStringLiteral("\t(\"TEXT\",%1,0)=Tab     here.").arg(lines.size())));

        // Submitted for good: group closed, the three buttons out of use.
        QVERIFY(a.gbxDC->isHidden());
        QCOMPARE(f.Created, 1);
        QCOMPARE(f.Discharged, 0);
        QCOMPARE(f.CompleteFocus, 1);
        QCOMPARE(f.Toggled, (QList<QWidget*>{a.btnInterimNote, a.btnInterimNote}));
        QVERIFY(!a.btnIntakeNote->isEnabled() && !a.btnInterimNote->isEnabled() &&
                !a.btnDCstart->isEnabled());
        // Calls the handlers directly, because click() on a disabled button does nothing. They
        // must refuse by themselves once a note is submitted.
        a.btnIntakeNoteClick();
        a.btnDCstartClick();
        QVERIFY(a.gbxDC->isHidden());
        QVERIFY(a.NoteSubmitted());
    }

    // The code travels scrambled, is never in the call log and is handed over once.
    void codeKeptOnlyForSigning() {
        TNotesFixture f;
        f.Area->btnInterimNote->click();
        // Left empty: with the code accepted and no cosigner required, this submission is expected
        // to ask nothing.
        TMessageBoxScript boxes;
        f.Submit(QString::fromLatin1(kCode));
        VERIFY_BOXES(boxes);
        QCOMPARE(f.S.ProgressNoteId, QStringLiteral("4711"));
        const QList<QByteArray> check = f.Session.Calls(rpc::SigCheck);
        QCOMPARE(check.size(), 1);
        // Looks at the bytes that were sent, which must not hold the code in plain form.
        QVERIFY(!check.first().contains(kCode));
        const QStringList logged = LoggedCall(rpc::SigCheck);
        QVERIFY(logged.contains(QStringLiteral("literal"))); // its kind only
        // Other parameters are logged as their kind, a tab and the value. Here the kind stands
        // alone, so the log does not even hold the scrambled code.
        QVERIFY(!logged.join('\n').contains(QLatin1String("literal\t")));
        // Goes through the whole log and not just the signature check, in case another call
        // carried the code.
        for (int i = 0; i < CallList().Count(); ++i)
            QVERIFY(!CallList().Record(i).join('\n').contains(QLatin1String(kCode)));
        QCOMPARE(f.Area->TakeSignatureCode(), QString::fromLatin1(kCode));
        // Taking the code also empties it, so a second caller gets nothing.
        QVERIFY(f.Area->TakeSignatureCode().isEmpty());
    }

    void cosignerNeededNoneByDefault() {
        TNotesFixture f;
        f.Session.Reply(rpc::RequiresCosignature, {"1"});
        // The reply has one line and it is empty: a cosigner is required but there is no default
        // one.
        f.Session.Reply(rpc::GetDefaultCosigner, {""});
        f.Area->btnInterimNote->click();
        bool dialog = false;
        TDialogDriver::ResetMissed();
        // The driver waits up to 300 ms for a dialog that should not come. If one does appear it
        // is rejected, so that the test fails on the flag below and does not hang.
        TDialogDriver::OnNextModal(
            [&](QWidget* d) {
                dialog = true;
                static_cast<QDialog*>(d)->reject();
            },
            300);
        TMessageBoxScript boxes;
        f.Submit(QString::fromLatin1(kCode));
        VERIFY_BOXES(boxes);
        // Waits until the driver has given up. The callback refers to local variables and would
        // otherwise still be pending when the test ends or the next one opens a dialog.
        QTRY_VERIFY(TDialogDriver::Missed());
        TDialogDriver::ResetMissed();
        QVERIFY(!dialog);
        QCOMPARE(f.Session.Calls(rpc::GetDefaultCosigner).size(), 1);
        // The note is filed all the same. That a cosigner is still due shows in CosignMode alone,
        // and no update is sent.
        QCOMPARE(f.S.ProgressNoteId, QStringLiteral("4711"));
        QCOMPARE(f.S.CosignMode, 1);
        QVERIFY(!f.Sent(rpc::UpdateRecord));
    }

    void cosignerChosen() {
        TNotesFixture f;
        f.Session.Reply(rpc::RequiresCosignature, {"1"});
        f.Session.Reply(rpc::GetDefaultCosigner, {"77^DOCTOR,ANNA"});
        f.Session.Reply(rpc::GetCosigners, {"77^DOCTOR,ANNA^MD", "78^DOCTOR,BEN^MD"});
        f.Session.Reply(rpc::UpdateRecord, {"4711"});
        f.Area->btnInterimNote->click();
        QString title, cancel;
        TDialogDriver::ResetMissed();
        // The submission does not return until the dialog is closed, so the callback reads the
        // title and caption while it is open. The cast relies on the cosigner dialog being the
        // next modal one.
        TDialogDriver::OnNextModal([&](QWidget* d) {
            auto* dlg = static_cast<TfrmCosign*>(d);
            title = dlg->windowTitle();
            cancel = dlg->butXCoSign->text();
            dlg->lbCoSignClick(); // the default is selected
            dlg->butCoSignClick();
        });
        TMessageBoxScript boxes;
        f.Submit(QString::fromLatin1(kCode));
        VERIFY_BOXES(boxes);
        QVERIFY(!TDialogDriver::Missed());
        QCOMPARE(title, QStringLiteral("Choose a Co-signer:"));
        QCOMPARE(cancel, QStringLiteral("&Cancel Note"));
        QCOMPARE(f.S.ChosenCosignerId, QStringLiteral("77"));
        // The update carries the id, the first piece of the chosen "77^DOCTOR,ANNA^MD", and not
        // the name.
        QVERIFY(LoggedCall(rpc::UpdateRecord).contains(QStringLiteral("\t((1208))=77")));
        QCOMPARE(f.S.ProgressNoteId, QStringLiteral("4711"));
        QCOMPARE(f.Created, 1);
    }

    // Submits from the reasons without opening the editor, so the body has to be generated from
    // the ticked reason on the way.
    void dischargeSubmittedWithoutViewEdit() {
        TNotesFixture f;
        TNotesArea& a = *f.Area;
        f.DischargeViolated();
        QCOMPARE(a.btnDCsign->text(), QStringLiteral("&Submit Note"));
        QVERIFY(!a.edtSigDC->isHidden());
        {
            TMessageBoxScript boxes;
            // Answering No stops before anything is filed and the patient stays active. The group
            // remains open, so the second Submit() continues with the same note.
            boxes.Expect("Confirm Discharge", mb::IDNO,
                         "Sending a Discharge note will also inactivate patient");
            f.Submit(QString::fromLatin1(kCode));
            VERIFY_BOXES(boxes);
            QVERIFY(!f.Sent(rpc::CreateRecord));
            QCOMPARE(f.Discharged, 0);
        }
        TMessageBoxScript boxes;
        boxes.Expect("Confirm Discharge", mb::IDYES);
        f.Submit(QString::fromLatin1(kCode));
        VERIFY_BOXES(boxes);
        const QStringList call = LoggedCall(rpc::CreateRecord);
        QVERIFY(call.contains(QStringLiteral("literal\tANTICOAGULATION DISCHARGE")));
        QVERIFY(call.contains(
            QStringLiteral("\t(\"TEXT\",1,0)=Patient has not maintained conditions of "
                           "Anticoagulation Treatment Agreement.  He/she has been notified that "
                           "they have been discharged from this clinic, and will no longer "
                           "receive warfarin from this facility.")));
        // Sent once for both attempts, which means that the refused one did not count.
        QCOMPARE(f.Discharged, 1);
        QVERIFY(a.gbxDC->isHidden());
        QCOMPARE(f.Toggled, (QList<QWidget*>{a.btnDCstart, a.btnDCstart}));
        QVERIFY(!a.btnDCstart->isEnabled());
    }

    void dischargeByWithEditedText() {
        TNotesFixture f;
        TNotesArea& a = *f.Area;
        a.btnDCstart->click();
        a.ckbPtDC->setChecked(true);
        a.edtPDC->setText(QStringLiteral("Dr. Hale"));
        a.dtpDC->setDate(QDate(2024, 6, 3));
        a.memDC->setPlainText(QStringLiteral("Bleeding risk"));
        // With name, date and reason filled in, View/Edit raises no message and builds the body
        // from them.
        a.btnDC->click();
        QCOMPARE(
            a.EditorLines().mid(0, 2),
            (QStringList{"Anticoagulation discontinued on 06/03/2024 by Dr. Hale for the following reason: ",
                         "Bleeding risk"}));
        a.memDCnote->appendPlainText(QStringLiteral("Patient informed by phone."));
        TMessageBoxScript boxes;
        boxes.Expect("Confirm Discharge", mb::IDYES);
        a.edtSigDC->setText(QString::fromLatin1(kCode));
        // The handler for Enter is called directly, without a key event.
        a.edtSigDCKeyPress(); // Enter submits
        VERIFY_BOXES(boxes);
        const QStringList call = LoggedCall(rpc::CreateRecord);
        QVERIFY(call.contains(QStringLiteral("\t(\"TEXT\",2,0)=Bleeding risk")));
        // Searched for without its line number, since that depends on how many lines were
        // generated before it.
        QVERIFY(call.join('\n').contains(QStringLiteral("=Patient informed by phone.")));
        QCOMPARE(f.Discharged, 1);
    }

    // The dialog's "&Cancel Note" comes after the note has been created as 4711, so backing out
    // means deleting it on the server and clearing the id.
    void cancelNoteDeletesIt() {
        TNotesFixture f;
        f.Session.Reply(rpc::RequiresCosignature, {"1"});
        f.Session.Reply(rpc::GetDefaultCosigner, {"77^DOCTOR,ANNA"});
        f.Session.Reply(rpc::GetCosigners, {"77^DOCTOR,ANNA^MD"});
        // The reply to the deletion, after which the note id in the state is expected to be empty.
        f.Session.Reply(rpc::DeleteRecord, {"0"});
        f.DischargeViolated();
        TDialogDriver::ResetMissed();
        TDialogDriver::OnNextModal([](QWidget* d) { static_cast<TfrmCosign*>(d)->butXCoSignClick(); });
        TMessageBoxScript boxes;
        boxes.Expect("Confirm Discharge", mb::IDYES);
        f.Submit(QString::fromLatin1(kCode));
        VERIFY_BOXES(boxes);
        QVERIFY(!TDialogDriver::Missed());
        QCOMPARE(f.Session.Calls(rpc::DeleteRecord).size(), 1);
        QVERIFY(f.S.ProgressNoteId.isEmpty());
        // No note: no discharge, and no code kept for a signature.
        QCOMPARE(f.Discharged, 0);
        QCOMPARE(f.Created, 0);
        QVERIFY(f.Area->TakeSignatureCode().isEmpty());
        QVERIFY(f.Area->gbxDC->isHidden());
        // The button stays out of use although no note exists, unlike after a refusal by the
        // server, where the buttons remain enabled.
        QVERIFY(!f.Area->btnDCstart->isEnabled());
    }

    // The code is accepted and the creation itself fails. The server's message is shown to the
    // user and matched here by a part of it.
    void serverRefusesNote() {
        TNotesFixture f;
        f.Session.Fail(rpc::CreateRecord, "The note title \"ANTICOAGULATION NOTE\" is not known.");
        f.Area->btnInterimNote->click();
        TMessageBoxScript boxes;
        boxes.Expect("Tessaline", mb::IDOK, "is not known");
        f.Submit(QString::fromLatin1(kCode));
        VERIFY_BOXES(boxes);
        // Nothing created: the note and its code stay for another try.
        QVERIFY(f.S.ProgressNoteId.isEmpty());
        QVERIFY(!f.Area->gbxDC->isHidden());
        QVERIFY(!f.Area->edtSigDC->isHidden());
        // Kept because the code was right, so a retry needs no retyping.
        QCOMPARE(f.Area->edtSigDC->text(), QString::fromLatin1(kCode));
        QVERIFY(f.Area->btnInterimNote->isEnabled());
        QCOMPARE(f.Created, 0);
    }

    // The same note from every workstation: doses typed in the local format.
    void sameNoteInEveryLocale_data() {
        QTest::addColumn<QString>("locale");
        QTest::newRow("en_US") << "en_US";
        QTest::newRow("en_GB") << "en_GB";
        QTest::newRow("de_DE") << "de_DE";
        // Only the label says UTF-8; the locale is looked up as "C".
        QTest::newRow("C.UTF-8") << "C";
    }
    void sameNoteInEveryLocale() {
        QFETCH(QString, locale);
        TNotesFixture f;
        // Built while the US locale from init() is still set, so it is a fixed reference and does
        // not follow the locale under test.
        const QStringList expected = notes::BuildIntakeNote(Expected(f));
        const QLocale loc(locale);
        TWorkstationFormats::Instance().SetLocale(loc);
        // The screen and the workstation have to change together, or "10,25" would be read under
        // the wrong decimal sign.
        f.Sources.Values = Screen(loc);
        f.Area->btnIntakeNote->click();
        QCOMPARE(f.Area->EditorLines(), expected);
        // Both rows follow from Screen(): 10.25 tablets of 5 mg make 51.25 mg, and the week comes
        // to 14 tablets and 70.00 mg. The decimal point appears in the German row as well.
        QVERIFY(expected.contains(QStringLiteral("tab   1.5 10.25     2  0.25     0     0     0       14")));
        QVERIFY(expected.contains(QStringLiteral("mgs   7.5 51.25    10  1.25     0     0     0    70.00")));
        // Closes the intake note first, since the discharge note uses the same group.
        f.Area->btnDC->click();
        f.Area->btnDCstart->click();
        f.Area->ckbPtDC->setChecked(true);
        f.Area->edtPDC->setText(QStringLiteral("Dr. Hale"));
        f.Area->dtpDC->setDate(QDate(2024, 6, 3));
        f.Area->memDC->setPlainText(QStringLiteral("Bleeding risk"));
        f.Area->btnDC->click();
        // 3 June is written as 06/03/2024 in each locale, even where the workstation itself puts
        // the day first.
        QCOMPARE(f.Area->EditorLines().value(0),
                 QStringLiteral(
                     "Anticoagulation discontinued on 06/03/2024 by Dr. Hale for the following reason: "));
        TWorkstationFormats::Instance().SetLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    }
};

TESSALINE_TEST(TestNotesArea)
#include "tst_notes_area.moc"
