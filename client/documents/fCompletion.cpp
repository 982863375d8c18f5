/*
 * Takes a visit from the exit page to the server in one long run: it checks what is entered,
 * places lab orders, files the encounter, the patient record and the flowsheet entry, then signs
 * the note and asks the program to end. TCompletionPanel supplies the buttons and order boxes, and
 * TVisitCompletion does the work. Values come from the shared program state and from the sources
 * interface over the screen. Questions and checks come before the first filing. Orders, the
 * encounter and enrolment are remembered once done, so a repeated click after a failure goes on
 * without doing them twice.
 */
#include "fCompletion.h"

#include "fQWControls.h"
#include "mRecordDates.h"
#include "rCompletion.h"
#include "uCallLayer.h"
#include "uClock.h"
#include "uExceptions.h"
#include "uFormats.h"
#include "uMessageBox.h"
#include "uProgramState.h"
#include "uRoutines.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// SaveMode is compared with these texts and also passed on with the filed entry, so both uses
// depend on their spelling.
const QString kTempSave = QStringLiteral("TEMPSAVE");
const QString kSave = QStringLiteral("SAVE");

QString ShortDate(const QDate& d) {
    return TWorkstationFormats::Instance().FormatShortDate(d);
}

// True for the Yes answer alone; a box closed in another way counts as No, which in RunSequence is
// the answer that stops or records nothing.
bool Yes(const QString& text, const QString& caption) {
    return ShowMessageBox(text, caption, mb::YesNo | mb::IconQuestion) == mb::IDYES;
}

void Warn(const QString& text, const QString& caption) {
    ShowMessageBox(text, caption, mb::OK | mb::IconWarning);
}
} // namespace

// ---- TVisitCompletion ----

TVisitCompletion::TVisitCompletion(TProgramState& state, ICompletionSources& sources, TProgressNotes& notes,
                                   QObject* parent)
    : QObject(parent), S(state), Src(sources), Notes(notes) {
    // Registers this object with the notes under two roles, so that code there can place orders
    // through PlaceLabOrder and set the encounter clinic through SetEClinic on the same state this
    // class uses.
    Notes.SetLabOrders(this);
    Notes.SetEncounterClinic(this);
}

void TVisitCompletion::SetOrderBoxes(QAbstractButton* inr, QAbstractButton* cbc) {
    FOrderInr = inr;
    FOrderCbc = cbc;
}

// An order is wanted while its box is checked and that kind has not been placed yet. After a
// successful INR order this turns false although the box stays checked, so a second run does not
// order again. Boxes that are not set count as unchecked.
bool TVisitCompletion::OrderInr() const {
    return FOrderInr && FOrderInr->isChecked() && !FPlacedOrders.contains(QStringLiteral("INR"));
}

bool TVisitCompletion::OrderCbc() const {
    return FOrderCbc && FOrderCbc->isChecked() && !FPlacedOrders.contains(QStringLiteral("CBC"));
}

void TVisitCompletion::DeriveVisitType() {
    // The leading :: selects the free function, since the member of the same name would hide it.
    // Type code and class are taken back from the result; the location is left alone, as
    // SetEClinic is the one that sets it.
    const TVisitCoding r = ::DeriveVisitType(Src.VisitTypeChoice(), S.ClinicParameters,
                                             {S.VisitTypeCode, S.EncounterClass, S.EncounterLocation});
    S.VisitTypeCode = r.VisitTypeCode;
    S.EncounterClass = r.EncounterClass;
}

void TVisitCompletion::SetEClinic() {
    const TVisitCoding r = ::SetEClinic(Src.VisitTypeChoice(), S.ClinicParameters,
                                        {S.VisitTypeCode, S.EncounterClass, S.EncounterLocation});
    S.EncounterLocation = r.EncounterLocation;
    S.EncounterClass = r.EncounterClass;
}

