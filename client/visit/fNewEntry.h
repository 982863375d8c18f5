#pragma once
// The New Flow Sheet Entry page beside the dosing group: the entry summary, the
// patient notice and comments, OK and Cancel, Clear INR / Undo, the missed
// appointment flag, the historical-entry answer, and the hidden page that says
// the entry is complete. Nothing is filed here: the controls and the program-wide
// values hold the entry until the visit is completed or saved temporarily.
#include <QObject>

class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TOutsideLabArea;
class IShell;
struct TProgramState;

class TNewEntryArea : public QObject {
    Q_OBJECT
public:
    // What the entry page asks of the other areas.
    class IPeers {
    public:
        virtual ~IPeers() = default;
        // The encounter of the Exit tab: "do not file" and whether it can be filed at all
        // (a historical entry files none and cannot be saved temporarily).
        virtual void SetNoEncounter(bool checked) = 0;
        virtual void SetEncounterFiling(bool enabled) = 0;
        // The weekly milligram total of the dosing group.
        virtual QString WeeklyMilligrams() const = 0;
    };
    TNewEntryArea(IShell& shell, IPeers& peers);

    // A temporarily saved visit restored by the record load.
    void RestoreTempVisit(const QStringList& comments, const QString& patientNotice);
    // The notice and comment panel of a patient being added.
    void ShowCommentsPanel();
    QString PatientNotice() const;
    QStringList Comments() const;
    void SetComments(const QStringList& lines);
    // The static texts a screen reader should reach with the tab key.
    QList<QWidget*> StaticTexts() const;
    // The outside lab page, whose historical question this area answers.
    void SetOutsideLab(TOutsideLabArea* outsideLab);

    // Handlers.
    void btnNEntryClick();
    void btnCloseClick();
    void btnCanEntClick();
    void btnNoINRClick();
    void btnMissedApptClick();
    bool edtPtNoteKeyPress(QKeyEvent* e); // true: the key is discarded
    void btnYHxClick();
    void btnNHxClick();
    // A historical entry begun from an outside result that is then cancelled:
    // the entry is the visit's own again (caption, encounter group, Temp Save).
    void EndHistoricalEntry();

    // Shows the hidden page that tells the user the entry is complete.
    void ShowEntryComplete();
    // Shows the entry page from code.
    void ShowEntryPage();

    QFrame* pnlNComm = nullptr;
    QLabel* lblFSentry = nullptr;
    QLabel* lblNINRval = nullptr;
    QLabel* lblNidate = nullptr;
    QLabel* lblNdate = nullptr;
    QLabel* lblNTWDval = nullptr;
    QLineEdit* edtPtNote = nullptr;
    QPlainTextEdit* memNCom = nullptr;
    QPushButton* btnClose = nullptr;
    QPushButton* btnCanEnt = nullptr;
    QPushButton* btnNEntry = nullptr;
    QPushButton* btnNoINR = nullptr;
    QPushButton* btnMissedAppt = nullptr;
    QLabel* lblEntryComplete = nullptr;

private:
    // The encounter controls of the Exit tab that a historical entry switches off.
    void SetEncounterFiling(bool enabled);
    void SetNoEncounter(bool checked);
    void HideHistoryQuestion();

    IShell& FMain;
    IPeers& FPeers;
    TProgramState& S;
    TOutsideLabArea* FOutsideLab = nullptr;
};
