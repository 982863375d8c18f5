#pragma once
// Completing the visit ("&Complete visit") and saving it temporarily ("&Temp Save"):
// the checks, the lab orders, the encounter, the patient record, the flowsheet
// entry with its comments, complications, hematocrit and letter text, the note's
// signature and the end of the run. Also the Exit tab's "Labs" group and the two
// buttons, as one panel.
#include "fCosign.h"
#include "mCompletion.h"

#include <QDate>
#include <QSet>
#include <QStringList>
#include <QTime>
#include <QWidget>

class QAbstractButton;
class QCheckBox;
class QGroupBox;
class QPushButton;
struct TProgramState;

// What the completion reads from, and writes back to, the other areas of the screen.
// The window implements it over its areas; tests over plain values.
class ICompletionSources {
public:
    virtual ~ICompletionSources() = default;

    // "Return for INR Draw": dtpNextApp, dtpAppTime (and whether it is shown), ckbPlusDay.
    virtual QDate NextDrawDate() const = 0;
    virtual void SetNextDrawDate(const QDate& date) = 0;
    virtual bool DrawTimeShown() const = 0;
    virtual QTime DrawTime() const = 0;
    virtual bool NextDayCallback() const = 0;

    // Pt Preferences: "d/c from clinic" (ckbDC) and "Complex" (rbComp).
    virtual bool Discharging() const = 0;
    virtual bool ComplexPatient() const = 0;

    // The header INR (lblINRval, lblINRdt; an invalid date while the caption is empty).
    virtual TEntryInr EntryInr() const = 0;
    virtual void SetEntryInr(const TEntryInr& inr) = 0;
    virtual void SetInrDateTabStop(bool stop) = 0;

    // New Flow Sheet Entry: edtPtNote, memNCom, the dosing grid and "Record total weekly dose".
    virtual QString PatientNotice() const = 0;
    virtual QStringList Comments() const = 0;
    virtual void SetComments(const QStringList& lines) = 0;
    virtual TDoseTexts Doses() const = 0;
    virtual void SetWeeklyTotalText(const QString& text) = 0; // edtTotM

    // Enter Outside Lab Data, with OutsideLabAccepted.
    virtual TOutsideLabValues OutsideLab() const = 0;

    // Complications: the text of `complications` and dtpComp.
    virtual QString ComplicationText() const = 0;
    virtual QDate ComplicationDate() const = 0;

    // The header boxes: cbxSite (with showing Demographics and focusing it), cbxIndic, cbxINRGoal.
    virtual QString ClinicText() const = 0;
    virtual void ShowClinicBox() = 0;
    virtual QString IndicationText() const = 0;
    virtual void FocusIndication() = 0;
    virtual QString GoalText() const = 0;

    // "QEV Data": edtICD9, ICD-10 in force, the visit-type buttons with ckbNone.
    virtual QString DiagnosisCode() const = 0;
    virtual bool Icd10Active() const = 0;
    virtual TVisitTypeChoice VisitTypeChoice() const = 0;
    virtual void SetNoEncounter(bool checked) = 0;
    // The encounter step: the service-connection questions and "PLOVX QEVSET".
    // False when the user cancelled the questions. Server errors pass on.
    virtual bool FileEncounter() = 0;

    // "PLOV1 ADDTOP"; sets NextDrawText. Server errors pass on.
    virtual void FilePatientRecord() = 0;
};

class TVisitCompletion : public QObject, public ILabOrders, public IEncounterClinic {
    Q_OBJECT
public:
    // How the last run of the sequence ended.
    enum class TOutcome {
        None,
        Stopped,         // a check stopped it, or the user did
        Failed,          // a filing failed: the visit stays open as entered
        Ended,           // filed; the program is to end
        AwaitingConsult, // filed; the consult panel keeps the window open
    };

    TVisitCompletion(TProgramState& state, ICompletionSources& sources, TProgressNotes& notes,
                     QObject* parent = nullptr);

    // The Exit tab's order boxes (the panel's).
    void SetOrderBoxes(QAbstractButton* inr, QAbstractButton* cbc);

    void btnCompClick();
    void btnTempSaveClick();
    // VisitTypeCode (and a telephone visit's class) from the visit-type buttons.
    void DeriveVisitType();
    // EncounterLocation and EncounterClass from the visit-type buttons.
    void SetEClinic() override;
    // The Exit tab is shown: the note text is prepared again while no note exists.
    void tsExitShow();

    // ILabOrders. An order already placed during this visit counts as not wanted,
    // so a completion tried again after a failure orders nothing twice.
    bool OrderInr() const override;
    bool OrderCbc() const override;
    void PlaceLabOrder(const QString& PatientId, const QString& Provider, const QString& OrderKind) override;

    TOutcome LastOutcome() const { return FOutcome; }

signals:
    // The visit is filed and nothing keeps the window open: end the program at once
    // (the usual close handling does not run; the record lock is already released).
    void ProgramEndRequested();
    // The Exit tab was shown while no note exists. Intake: a new patient with a
    // diagnosis and a visit type (the intake note is to be made); otherwise the
    // note text of the current title is to be generated again when still unedited.
    void NoteTextWanted(bool intake);

private:
    // What the entry files, worked out before anything is filed.
    struct TPrepared {
        QDate EntryDate;
        TEntryInr HeaderAfter; // what the header shows once filed
        QString Inr;           // wire form
        QString LabLocation;
        QString Hematocrit;
        TDoseCheck Doses;
        bool RecordTotal = true;
    };

    TOutcome RunSequence();
    bool Prepare(TPrepared& p, int drawTiming);
    bool PlaceOrders();
    void Refuse(const QString& text, const QString& caption);
    void FilingFailed(const QString& what, const QString& problem);
    void Finish(const TPrepared& p, const QStringList& comments);

    TProgramState& S;
    ICompletionSources& Src;
    TProgressNotes& Notes;
    QAbstractButton* FOrderInr = nullptr;
    QAbstractButton* FOrderCbc = nullptr;
    TOutcome FOutcome = TOutcome::None;
    // Filed during this visit by an attempt whose entry filing then failed.
    QSet<QString> FPlacedOrders;
    bool FEncounterFiled = false;
    bool FEnrolled = false;
};

// The Exit tab's "Labs" group, "&Temp Save" and "&Complete visit", and the
// completion behind them. The window places it on the Exit tab.
class TCompletionPanel : public QWidget {
    Q_OBJECT
public:
    TCompletionPanel(TProgramState& state, ICompletionSources& sources, TProgressNotes& notes,
                     QWidget* parent = nullptr);

    TVisitCompletion* Completion = nullptr;

    QGroupBox* gbxLabs = nullptr;
    QCheckBox* ckbINROrder = nullptr;
    QCheckBox* ckbCBC = nullptr;
    QPushButton* btnTempSave = nullptr;
    QPushButton* btnComp = nullptr;

    // The other groups of the Exit tab that a note panel hides: the letter and note
    // buttons (pnlLettNote), "Return for INR Draw" and "QEV Data".
    void SetExitGroups(QWidget* pnlLettNote, QWidget* gbxReturnForINR, QWidget* gbxQEV);
    // Inverts the letter and note panel; for the two note buttons (btnIntakeNote,
    // btnInterimNote) also the draw date, labs, encounter groups and both buttons.
    void ToggleExitVisible(QObject* Sender);

private:
    QWidget* FLettNote = nullptr;
    QWidget* FReturnForInr = nullptr;
    QWidget* FQev = nullptr;
};