// Does nothing once a progress note exists. For a new patient the signal is sent with true when a
// diagnosis is chosen and the derived visit type is neither empty nor "0", and is otherwise not
// sent at all; other patients get it with false.
void TVisitCompletion::tsExitShow() {
    if (!S.ProgressNoteId.isEmpty())
        return;
    if (S.NewPatient == 1) {
        DeriveVisitType();
        if (!Src.DiagnosisCode().isEmpty() && !S.VisitTypeCode.isEmpty() &&
            S.VisitTypeCode != QLatin1String("0"))
            emit NoteTextWanted(true);
        return;
    }
    emit NoteTextWanted(false);
}

// Provider is a parameter because the order may go out in a name other than the user's.
// EncounterLocation must be settled before the call, since the order carries it. A failed order is
// shown but not remembered, so that kind can be tried again, and the caller is not told of the
// failure.
void TVisitCompletion::PlaceLabOrder(const QString& PatientId, const QString& Provider,
                                     const QString& OrderKind) {
    if (FPlacedOrders.contains(OrderKind))
        return;
    const QString when = LabOrderDateTime(Src.NextDrawDate(), Src.DrawTimeShown(), Src.DrawTime());
    const TCallOutcome r = PlaceOrderCall(PatientId, Provider, S.EncounterLocation,
                                          OrderItemFor(OrderKind, S.ClinicParameters), when);
    if (r.Ok) {
        FPlacedOrders.insert(OrderKind);
        return;
    }
    ShowMessageBox(r.Problem, QStringLiteral("Order Failed!"), mb::OKCancel | mb::IconError);
}

void TVisitCompletion::btnTempSaveClick() {
    // Both settings are read before they are overwritten, so that they can be put back. Switching
    // the encounter off makes RunSequence skip the diagnosis and visit type checks as well as the
    // encounter filing.
    const QString saveMode = S.SaveMode;
    const bool noEncounter = Src.VisitTypeChoice().None;
    S.SaveMode = kTempSave;
    Src.SetNoEncounter(true);
    btnCompClick();
    // Stopped or not filed, the visit is as before the click: a later "Complete visit"
    // must not file an in-progress entry, and the encounter choice is the user's again.
    if (FOutcome == TOutcome::Stopped || FOutcome == TOutcome::Failed) {
        S.SaveMode = saveMode;
        Src.SetNoEncounter(noEncounter);
    }
}

void TVisitCompletion::btnCompClick() {
    // Once filed, the visit is not filed again while the program ends or waits for its consult.
    if (FOutcome == TOutcome::Ended || FOutcome == TOutcome::AwaitingConsult)
        return;
    // The outcome decides what a later click may do: after Stopped or Failed the whole sequence
    // starts again from its first check.
    FOutcome = RunSequence();
}

void TVisitCompletion::Refuse(const QString& text, const QString& caption) {
    Warn(text, caption);
}

// Shows the message and nothing more; the caller still has to return Failed to end the run.
void TVisitCompletion::FilingFailed(const QString& what, const QString& problem) {
    ShowMessageBox(what + QStringLiteral(":\r\n") + problem +
                       QStringLiteral("\r\n\r\nThe visit is not complete. Everything entered is still on the "
                                      "screen; please try again."),
                   QStringLiteral("Visit Not Filed"), mb::OK | mb::IconError);
}

