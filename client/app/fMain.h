#pragma once
// The main window: its creation is the whole start-up sequence, and it owns the
// header, the page controls, the menus and the program-wide state of the run.
#include "mInrSeries.h"
#include "uProgramState.h"
#include "uShell.h"

#include <QDate>
#include <QMainWindow>
#include <QPointer>
#include <memory>
#include <optional>

class QAction;
class QDateEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class THeader;
class TPageControl;

// The help file the application opens (no folder: the program's own folder is
// made current first). The user guide is one HTML page, installed beside the program
// and opened with the desktop's browser.
inline constexpr const char* DefaultHelpFile = "Vedarezi_vazu_zava.html";
QString ApplicationHelpFile();
void SetApplicationHelpFile(const QString& fileName);

class TfrmVoviradudiror : public QMainWindow, public IShell {
    Q_OBJECT
public:
    // Skip builds the window without running start-up (test harnesses, screenshots).
    enum class TStartup { Run, Skip };
    explicit TfrmVoviradudiror(TStartup startup = TStartup::Run, QWidget* splash = nullptr);
    ~TfrmVoviradudiror() override;

    TProgramState& State() override { return FState; }
    const TProgramState& State() const { return FState; }

    // The shell the areas see.
    THeader& Header() override { return *FHeader; }
    QWidget* Page(TPage page) const override;
    void ShowPage(TPage page) override;
    TPage CurrentInfoPage() const override;
    void ShowEnterInformation() override { mnuEnterInformationClick(); }
    QWidget* Window() override { return this; }
    int CreateProgress() const override { return FCreateProgress; }
    void SetCreateProgress(int progress) { FCreateProgress = progress; }
    // The edit control the Edit menu acts on (set when the menu opens).
    QWidget* EditControl() const { return FEditCtrl; }
    const QString& ReminderHeadingText() const { return ReminderHeading; }
    void TerminateWithoutClose() override;
    void CloseWindow() override { close(); }

    // The start-up sequence; runs at most once.
    void FormCreate();
    void EndStartupOnError(const QString& text);
    // True once start-up asked for the program to end: the window is never shown.
    bool ProgramEnded() const override { return FProgramEnded; }
    // Ends the program from a start-up step: no further step runs.
    void EndProgram() override;
    // The windows that live for the whole run (bridging comments, service connection),
    // created once start-up has succeeded.
    void CreateRunWindows();

    void FormActivate();
    // Returns from stay-on-top to the normal window style.
    void ReturnToNormalStyle() override;

    // The version check; shows its own dialog and returns false when this client may not run.
    virtual bool CheckClientVersion();
    // Applies the "PLOV PATIENT" answer; false (after its box, program ended) when no patient.
    bool ApplyPatientLine(const QString& line);

    // What the user entered that only completion, Temp Save, Save/Exit or "File
    // complication and EXIT" would file and that is not filed yet: one line per kind,
    // empty when closing loses nothing. Compared with what start-up showed.
    QStringList UnfiledWork() const;
    // Remembers what start-up showed (done once, at the first activation after start-up).
    void TakeFiledSnapshot();

    // The complication text of the Complications page (each ticked item followed by "^").
    QString complications() const;
    // Files the patient record ("PLOV1 ADDTOP"); always answers an empty text.
    QString AddTop();
    void EnableChildControls(QWidget* Control, bool Enable) override;
    void SetStaticTextTabStopTrue();
    void SetDosingTabOrders();
    void ToggleDemVisible() override;
    // Read by the idle timeout: start-up has not yet loaded the record.
    bool TimeoutCondition() const { return FCreateProgress < 70; }
    // The idle timeout: whether the run timed out, and what it does then (closes the
    // window the normal way; before the record is loaded it ends the program).
    bool GetTimedOut() const;
    void TimeOutAction();

