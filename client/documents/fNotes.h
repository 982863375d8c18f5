#pragma once
// The note group of the Exit tab: the intake, interim and discharge notes, written
// in one editor and submitted as progress notes (signed when the visit is completed),
// and the three buttons that open them. At most one note is submitted per run.
#include "mNotes.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QCheckBox;
class QDateEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;
class TProgressNotes;
struct TProgramState;

// What the notes read from the rest of the window.
class INoteSources {
public:
    virtual ~INoteSources() = default;
    // The other tabs' values as they are shown; doses in the workstation's format.
    virtual TNoteScreenValues NoteScreenValues() = 0;
    // Derives the visit type from the encounter group (sets VisitTypeCode) and answers it.
    virtual QString DeriveVisitType() = 0;
    // "Do not file data for this visit" is checked.
    virtual bool NoEncounterData() = 0;
    // Puts the focus on the indication box of the header.
    virtual void FocusIndication() = 0;
};

// The progress note machinery a submit uses.
class INoteFiling {
public:
    virtual ~INoteFiling() = default;
    // True when the server accepts the code as the user's electronic signature code.
    virtual bool CheckSignatureCode(const QString& Code) = 0;
    // Creates the note of CurrentNoteTitle (ProgressNoteId := its number, empty again when
    // the user cancels the note) and runs the cosigner check for notes.
    virtual void CreateNote(const QStringList& Lines) = 0;
};

// The run's note machinery behind INoteFiling.
class TProgressNotesFiling : public INoteFiling {
public:
    explicit TProgressNotesFiling(TProgressNotes& notes) : FNotes(notes) {}
    bool CheckSignatureCode(const QString& Code) override;
    void CreateNote(const QStringList& Lines) override;

private:
    TProgressNotes& FNotes;
};

class TNotesArea : public QObject {
    Q_OBJECT
public:
    enum class TNoteKind { None, Intake, Interim, Discharge };

    // The group is placed on exitPage, over its other controls; the note buttons sit
    // in pnlNoteButtons, for the window to put on the letter and note panel.
    TNotesArea(TProgramState& state, INoteSources& sources, INoteFiling& filing, QWidget* exitPage);

    // The kind of note open in the group (None while it is closed).
    TNoteKind Kind() const { return FKind; }
    // True once a note was submitted: the note buttons stay disabled for the run.
    bool NoteSubmitted() const { return FSubmitted; }
    // The editor holds text (the letter panels keep "Include in Note?" as it is then).
    bool EditorHasLines() const;
    // The editor's text, one entry per line.
    QStringList EditorLines() const;

    // The Exit tab was shown: an unedited intake or interim body is built again from the
    // current values; a new patient's intake note is opened when no note is open.
    void ExitTabShown();
    // The typed signature code, forgotten here as it is handed over: the note is signed
    // with it once, at completion or close.
    QString TakeSignatureCode();

    // Fill the editor, CurrentNoteTitle and GeneratedNoteText.
    void BuildIntakeNote();
    void BuildInterimNote();

    // Handlers.
    void btnIntakeNoteClick();
    void btnInterimNoteClick();
    void btnDCstartClick();
    void btnDCClick();
    void btnDCsignClick();
    void btnDCGCloseClick();
    void ckbPMoveClick();
    void ckbPViolClick();
    void ckbPtDCClick();
    void ckbOtherClick();
    void edtPDCChange(); // also the change handler of memDC
    void edtPMoveChange();
    void memDCnoteChange();
    void edtSigDCKeyPress(); // Enter

    // The note buttons, in their own small panel.
    QWidget* pnlNoteButtons = nullptr;
    QPushButton* btnIntakeNote = nullptr;
    QPushButton* btnInterimNote = nullptr;
    QPushButton* btnDCstart = nullptr;

    QGroupBox* gbxDC = nullptr;
    QPushButton* btnDCGClose = nullptr;
    QFrame* pnlDCTop = nullptr;
    QLabel* lblSelectOne = nullptr;
    QCheckBox* ckbPMove = nullptr;
    QLineEdit* edtPMove = nullptr;
    QCheckBox* ckbPViol = nullptr;
    QCheckBox* ckbPtDC = nullptr;
    QLineEdit* edtPDC = nullptr;
    QLabel* lblDCOn = nullptr;
    QDateEdit* dtpDC = nullptr;
    QLabel* lblDCFor = nullptr;
    QCheckBox* ckbOther = nullptr;
    QPlainTextEdit* memDC = nullptr;
    QWidget* pnlDCedt = nullptr;
    QLabel* lblNBox = nullptr;
    QPlainTextEdit* memDCnote = nullptr;
    QLabel* lblPNEdit = nullptr;
    QWidget* pnlDCsign = nullptr;
    QLabel* lblDCSign = nullptr;
    QLineEdit* edtSigDC = nullptr;
    QPushButton* btnDC = nullptr;
    QPushButton* btnDCsign = nullptr;

    QPointer<QWidget> ReturnFocus; // the button that opened the group
    QString DischargeReasonText;
    int DischargeNoteViewed = 0;

signals:
    // Opens or closes a panel of the Exit tab: the window shows or hides its letter and
    // note panel, and for the intake and interim buttons also the visit's controls.
    void toggleExitVisible(QWidget* sender);
    // A note was created on the server (ProgressNoteId holds it).
    void noteCreated();
    // A discharge note was created: "d/c from clinic" is to be checked.
    void dischargeSubmitted();
    // The focus belongs on "&Complete visit".
    void completeVisitFocusWanted();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void CreateControls();
    void OpenNote(TNoteKind kind, QPushButton* button);
    void Rebuild();
    void SetEditorLines(const QStringList& lines);
    TNoteInput NoteInput();
    notes::TDischargeReason CheckedReason() const;
    notes::TDischargeInput DischargeInput() const;
    // Checking one reason unchecks the others and empties their inputs.
    void ChooseOnly(QCheckBox* box);
    bool ViewDischargeNote();
    void SubmitNote();
    void ShowSignature(bool shown);
    void FocusEditor();
    void Place();

    TProgramState& S;
    INoteSources& FSources;
    INoteFiling& FFiling;
    QWidget* FExitPage;
    TNoteKind FKind = TNoteKind::None;
    bool FSubmitted = false;
    bool FChoosing = false;
};