// Stopped means that a check, an answer or the encounter step ended the run; Failed means that a
// filing did not go through. The order of the steps matters, because what has been sent is not
// taken back when a later step fails.
TVisitCompletion::TOutcome TVisitCompletion::RunSequence() {
    const QDate today = TClock::Today();
    const bool temp = S.SaveMode == kTempSave;
    const bool discharging = Src.Discharging();
    // Reset on each run, so that a value left by an earlier attempt does not carry over; it
    // becomes 2 further down when there are orders to place.
    S.CosignMode = 0;

    // Past draw date.
    QDate draw = Src.NextDrawDate();
    const TEntryInr inr = Src.EntryInr();
    // A draw date of today passes this test and yesterday's does not. Temporary saves and
    // discharges skip it.
    if (draw < today && !temp && !discharging) {
        // The question is put when no INR date is shown or the visit is already coded 3. The
        // answer is stored at once although the run stops just below, so the next attempt, made
        // with a corrected date, finds it.
        if (!inr.Date.isValid() || S.DrawTimingCode == 3) {
            S.DrawTimingCode =
                Yes(QStringLiteral("Record as missed appointment?"), QStringLiteral("Possible No Show")) ? 3
                                                                                                         : 0;
            if (!inr.Date.isValid())
                Src.SetInrDateTabStop(false);
        }
        Warn(QStringLiteral("The next lab draw date of ") + ShortDate(draw) +
                 QStringLiteral(" is NOT a future date.") + QStringLiteral("\r\n") +
                 QStringLiteral("Please adjust it to complete the update."),
             QStringLiteral("Invalid Date"));
        return TOutcome::Stopped;
    }

    // Unchanged draw date. A discharge files no next draw and hides the date, so it is
    // not asked about, as the past-date check above does not ask either.
    const QDate onFile = S.NextDrawDate != 0 ? DateTimeFromSerial(S.NextDrawDate).date() : QDate();
    if (!temp && !discharging && onFile.isValid() && draw == onFile &&
        !Yes(QStringLiteral("The next lab draw date of ") + ShortDate(draw) +
                 QStringLiteral(" has not been changed.") + QStringLiteral("\r\n") +
                 QStringLiteral("If it is incorrect, click NO and change the date") + QStringLiteral("\r\n") +
                 QStringLiteral("before completing the visit."),
             QStringLiteral("Draw Date Not Changed")))
        return TOutcome::Stopped;

    // A temporary save never books a future draw.
    if (temp && draw > today) {
        Src.SetNextDrawDate(today);
        // The local copy has to follow the screen, because the later tests for a future draw and
        // the automatic comment read this variable.
        draw = today;
        Warn(QStringLiteral("Next appointment date is set to TODAY on a temporary save."),
             QStringLiteral("Next Appointment Date"));
    }

    // The question comes second, so the box appears only when there are no comments. Temporary
    // saves are asked too.
    if (Src.Comments().isEmpty() &&
        !Yes(QStringLiteral("There are no comments listed.  Do you want to file remaining flowsheet data?"),
             QStringLiteral("No Comments Listed")))
        return TOutcome::Stopped;

    // Draw timing from the INR's day against the scheduled day (a missed appointment
    // keeps 3 only while no INR date is shown).
    // (Taken into the state once the checks below have passed: a stop leaves it as it was.)
    const int drawTiming = inr.Date.isValid() ? DrawTimingFromDays(onFile, inr.Date) : S.DrawTimingCode;

    if (Src.ClinicText().isEmpty()) {
        Warn(QStringLiteral("Must indicate the Clinic which is following this patient."),
             QStringLiteral("No Clinic Selected"));
        Src.ShowClinicBox();
        return TOutcome::Stopped;
    }

    const bool noEncounter = Src.VisitTypeChoice().None;
    if (Src.DiagnosisCode().isEmpty() && !noEncounter) {
        Warn(QStringLiteral("Please choose a valid ") +
                 (Src.Icd10Active() ? QStringLiteral("ICD-10-CM") : QStringLiteral("ICD-9-CM")) +
                 QStringLiteral(" indication before proceeding"),
             QStringLiteral("Incomplete Encounter Information"));
        Src.FocusIndication();
        return TOutcome::Stopped;
    }

    // Cleared first so that the test below sees what this derivation gives and not a code left
    // from an earlier attempt.
    S.VisitTypeCode.clear();
    DeriveVisitType();
    if (S.VisitTypeCode.isEmpty() && !noEncounter) {
        Warn(QStringLiteral("Please complete QEV Data before proceeding"),
             QStringLiteral("Incomplete Encounter Information"));
        return TOutcome::Stopped;
    }
    if (S.EncounterLocation.isEmpty())
        SetEClinic();

    // Everything the entry files is checked before the first filing.
    TPrepared prepared;
    if (!Prepare(prepared, drawTiming))
        return TOutcome::Stopped;
    S.DrawTimingCode = drawTiming;

    if (S.SaveMode == kSave && (OrderInr() || (OrderCbc() && !discharging))) {
        S.CosignMode = 2;
        // On a result of "0" the orders go out in the user's own name. Kinds already placed are
        // passed over by OrderInr and OrderCbc.
        if (Notes.CheckCosigner(QString()) == QLatin1String("0")) {
            if (OrderInr())
                PlaceLabOrder(S.PatientId, S.UserId, QStringLiteral("INR"));
            if (OrderCbc())
                PlaceLabOrder(S.PatientId, S.UserId, QStringLiteral("CBC"));
        }
        // Otherwise the provider dialog placed them in the chosen provider's name, or none.
    }

    // If a later step fails, the flag keeps the next attempt from filing a second encounter for
    // the same visit. A false result from FileEncounter stops the run without a message from here,
    // while a broker error is reported as a failed filing.
    if (!noEncounter && !FEncounterFiled) {
        try {
            if (!Src.FileEncounter())
                return TOutcome::Stopped; // orders already placed stay placed
        } catch (const EBrokerError& e) {
            FilingFailed(QStringLiteral("The encounter was not filed"), e.Message());
            return TOutcome::Failed;
        }
        S.FiledIndication = Src.IndicationText();
        FEncounterFiled = true;
    }

    // Done on a permanent save for a patient who is not new, and then only for a draw after today
    // or a discharge. Trouble here is shown, but the run goes on, unlike the filings around it.
    if (S.SaveMode == kSave && S.NewPatient != 1 && (draw > today || discharging)) {
        try {
            const TCallOutcome r = EraseClinicDraw(S.PatientId, S.ClinicParameters.ClinicId);
            if (!r.Ok)
                Warn(r.Problem + QStringLiteral("\r\n") + QStringLiteral("Please notify your CAC."),
                     QStringLiteral("Clinic Parameter Undefined"));
        } catch (const EBrokerError& e) {
            ShowApplicationError(e);
        }
    }

    // Last resort when SetEClinic left the location empty. value(2) yields an empty text instead
    // of failing if the clinic has no such entry.
    if (S.EncounterLocation.isEmpty())
        S.EncounterLocation = S.ClinicParameters.EncounterLocations.value(2);
    // A new patient is enrolled once; if a later step fails, FEnrolled lets the next attempt pass
    // straight on to the record.
    if (S.NewPatient == 1 && !FEnrolled) {
        const TCallOutcome r = EnrolPatient(S.PatientId);
        if (!r.Ok) {
            FilingFailed(QStringLiteral("The patient could not be added to the anticoagulation file"),
                         r.Problem);
            return TOutcome::Failed;
        }
        FEnrolled = true;
    }

    try {
        // No flag guards this step, so an attempt repeated after a failed entry sends the record
        // again with the values then on the screen.
        Src.FilePatientRecord();
    } catch (const EBrokerError& e) {
        FilingFailed(QStringLiteral("The patient record was not filed"), e.Message());
        return TOutcome::Failed;
    }

    // The entry line, the comments with the automatic line, and the filing.
    TEntryLineValues line;
    // Date, INR, lab location and doses come from what Prepare checked and converted, not from a
    // second reading of the screen.
    line.EntryDate = prepared.EntryDate;
    line.Inr = prepared.Inr;
    line.LabLocation = prepared.LabLocation;
    line.PillStrength = S.PillStrength;
    line.WeeklyTotal = prepared.Doses.WeeklyTotal;
    line.DailyMg = prepared.Doses.DailyMg;
    line.PatientNotice = Src.PatientNotice();
    line.EncounterDateTime = S.EncounterDateTime;
    line.UserId = S.UserId;
    line.Indication = Src.IndicationText();
    line.Goal = Src.GoalText();
    line.DrawTimingCode = S.DrawTimingCode;

    TAutoCommentValues automatic;
    automatic.Discharged = discharging;
    automatic.TempSave = S.SaveMode == kTempSave;
    automatic.Complex = Src.ComplexPatient();
    automatic.DrawTimingCode = S.DrawTimingCode;
    automatic.NextDrawText = S.NextDrawText;
    automatic.Callback = Src.NextDayCallback();
    automatic.DrawDate = draw;
    automatic.UserInitials = S.UserInitials;
    // The combined list stays local until Finish puts it on the screen. Were it shown before the
    // filing, a failed attempt would leave the automatic lines among the user's comments and the
    // next attempt would add them again.
    const QStringList comments = Src.Comments() + AutomaticCommentLines(automatic);

    TCompletionValues filing;
    filing.PatientId = S.PatientId;
    filing.EntryLine = BuildEntryLine(line);
    filing.SaveMode = S.SaveMode;
    filing.NoDrawDays = S.NoDrawDays;
    filing.ClinicKey = S.ClinicKey;
    filing.HematocritItem = prepared.Hematocrit;
    filing.ComplicationScore = S.ComplicationScore;
    filing.ComplicationDate = Src.ComplicationDate();
    // Text left over from a complication is not sent when the score is 0.
    filing.ComplicationText = S.ComplicationScore > 0 ? Src.ComplicationText() : QString();
    filing.Comments = comments;
    filing.LetterLines = S.LetterTextList;
    // The turning point of the run: before this succeeds a failure keeps the visit open, and after
    // it no path returns Failed.
    const TCallOutcome filed = FileCompletion(CompletionList(filing));
    if (!filed.Ok) {
        FilingFailed(QStringLiteral("The flowsheet entry was not filed"), filed.Problem);
        return TOutcome::Failed;
    }
    Finish(prepared, comments);

    // Signed after the entry is on file, so a failed filing leaves the note unsigned.
    if (!S.ProgressNoteId.isEmpty())
        Notes.SignNote();
    // With consults still listed, the run ends here without releasing the record or asking the
    // program to end. btnCompClick then ignores further clicks.
    if (Notes.lbxConsult->count() > 0)
        return TOutcome::AwaitingConsult;
    // The run ends without its closing steps, so the record lock is released here.
    if (S.NewPatient != 1) {
        try {
            CallRemote(QString::fromLatin1(rpc::Unlock), {S.PatientId});
        } catch (const EBrokerError&) {
            // The visit is filed; a lock left behind is released by the clinic's unlock utility.
        }
    }
    emit ProgramEndRequested();
    return TOutcome::Ended;
}