    // The patient named by the last "D=" argument (arguments[0] is the program), else current.
    static QString PatientIdFromArguments(const QStringList& arguments, const QString& current);
    // Nine digits show as 123-45-6789.
    static QString DashedIdentifier(const QString& digits);
    // The server's mm/dd/yy date, the century chosen within 50 years of today.
    static QDate DateFromVisitDate(const QString& text);

    // Handlers.
    void mnuEditClick();
    void mnuUndoClick();
    void mnuCutClick();
    void mnuCopyClick();
    void mnuPasteClick();
    void mnuDemographicsClick();
    void mnuPtPreferencesClick();
    void mnuFlowSheetClick();
    void mnuEnterInformationClick();
    void mnuExitTabClick();
    void mnuUtilitiesClick();
    void mnuTessalineHelpClick();
    void pcMainChange();
    void pcInfoChange(QWidget* page);
    void btnNEntryClick();

    // The chart's points (the chart and the close steps share them).
    QVector<tSeriesValues> SeriesValues;

    // Areas (created by CreateAreas, owned by the window).
    class TClinicSettings* ClinicSettings = nullptr; // clinic, indication and goal boxes (header)
    class TPrefsArea* Prefs = nullptr;               // Pt Preferences tab
    class TDemGoals* DemGoals = nullptr;             // goal statistics and reminder (Demographics)
    class TFlowsheetArea* FlowsheetArea = nullptr;   // history grid (Flowsheet)
    class TRecordArea* RecordArea = nullptr;         // record load, chart and contact data (Demographics)
    class TDosingArea* Dosing = nullptr;             // weekly dosing and pill strength (New Flow Sheet Entry)
    class TUtilitiesArea* Utilities = nullptr;       // clinic utilities (Utilities)
    class TNewEntryArea* NewEntry = nullptr;     // entry summary, notice and comments (New Flow Sheet Entry)
    class TOutsideLabArea* OutsideLab = nullptr; // outside lab result (Enter Outside Lab Data)
    class TComplicationsArea* ComplicationsArea = nullptr; // bleeding and thrombotic events (Complications)
    class TProgressNotes* ProgressNotes =
        nullptr;                               // note machinery and co-signer dialog (created at run start)
    class TEncounterArea* Encounter = nullptr; // visit type and encounter filing (Exit)
    class TNextDrawArea* NextDraw = nullptr;   // next draw date and time (Exit)
    class TCompletionPanel* Completion = nullptr;           // lab orders, Temp Save and Complete visit (Exit)
    class TNotesArea* Notes = nullptr;                      // intake, interim and discharge notes (Exit)
    class TCompletedVisitLetter* CompletedLetter = nullptr; // completed visit letter (Exit)
    class TMissedApptLetter* MissedLetter = nullptr;        // missed appointment letter (Exit)

    // Menus.
    QMenu* mnuFile = nullptr;
    QAction* mnuExit = nullptr;
    QMenu* mnuEdit = nullptr;
    QAction* mnuUndo = nullptr;
    QAction* mnuCut = nullptr;
    QAction* mnuCopy = nullptr;
    QAction* mnuPaste = nullptr;
    QMenu* mnuView = nullptr;
    QAction* mnuDemographics = nullptr;
    QAction* mnuPtPreferences = nullptr;
    QAction* mnuFlowSheet = nullptr;
    QMenu* mnuEnterInformation = nullptr;
    QAction* mnuEnterOutsideLab = nullptr;
    QAction* mnuNewFlowSheetEntry = nullptr;
    QAction* mnuComplications = nullptr;
    QAction* mnuExitTab = nullptr;
    QAction* mnuUtilities = nullptr;
    QMenu* mnuHelp = nullptr;
    QAction* mnuTessalineHelp = nullptr;
    QAction* mnuHelpBroker = nullptr;
    QAction* mnuAbout = nullptr;

signals:
    // A page became current or stopped being current (whoever changed it).
    void pageShown(TPage page);
    void pageLeft(TPage page);
    // The New Flow Sheet Entry summary was refreshed.
    void entryRefreshed();
    // Help > Contents (and F1), Help > About, Help > Last Broker Call.
    void helpRequested(int context);
    void aboutRequested();
    void brokerCallsRequested();

public:
    void setVisible(bool visible) override;

protected:
    // The heading of the reminder dialog, set once the patient is known.
    QString ReminderHeading;

    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

    // Start-up steps in their order. Those of areas not yet built do nothing.
    void ResetStartState();           // 1
    void StartIdleTimer();            // 2
    void PrepareCallLog();            // 3
    virtual void OpenServerSession(); // 4
    void RaiseCountWidth();           // 5
    void CheckVersionStep();          // 6
    void ReadPatientArgument();       // 7
    void StayOnTop();                 // 8
    void SetInitialState();           // 9
    void ReadSelectedPatient();       // 10, 11
    void ApplyIdleTimeout();          // 12
    void CheckPatient();              // 13
    void SetProgrammerMenu();         // 14
    void ReadProvider();              // 15
    void LoadClinicList();            // 16
    void LoadClinicParameters();      // 17
    void LoadRecordFirstHalf();       // 18
    void LoadRecordSecondHalf();      // 19
    void LoadLettersAndGoals();       // 20
    void LoadPercentInGoal();         // 20, its last part
    void RefreshNewEntry();           // 21
    void ShowRateAndGoalColour();     // 22
    void CheckMissedApptLetter();     // 23
    void PrepareScreenReader();       // 24
    void BringToFront();              // 25

    // Step 2 of closing: the pending progress note is filed or deleted.
    void FormClose();
    // How the idle timeout ends the run: leaving every event loop (modal ones too),
    // and, when closing itself fails, ending the process at once.
    virtual void QuitApplication(int code);
    virtual void HaltProcess();

private:
    class TWiring;
    void CreatePages();
    void CreateInterimControls();
    void CreateAreas();
    void WireAreas();
    void CreateMenus();
    TPage PageOf(QWidget* page) const;
    void ShowNewPatientLayout();
    void RestoreTempVisit();

    // What closing by the user's File > Exit or the window's close button asks first.
    bool ConfirmUnfiledClose();
    struct TEnteredValues {
        QStringList Visit, Preferences, Reminder, Bridging;
    };
    TEnteredValues EnteredValues() const;

    TProgramState FState;
    THeader* FHeader = nullptr;
    std::optional<TEnteredValues> FShownAtStart;
    bool FUserClosing = false;
    std::unique_ptr<TWiring> FWiring;
    std::unique_ptr<class TProgressNotesFiling> FNoteFiling;
    QPointer<QWidget> ReturnFocus;
    QPointer<QWidget> FEditCtrl;
    int FCreateProgress = 0;
    // Instruction lines the patient letters carry.
    QStringList LetterInstructions;

    // Pages. Each page is an empty container with a layout for its area.
    TPageControl* pcMain = nullptr;
    QWidget* tsDem = nullptr;
    QWidget* tsUp = nullptr;
    QWidget* tsFlow = nullptr;
    QWidget* tsInfo = nullptr;
    TPageControl* pcInfo = nullptr;
    QWidget* tsOLD = nullptr;
    QWidget* tsNewFSEntry = nullptr;
    QWidget* tsComplications = nullptr;
    QWidget* tsHidden = nullptr;
    QWidget* tsExit = nullptr;
    QWidget* tsSTAT = nullptr;
    class TReportEngine* FReportEngine = nullptr;
    QWidget* pnlLettNote = nullptr;
    QPushButton* btnCV = nullptr;
    QPushButton* btnMA = nullptr;
    QPointer<QWidget> FSplash;
    bool FCreated = false;
    bool FProgramEnded = false;
    bool FFormClosed = false;
    bool FInTimeOutAction = false;
};