// Fills p and returns true, or tells the user what is wrong and returns false. It changes neither
// the state nor the screen, so a refusal leaves both as they were. The timing code is passed in
// because the state does not hold the new one yet.
bool TVisitCompletion::Prepare(TPrepared& p, int drawTiming) {
    const TWorkstationFormats& formats = TWorkstationFormats::Instance();
    const QChar decimal = formats.DecimalSeparator(), group = formats.ThousandSeparator();
    const TEntryInr inr = Src.EntryInr();
    const TOutsideLabValues outside = Src.OutsideLab();

    if (S.HistoricalEntry == 1) {
        // A historical entry files the past outside result; once that result is no
        // longer entered, there is nothing to file it from.
        if (!outside.Accepted || outside.Inr.trimmed().isEmpty() || outside.Location.trimmed().isEmpty() ||
            !outside.Drawn.isValid()) {
            Refuse(QStringLiteral("The outside INR of this historical entry is no longer entered.\r\n"
                                  "Please enter the outside lab result again before completing the visit."),
                   QStringLiteral("Historical Entry Incomplete"));
            return false;
        }
        p.LabLocation = LabLocationPiece(outside);
        p.EntryDate = outside.Drawn;
        // HeaderAfter has two uses: its value is converted to the filed INR below, and Finish
        // shows it on the screen once the entry is on file.
        p.HeaderAfter = {outside.Inr, outside.Drawn};
    } else {
        if (!inr.Value.trimmed().isEmpty()) {
            if (!inr.Date.isValid()) {
                Refuse(QStringLiteral("The INR shown has no valid date.\r\n"
                                      "Please enter the INR again before completing the visit."),
                       QStringLiteral("Invalid INR Date"));
                return false;
            }
            p.EntryDate = inr.Date;
            p.HeaderAfter = inr;
        } else {
            // Without an INR the entry takes the visit's date, and the header keeps an empty value
            // beside that date.
            p.EntryDate = ExternalDate(S.VisitDate);
            p.HeaderAfter = {QString(), p.EntryDate};
        }
        // A cancelled outside result, or one with only a hematocrit, leaves the INR local.
        p.LabLocation = InrIsOutsideResult(inr, outside) ? LabLocationPiece(outside) : LocalLabLocation();
    }
    // For a missed appointment, the date of the INR that was cleared replaces the entry date if it
    // can be read. HeaderAfter keeps the date chosen above.
    if (drawTiming == 3 && !S.ClearedInrDate.isEmpty()) {
        const QDate cleared = ExternalDate(S.ClearedInrDate);
        if (cleared.isValid())
            p.EntryDate = cleared;
    }
    // Both tests are needed: the date has to be valid and also has to have a form that can be
    // sent.
    if (!p.EntryDate.isValid() || WireDate(p.EntryDate).isEmpty()) {
        Refuse(QStringLiteral("The date of this entry could not be read.\r\n"
                              "Please check the INR date before completing the visit."),
               QStringLiteral("Invalid INR Date"));
        return false;
    }

    bool ok = false;
    // The null character stands where the dose check passes the thousands separator, as no
    // grouping is given for an INR.
    p.Inr = WireNumber(p.HeaderAfter.Value, decimal, QChar(), &ok);
    if (!ok) {
        Refuse(QStringLiteral(
                   "The INR \"%1\" is not a number.\r\nPlease correct it before completing the visit.")
                   .arg(p.HeaderAfter.Value),
               QStringLiteral("Invalid INR"));
        return false;
    }
    if (outside.Accepted && !outside.Hct.trimmed().isEmpty()) {
        // Called for its ok flag alone; the converted number is dropped, and HematocritItem builds
        // the value to be filed.
        WireNumber(outside.Hct, decimal, QChar(), &ok);
        if (!ok) {
            Refuse(QStringLiteral("The hematocrit \"%1\" is not a number.\r\n"
                                  "Please correct it on the outside lab page before completing the visit.")
                       .arg(outside.Hct),
                   QStringLiteral("Invalid HCT"));
            return false;
        }
    }
    p.Hematocrit = HematocritItem(outside, decimal);

    const TDoseTexts doses = Src.Doses();
    // Kept for Finish, which shows dashes in place of the weekly total when it is not recorded.
    p.RecordTotal = doses.RecordTotal;
    p.Doses = CheckDoseSchedule(doses, decimal, group);
    if (!p.Doses.Ok) {
        Refuse(p.Doses.Problem +
                   QStringLiteral("\r\nPlease correct the daily dosing before completing the visit."),
               QStringLiteral("Invalid Dosing Schedule"));
        return false;
    }
    return true;
}

// Once the entry is on file the screen and state show what was filed.
void TVisitCompletion::Finish(const TPrepared& p, const QStringList& comments) {
    // The state keeps the date as text with a two-digit year: 5 March 2024 becomes 03/05/24.
    S.VisitDate = p.EntryDate.toString(QStringLiteral("MM/dd/yy"));
    Src.SetEntryInr(p.HeaderAfter);
    if (!p.RecordTotal)
        Src.SetWeeklyTotalText(QStringLiteral("---"));
    Src.SetComments(comments);
    // Lists gathered before the filing lack the entry just made, so they are emptied and not left
    // out of date.
    S.FlowsheetLines.clear();
    S.EntryComments.clear();
    S.EntryComplications.clear();
    S.EntryUsers.clear();
}

// ---- TCompletionPanel ----

TCompletionPanel::TCompletionPanel(TProgramState& state, ICompletionSources& sources, TProgressNotes& notes,
                                   QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("pnlCompletion"));
    gbxLabs = new QGroupBox(QStringLiteral("Labs"), this);
    gbxLabs->setObjectName(QStringLiteral("gbxLabs"));
    ckbINROrder = new QCheckBox(QStringLiteral("Order Local &INR draw"), gbxLabs);
    ckbINROrder->setObjectName(QStringLiteral("ckbINROrder"));
    ckbCBC = new QCheckBox(QStringLiteral("Order Local C&BC"), gbxLabs);
    ckbCBC->setObjectName(QStringLiteral("ckbCBC"));
    auto* labs = new QVBoxLayout(gbxLabs);
    labs->addWidget(ckbINROrder);
    labs->addWidget(ckbCBC);

    btnTempSave = new QPushButton(QStringLiteral("&Temp Save"), this);
    btnTempSave->setObjectName(QStringLiteral("btnTempSave"));
    btnTempSave->setToolTip(
        QStringLiteral("Temporarily saves patient information.  Can be updated, amended, or "
                       "permanently saved (completed) next time it is accessed"));
    btnComp = new QPushButton(QStringLiteral("&Complete visit"), this);
    btnComp->setObjectName(QStringLiteral("btnComp"));
    btnComp->setToolTip(QStringLiteral("Click to complete the current visit"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnTempSave);
    buttons->addWidget(btnComp);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(gbxLabs);
    layout->addLayout(buttons);

    // Created after the two order boxes, which are handed to it on the next line, and made a child
    // of the panel so that it is deleted with it.
    Completion = new TVisitCompletion(state, sources, notes, this);
    Completion->SetOrderBoxes(ckbINROrder, ckbCBC);
    connect(btnComp, &QPushButton::clicked, Completion, &TVisitCompletion::btnCompClick);
    connect(btnTempSave, &QPushButton::clicked, Completion, &TVisitCompletion::btnTempSaveClick);
}

// A null group is allowed; ToggleExitVisible passes over it.
void TCompletionPanel::SetExitGroups(QWidget* pnlLettNote, QWidget* gbxReturnForINR, QWidget* gbxQEV) {
    FLettNote = pnlLettNote;
    FReturnForInr = gbxReturnForINR;
    FQev = gbxQEV;
}

// Inverts what is shown instead of setting it, so calls have to come in pairs with the same
// sender: one on opening a note or letter, one on closing it. The sender's object name decides how
// much is switched.
void TCompletionPanel::ToggleExitVisible(QObject* Sender) {
    auto invert = [](QWidget* w) {
        // isHidden reflects the widget's own flag. isVisible would also be false while the tab
        // around it is not showing, and inverting that would show a widget that was meant to be
        // hidden.
        if (w)
            w->setVisible(w->isHidden());
    };
    invert(FLettNote);
    // A null sender gives an empty name, so just the first group is switched. The same holds for a
    // sender named gbxCA, while the two note buttons also switch the groups below and both save
    // buttons.
    const QString name = Sender ? Sender->objectName() : QString();
    if (name != QLatin1String("btnIntakeNote") && name != QLatin1String("btnInterimNote"))
        return;
    for (QWidget* w : {FReturnForInr, static_cast<QWidget*>(gbxLabs), FQev,
                       static_cast<QWidget*>(btnTempSave), static_cast<QWidget*>(btnComp)})
        invert(w);
}
