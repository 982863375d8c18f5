/*
 * Assembles the main window and runs it from start-up to closing. The constructor builds the
 * pages, one object per area and the connections between them; FormCreate then works through a
 * fixed table of steps that open the server session, identify the patient, and read and lock the
 * record. The areas share FState and reach one another through TWiring or the signals joined in
 * WireAreas. A failing step calls EndProgram, after which later steps are skipped and the window
 * stays hidden. Closing runs through closeEvent or TimeOutAction, and FFormClosed keeps the two
 * from both running FormClose.
 */
#include "fMain.h"

#include "fBridgeComment.h"
#include "fClinicSettings.h"
#include "fCompletedVisitLetter.h"
#include "fCompletion.h"
#include "fComplications.h"
#include "fCosign.h"
#include "fDemGoals.h"
#include "fDosing.h"
#include "fEncounter.h"
#include "fFlowsheet.h"
#include "fHeader.h"
#include "fInrChart.h"
#include "fLetterHost.h"
#include "fMissedApptLetter.h"
#include "fNewEntry.h"
#include "fNextDraw.h"
#include "fNotes.h"
#include "fOutsideLab.h"
#include "fPageControl.h"
#include "fPrefs.h"
#include "fQEVLex.h"
#include "fQWControls.h"
#include "fRecordLoad.h"
#include "fReportEngine.h"
#include "fUtilities.h"
#include "mRecordDates.h"
#include "uBroker.h"
#include "uCallLayer.h"
#include "uCallList.h"
#include "uClock.h"
#include "uExceptions.h"
#include "uFormats.h"
#include "uInit.h"
#include "uMessageBox.h"
#include "uPieces.h"
#include "uRoutines.h"
#include "uVersion.h"
#include "uVersionCheck.h"
#include "uWireFormats.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDateEdit>
#include <QDir>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdlib>
#include <limits>

// The name is kept as a dynamic property of the application object. An unset property gives
// DefaultHelpFile, while one set to an empty string stays empty; that is how a help file given up
// by the user differs from one that was not set yet.
QString ApplicationHelpFile() {
    const QVariant v = qApp ? qApp->property("TessalineHelpFile") : QVariant();
    return v.isValid() ? v.toString() : QString::fromLatin1(DefaultHelpFile);
}

void SetApplicationHelpFile(const QString& fileName) {
    if (qApp)
        qApp->setProperty("TessalineHelpFile", fileName);
}

namespace {
// Changes the Tab bit alone and keeps the rest of the focus policy, so a control that takes focus
// by a click still does so when its Tab stop is removed.
void SetTabStop(QWidget* w, bool on) {
    const int policy = w->focusPolicy();
    w->setFocusPolicy(Qt::FocusPolicy(on ? (policy | Qt::TabFocus) : (policy & ~Qt::TabFocus)));
}

} // namespace

TfrmVoviradudiror::TfrmVoviradudiror(TStartup startup, QWidget* splash) : FSplash(splash) {
    setObjectName(QStringLiteral("frmVoviradudiror"));
    setWindowTitle(QStringLiteral("Tessaline"));
    // As large as a small screen allows, leaving room for the frame and a task bar.
    const QRect avail = screen() ? screen()->availableGeometry() : QRect(0, 0, 1366, 768);
    // An available area of 1024 x 768 gives 984 x 700: the width is cut to 1024 - 40, while the
    // height keeps its upper limit because 708 is more than 700.
    resize(qMin(1280, avail.width() - 40), qMin(700, avail.height() - 60));

    // The window never grows past the screen: when a page needs more room than the
    // window has (an open letter panel on a small screen), the window's content scrolls.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("sbxMain"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* central = new QWidget;
    central->setObjectName(QStringLiteral("pnlMain"));
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 4);
    scroll->setWidget(central);
    setCentralWidget(scroll);

    // The order matters: areas place their controls on pages made by CreatePages, CreateAreas adds
    // the note buttons to the panel made by CreateInterimControls, WireAreas connects the finished
    // areas, and CreateMenus stores page pointers in its handlers.
    FHeader = new THeader(this);
    CreatePages();
    CreateInterimControls();
    CreateAreas();
    WireAreas();
    CreateMenus();

    layout->addWidget(FHeader);
    layout->addWidget(pcMain, 1);

    // With any other startup value the window is built but no step runs, so no server session is
    // opened from here.
    if (startup == TStartup::Run)
        FormCreate();
}

TfrmVoviradudiror::~TfrmVoviradudiror() = default;

void TfrmVoviradudiror::CreatePages() {
    pcMain = new TPageControl(this);
    pcMain->setObjectName(QStringLiteral("pcMain"));
    tsDem = pcMain->AddPage(QStringLiteral("tsDem"), QStringLiteral("Demographics"));
    tsUp = pcMain->AddPage(QStringLiteral("tsUp"), QStringLiteral("Pt Preferences"));
    tsFlow = pcMain->AddPage(QStringLiteral("tsFlow"), QStringLiteral("Flowsheet"));
    tsInfo = pcMain->AddPage(QStringLiteral("tsInfo"), QStringLiteral("Enter Information"));
    tsExit = pcMain->AddPage(QStringLiteral("tsExit"), QStringLiteral("Exit"));
    tsSTAT = pcMain->AddPage(QStringLiteral("tsSTAT"), QStringLiteral("Utilities"));

    pcInfo = new TPageControl(tsInfo);
    pcInfo->setObjectName(QStringLiteral("pcInfo"));
    tsOLD = pcInfo->AddPage(QStringLiteral("tsOLD"), QStringLiteral("Enter Outside Lab Data"));
    tsNewFSEntry = pcInfo->AddPage(QStringLiteral("tsNewFSEntry"), QStringLiteral("New Flow Sheet Entry"));
    tsComplications = pcInfo->AddPage(QStringLiteral("tsComplications"), QStringLiteral("Complications"));
    tsHidden = pcInfo->AddPage(QStringLiteral("tsHidden"), QStringLiteral("hidden"));
    // The page stays in pcInfo and can still be found by Page and PageOf; only its tab is taken
    // away.
    pcInfo->SetTabVisible(tsHidden, false);
    tsInfo->layout()->setContentsMargins(0, 0, 0, 0);
    tsInfo->layout()->addWidget(pcInfo);

    // Page widgets are turned into TPage values here, so the listeners in WireAreas can compare
    // pages without knowing the widgets.
    connect(pcMain, &TPageControl::PageShown, this, [this](QWidget* page) { emit pageShown(PageOf(page)); });
    connect(pcMain, &TPageControl::PageLeft, this, [this](QWidget* page) { emit pageLeft(PageOf(page)); });
    connect(pcMain, &TPageControl::UserPageChanged, this, [this](QWidget*) { pcMainChange(); });
    connect(pcInfo, &TPageControl::UserPageChanged, this, &TfrmVoviradudiror::pcInfoChange);
    // Lets eventFilter see mouse presses on the Demographics page, which end the stay-on-top
    // style.
    tsDem->installEventFilter(this);
}

// What the areas ask of one another, answered by the area that owns it. Each area
// declares its needs; this is the one place that knows who answers them.
class TfrmVoviradudiror::TWiring : public TFlowsheetArea::IPeers,
                                   public TNextDrawArea::IPeers,
                                   public TClinicSettings::IPeers,
                                   public TNewEntryArea::IPeers,
                                   public TOutsideLabArea::IPeers,
                                   public TPrefsArea::IPeers,
                                   public ICompletionSources,
                                   public INoteSources,
                                   public ISignatureSource,
                                   public TLetterHost {
public:
    // Keeps the window and not the areas: each method looks up its area when it is called. The
    // areas can therefore take this object in their constructors, but a call made from there would
    // find a null pointer for an area that CreateAreas has not reached yet.
    explicit TWiring(TfrmVoviradudiror& w) : W(w) {}

    // Flowsheet.
    bool DosingOpen() const override { return W.Dosing->DosingOpen(); }

    // Next draw.
    std::array<bool, 5> NoDrawBoxes() const override { return W.Prefs->NoDrawBoxes(); }
    QString NoDrawDaysText() const override { return W.RecordArea->NoDrawDaysText(); }
    bool Discharging() const override { return W.Prefs->Discharging(); }

    // Clinic settings.
    void ApplyEncounterFiling(bool filing) override { W.Encounter->ApplyEncounterFiling(filing); }
    bool EncounterFilingEnabled() const override { return W.Encounter->FilingEnabled(); }
    void SetEncounterDiagnosisCaption(const QString& caption) override {
        W.Encounter->SetDiagnosisCaption(caption);
    }
    // Only takes away: a missing order item disables its box, and an item that exists leaves the
    // box as it is. The INR box is unticked as well, because SetLabOrdersForDischarge ticks it by
    // default; the CBC box starts unticked there.
    void ApplyOrderItems(bool inrItem, bool cbcItem) override {
        if (!inrItem) {
            W.Completion->ckbINROrder->setChecked(false);
            W.Completion->ckbINROrder->setEnabled(false);
        }
        if (!cbcItem)
            W.Completion->ckbCBC->setEnabled(false);
    }
    void ApplyApptTime(bool enabled) override { W.NextDraw->ApplyApptTime(enabled); }
    QString LookupOtherDiagnosis(int application, double date, bool icd10) override {
        // Stays empty unless the lookup fills it, so an empty result means that no code was
        // chosen.
        QString code;
        LexiconLookup(code, application, false, icd10, QString(), date, &W);
        return code;
    }

    // New entry.
    void SetNoEncounter(bool checked) override {
        // With encounter filing off in the clinic's parameters the box ends up checked whatever is
        // asked for: checked = false gives false || !false, which is true.
        W.Encounter->SetNoEncounter(checked || !W.FState.ClinicParameters.EncounterFiling());
    }
    void SetEncounterFiling(bool enabled) override {
        // Temp Save follows the caller's flag alone; the encounter group below also needs the
        // clinic's parameter.
        W.Completion->btnTempSave->setEnabled(enabled);
        // Ending a historical entry never turns on what the clinic's parameters turned off.
        W.Encounter->SetGroupEnabled(enabled && W.FState.ClinicParameters.EncounterFiling());
    }
    QString WeeklyMilligrams() const override { return W.Dosing->WeeklyMilligrams(); }

    // Outside lab.
    void UncheckLocalInrOrder() override { W.Completion->ckbINROrder->setChecked(false); }
    int CompareInrDays(const QDate& local, const QDate& outside) override {
        return W.RecordArea->CompareInrDays(local, outside);
    }
    QDate LastHctDay() const override { return W.RecordArea->LastHctDay(); }
    void SetLastHct(const QString& value, const QDate& date) override {
        W.RecordArea->SetLastHct(value, date);
    }
    void ColourLastInr() override { W.DemGoals->ColourLastInr(); }

    // Preferences.
    void ShowAmMeds(bool shown) override { W.Dosing->ShowAmMeds(shown); }
    // A discharge unticks and disables both lab orders. Taking it back does not bring back what
    // was ticked before but starts from the clinic's items: the INR order is ticked if the clinic
    // has an item for it, and the CBC order is offered unticked.
    void SetLabOrdersForDischarge(bool discharged) override {
        QCheckBox* inr = W.Completion->ckbINROrder;
        QCheckBox* cbc = W.Completion->ckbCBC;
        if (discharged) {
            for (QCheckBox* c : {inr, cbc}) {
                c->setChecked(false);
                c->setEnabled(false);
            }
            return;
        }
        const TClinicParameters& p = W.FState.ClinicParameters;
        inr->setEnabled(!p.InrOrderItem.isEmpty());
        inr->setChecked(!p.InrOrderItem.isEmpty());
        cbc->setEnabled(!p.CbcOrderItem.isEmpty());
        cbc->setChecked(false);
    }
    void SetReturnShown(bool shown) override { W.NextDraw->SetReturnShown(shown); }
    void SetNextDrawDate(const QDate& date) override { W.NextDraw->SetNextDate(date); }
    void SetNoDrawShown(bool shown) override { W.NextDraw->SetNoDrawShown(shown); }
    void SetNoDrawDaysText(const QString& text) override { W.RecordArea->SetNoDrawDaysText(text); }
    void ComposeNextDrawText() override { W.NextDraw->ComposeNextDrawText(); }
    bool NextDayCallback() const override { return W.NextDraw->NextDayCallback(); }
    QString DiagnosisCode() const override { return W.ClinicSettings->DiagnosisCode(); }
    QDate ReminderDate() const override { return W.DemGoals->ReminderDate(); }
    QStringList ReminderLines() const override { return W.DemGoals->ReminderLines(); }

    // Completion.
    QDate NextDrawDate() const override { return W.NextDraw->NextDate(); }
    // Both conditions are needed: a time that is merely on display, without the user having chosen
    // it, does not count as a draw time.
    bool DrawTimeShown() const override { return W.NextDraw->TimeShown() && W.NextDraw->TimeChosen(); }
    QTime DrawTime() const override { return W.NextDraw->Time(); }
    bool ComplexPatient() const override { return W.Prefs->ComplexPatient(); }
    TEntryInr EntryInr() const override { return {W.FHeader->InrValue(), W.FHeader->InrDay()}; }
    void SetEntryInr(const TEntryInr& inr) override {
        W.FHeader->SetInrValue(inr.Value);
        W.FHeader->SetInrDate(inr.Date);
    }
    void SetInrDateTabStop(bool stop) override { W.FHeader->SetInrDateTabStop(stop); }
    QString PatientNotice() const override { return W.NewEntry->PatientNotice(); }
    QStringList Comments() const override { return W.NewEntry->Comments(); }
    void SetComments(const QStringList& lines) override { W.NewEntry->SetComments(lines); }
    TDoseTexts Doses() const override {
        TDoseTexts d;
        for (int day = 0; day < 7; ++day)
            d.DailyMg[size_t(day)] = W.Dosing->DailyMilligramsText(day);
        d.TotalMg = W.Dosing->WeeklyMilligrams();
        d.RecordTotal = W.Dosing->RecordWeeklyTotal();
        return d;
    }
    void SetWeeklyTotalText(const QString& text) override { W.Dosing->SetWeeklyMilligramsText(text); }
    // Accepted comes from the shared state and the rest straight from the controls, so the fields
    // can hold text although the lab data was not accepted.
    TOutsideLabValues OutsideLab() const override {
        TOutsideLabValues v;
        v.Accepted = W.FState.OutsideLabAccepted;
        v.Inr = W.OutsideLab->InrText();
        v.Drawn = W.OutsideLab->DrawnDate();
        v.Location = W.OutsideLab->Location();
        v.Phone = W.OutsideLab->Phone();
        v.Fax = W.OutsideLab->Fax();
        v.Hct = W.OutsideLab->HctText();
        return v;
    }
    QString ComplicationText() const override { return W.ComplicationsArea->complications(); }
    QDate ComplicationDate() const override { return W.ComplicationsArea->ComplicationDate(); }
    QString ClinicText() const override { return W.FHeader->ClinicText(); }
    void ShowClinicBox() override {
        W.ShowPage(TPage::Demographics);
        W.FHeader->ClinicBox()->setFocus();
    }
    QString IndicationText() const override { return W.FHeader->IndicationText(); }
    void FocusIndication() override { W.FHeader->IndicationBox()->setFocus(); }
    // A range typed into the goal box is in the workstation's form; it is filed in the server's.
    QString GoalText() const override { return wire::FromTyped(W.FHeader->GoalText()); }
    bool Icd10Active() const override { return W.ClinicSettings->ICD10Active(); }
    TVisitTypeChoice VisitTypeChoice() const override {
        const TEncounterArea& e = *W.Encounter;
        TVisitTypeChoice c;
        c.PhoneS = e.PhoneSimple();
        c.PhoneC = e.PhoneComplex();
        c.OVisit = e.InitialOffice();
        c.Soffice = e.SubsequentOffice();
        c.Oclass = e.OrientationClass();
        c.Letter = e.LetterSent();
        c.None = e.NoEncounter();
        return c;
    }
    bool FileEncounter() override { return W.Encounter->FileEncounter(); }
    void FilePatientRecord() override { W.Prefs->AddTop(); }

    // Notes.
    TNoteScreenValues NoteScreenValues() override {
        TNoteScreenValues v;
        v.Indication = W.FHeader->IndicationText();
        v.DiagnosisCode = W.ClinicSettings->DiagnosisCode();
        v.IncludeRisks = W.Prefs->IncludeRisksInNote();
        v.Risks = W.Prefs->RiskLines();
        // The goal goes into the note as it stands in the box, whereas GoalText above converts the
        // same text with wire::FromTyped for filing.
        v.InrGoal = W.FHeader->GoalText();
        v.CurrentInr = W.FHeader->InrValue();
        v.Hct = W.RecordArea->LastHct();
        v.HctDate = W.RecordArea->LastHctDate();
        // The two letter panels have a box each, and a tick in either one is enough.
        v.IncludeLetter =
            W.CompletedLetter->ckbCAInclInst->isChecked() || W.MissedLetter->ckbMAInclInst->isChecked();
        v.RecordTotalWeeklyDose = W.Dosing->RecordWeeklyTotal();
        v.PillStrength = W.Dosing->PillStrengthText();
        for (int d = 0; d < 7; ++d) {
            v.Tablets[size_t(d)] = W.Dosing->DailyTabletsText(d);
            v.Mg[size_t(d)] = W.Dosing->DailyMilligramsText(d);
        }
        v.TotalTablets = W.Dosing->WeeklyTablets();
        v.TotalMg = W.Dosing->WeeklyMilligrams();
        v.Complications = W.ComplicationsArea->complications();
        v.StartDate = W.Prefs->StartDateText();
        return v;
    }
    QString DeriveVisitType() override {
        // Deriving the type is what writes FState.VisitTypeCode, so it has to run before the code
        // is read; otherwise the note would get the type of an earlier state of the screen.
        W.Completion->Completion->DeriveVisitType();
        return W.FState.VisitTypeCode;
    }
    bool NoEncounterData() override { return W.Encounter->NoEncounter(); }
    // FocusIndication is the completion's, above.

    // The signature code typed in the note group, handed over once when the note is signed.
    QString SignatureCode() const override { return W.Notes->TakeSignatureCode(); }

    // Letters.
    TLetterInputs LetterInputs() const override {
        TLetterInputs in;
        const TProgramState& s = W.FState;
        in.LetterName = s.LetterName;
        in.Address = W.RecordArea->AddressLines();
        // Turned into the workstation's form for the letter, unlike EntryInr, which hands on the
        // header's value unchanged.
        in.InrValue = wire::ToShown(W.FHeader->InrValue());
        in.InrDateText = W.FHeader->InrDate();
        for (int d = 0; d < 7; ++d) {
            in.Tablets[size_t(d)] = W.Dosing->DailyTabletsText(d);
            in.Milligrams[size_t(d)] = W.Dosing->DailyMilligramsText(d);
        }
        in.PillStrength = W.Dosing->PillStrengthText();
        in.NextAppDate = W.NextDraw->NextDate();
        in.ApptTime = W.NextDraw->Time();
        in.ApptTimeShown = W.NextDraw->TimeShown();
        // Zero means no draw is on file. The stored date is then left unset, so the letter does
        // not get the day that serial number 0 would give.
        if (s.NextDrawDate != 0)
            in.StoredNextDrawDate = DateTimeFromSerial(s.NextDrawDate).date();
        in.UserName = s.UserName;
        in.Clinic = s.ClinicParameters;
        return in;
    }
    bool NoteEditorEmpty() const override { return !W.Notes->EditorHasLines(); }
    void ToggleExitVisible(QObject* Sender) override { W.Completion->ToggleExitVisible(Sender); }
    void FocusNextAppDate() override { W.NextDraw->FocusNextDate(); }

private:
    TfrmVoviradudiror& W;
};

// One object per area of the screen; each builds its controls on its page. Areas
// reach one another only through the wiring, so the order here is only the order
// in which they lay out their pages.
void TfrmVoviradudiror::CreateAreas() {
    // Made first, because most areas below take a reference to it, and owned by the window, so
    // that it lasts while they use it.
    FWiring = std::make_unique<TWiring>(*this);
    TWiring& peers = *FWiring;
    FlowsheetArea = new TFlowsheetArea(*this, peers);
    // Dereferences FlowsheetArea, so that area must exist by now. The same holds for NewEntry,
    // which OutsideLab takes below; these pairs can't change places.
    RecordArea = new TRecordArea(*this, *FlowsheetArea, SeriesValues);
    Dosing = new TDosingArea(*this);
    DemGoals = new TDemGoals(*this);
    ClinicSettings = new TClinicSettings(*this, peers);
    NextDraw = new TNextDrawArea(*this, peers);
    Prefs = new TPrefsArea(*this, peers);
    Utilities = new TUtilitiesArea(*this);
    NewEntry = new TNewEntryArea(*this, peers);
    OutsideLab = new TOutsideLabArea(*this, peers, *NewEntry);
    ComplicationsArea = new TComplicationsArea(*this);
    Encounter = new TEncounterArea(*this);
    // The note machinery and its co-signer dialog; the consult panel sits on the Exit tab.
    ProgressNotes = new TProgressNotes(FState, tsExit, this);
    // Needs ProgressNotes, as does the note filing after it, which in turn is handed to the notes
    // area. Moving any of them up would dereference a null pointer.
    Completion = new TCompletionPanel(FState, peers, *ProgressNotes, tsExit);
    // The casts of this layout rely on AddPage giving the page a QVBoxLayout; with another layout
    // type insertWidget would be called on the wrong class.
    static_cast<QVBoxLayout*>(tsExit->layout())->insertWidget(1, Completion);
    FNoteFiling = std::make_unique<TProgressNotesFiling>(*ProgressNotes);
    Notes = new TNotesArea(FState, peers, *FNoteFiling, tsExit);
    ProgressNotes->SetSignatureSource(&peers);
    FReportEngine = new TReportEngine(this);
    CompletedLetter = new TCompletedVisitLetter(peers, *FReportEngine, tsExit);
    MissedLetter = new TMissedApptLetter(peers, *FReportEngine, tsExit);
    // Both panels are inserted at position 0, so the one inserted last, the missed-appointment
    // letter, ends up above the completed-visit letter.
    for (QWidget* panel : {static_cast<QWidget*>(CompletedLetter), static_cast<QWidget*>(MissedLetter)})
        static_cast<QVBoxLayout*>(tsExit->layout())->insertWidget(0, panel);
    pnlLettNote->layout()->addWidget(Notes->pnlNoteButtons);
}

// What one part tells the others when something happens.
void TfrmVoviradudiror::WireAreas() {
    // Tells an area that its page has come into view, so that it can bring itself up to date. The
    // New Entry page gets fresh dose advice from the INR and goal in the header at that moment.
    connect(this, &TfrmVoviradudiror::pageShown, this, [this](TPage page) {
        if (page == TPage::Flowsheet)
            FlowsheetArea->tsFlowShow();
        else if (page == TPage::Utilities)
            Utilities->tsSTATShow();
        else if (page == TPage::NewEntry)
            Dosing->UpdateDoseAdvice(FHeader->InrValue(), FHeader->GoalText(), FState.NewPatient == 1);
    });
    connect(this, &TfrmVoviradudiror::entryRefreshed, this, [this] {
        // The same advice again for a refresh that does not change the page, since btnNEntryClick
        // can alter the values it is worked out from.
        Dosing->UpdateDoseAdvice(FHeader->InrValue(), FHeader->GoalText(), FState.NewPatient == 1);
    });
    // Leaving the Preferences page does what its update button does, so changes made there are
    // taken over without the user pressing it.
    connect(this, &TfrmVoviradudiror::pageLeft, this, [this](TPage page) {
        if (page == TPage::Flowsheet)
            FlowsheetArea->tsFlowExit();
        else if (page == TPage::Preferences)
            Prefs->btnCUpdateClick();
    });
    connect(ClinicSettings, &TClinicSettings::goalChanged, this, [this](const QString& goal) {
        RecordArea->SetGoal(goal);
        DemGoals->lblPCgoal->setEnabled(false);
    });
    connect(ClinicSettings, &TClinicSettings::goalChosen, DemGoals, &TDemGoals::ColourLastInr);
    connect(ClinicSettings, &TClinicSettings::pillStrengthChanged, Dosing, &TDosingArea::ApplyStrength);
    connect(ClinicSettings, &TClinicSettings::diagnosisCodeChanged, Encounter,
            &TEncounterArea::SetDiagnosisCode);
    connect(this, &TfrmVoviradudiror::pageShown, this, [this](TPage page) {
        if (page == TPage::Exit)
            Completion->Completion->tsExitShow();
    });
    // Two different endings: this one goes through TerminateWithoutClose and skips FormClose,
    // while CloseRequested below closes the window in the normal way, with FormClose unlocking the
    // record and filing the note.
    connect(Completion->Completion, &TVisitCompletion::ProgramEndRequested, this,
            &TfrmVoviradudiror::TerminateWithoutClose);
    connect(ProgressNotes, &TProgressNotes::CloseRequested, this, &QWidget::close);
    Completion->SetExitGroups(pnlLettNote, NextDraw->gbxReturnForINR, Encounter->gbxQEV);
    connect(Completion->Completion, &TVisitCompletion::NoteTextWanted, Notes,
            [this] { Notes->ExitTabShown(); });
    connect(Notes, &TNotesArea::toggleExitVisible, Completion, &TCompletionPanel::ToggleExitVisible);
    connect(Notes, &TNotesArea::dischargeSubmitted, Prefs, &TPrefsArea::SetDischarging);
    CompletedLetter->SetOpener(btnCV);
    CompletedLetter->SetOtherPanel(MissedLetter);
    MissedLetter->SetOpener(btnMA);
    MissedLetter->SetOtherPanel(CompletedLetter);
    connect(btnCV, &QPushButton::clicked, CompletedLetter, &TCompletedVisitLetter::btnCVClick);
    connect(btnMA, &QPushButton::clicked, MissedLetter, &TMissedApptLetter::btnMAClick);
    connect(CompletedLetter, &TCompletedVisitLetter::letterTextListReplaced, this,
            [this](const QStringList& lines) { FState.LetterTextList = lines; });
    connect(MissedLetter, &TMissedApptLetter::letterTextListReplaced, this,
            [this](const QStringList& lines) { FState.LetterTextList = lines; });
    // EnteredValues includes this code, so marking a missed appointment counts as unfiled work
    // when the user closes the window.
    connect(MissedLetter, &TMissedApptLetter::missedAppointmentMarked, this,
            [this] { FState.DrawTimingCode = 3; });
    connect(Notes, &TNotesArea::completeVisitFocusWanted, Completion,
            [this] { Completion->btnComp->setFocus(Qt::OtherFocusReason); });
}

// The Exit tab's missed-appointment letter button, which start-up disables when no
// draw is on file.
void TfrmVoviradudiror::CreateInterimControls() {
    // Exit page.
    // The letter and note panel: the letter buttons, then the note buttons.
    pnlLettNote = new QWidget(tsExit);
    pnlLettNote->setObjectName(QStringLiteral("pnlLettNote"));
    auto* lettNote = new QHBoxLayout(pnlLettNote);
    lettNote->setContentsMargins(0, 0, 0, 0);
    btnCV = new QPushButton(QStringLiteral("Completed &Visit"), pnlLettNote);
    btnCV->setObjectName(QStringLiteral("btnCV"));
    btnMA = new QPushButton(QStringLiteral("Missed &Appointment "), pnlLettNote);
    btnMA->setObjectName(QStringLiteral("btnMA"));
    lettNote->addWidget(btnCV);
    lettNote->addWidget(btnMA);
    auto* exitLayout = static_cast<QVBoxLayout*>(tsExit->layout());
    exitLayout->addWidget(pnlLettNote, 0, Qt::AlignLeft);
    // Takes up the spare height at the bottom, so the groups of the Exit page stay together at the
    // top.
    exitLayout->addStretch(1);
}

void TfrmVoviradudiror::CreateMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("mnuMain"));
    // Exactly one parent is given: the bar for a top-level menu, or a menu for a sub-menu. With
    // neither, the null parentMenu would be dereferenced. The menu's action gets a name of its
    // own, "mnuFileItem" for "mnuFile".
    auto menu = [this](QMenu* parentMenu, QMenuBar* parentBar, const char* name, const QString& caption) {
        auto* m = new QMenu(caption, this);
        m->setObjectName(QLatin1String(name));
        m->menuAction()->setObjectName(QLatin1String(name) + QStringLiteral("Item"));
        if (parentBar)
            parentBar->addMenu(m);
        else
            parentMenu->addMenu(m);
        return m;
    };
    // The handler's type is left open so that both member functions and lambdas fit. The window is
    // the context of the connection, which therefore ends with the window.
    auto item = [this](QMenu* parent, const char* name, const QString& caption, auto handler) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QLatin1String(name));
        parent->addAction(a);
        connect(a, &QAction::triggered, this, handler);
        return a;
    };

    mnuFile = menu(nullptr, bar, "mnuFile", QStringLiteral("&File"));
    mnuExit = item(mnuFile, "mnuExit", QStringLiteral("E&xit"), [this] {
        // close() from code does not count as spontaneous, so without this flag closeEvent would
        // skip the question about unfiled work. It is cleared again because the user may answer No
        // and carry on.
        FUserClosing = true;
        close();
        FUserClosing = false;
    });

    mnuEdit = menu(nullptr, bar, "mnuEdit", QStringLiteral("&Edit"));
    mnuUndo = item(mnuEdit, "mnuUndo", QStringLiteral("&Undo"), &TfrmVoviradudiror::mnuUndoClick);
    mnuEdit->addSeparator();
    mnuCut = item(mnuEdit, "mnuCut", QStringLiteral("Cu&t"), &TfrmVoviradudiror::mnuCutClick);
    mnuCopy = item(mnuEdit, "mnuCopy", QStringLiteral("&Copy"), &TfrmVoviradudiror::mnuCopyClick);
    mnuPaste = item(mnuEdit, "mnuPaste", QStringLiteral("&Paste"), &TfrmVoviradudiror::mnuPasteClick);
    // Runs before the menu appears. It enables the items and also records in FEditCtrl which
    // control the Undo, Cut, Copy and Paste handlers will act on.
    connect(mnuEdit, &QMenu::aboutToShow, this, &TfrmVoviradudiror::mnuEditClick);

    mnuView = menu(nullptr, bar, "mnuView", QStringLiteral("&View"));
    mnuDemographics = item(mnuView, "mnuDemographics", QStringLiteral("&Demographics"),
                           &TfrmVoviradudiror::mnuDemographicsClick);
    mnuPtPreferences = item(mnuView, "mnuPtPreferences", QStringLiteral("&Pt Preferences"),
                            &TfrmVoviradudiror::mnuPtPreferencesClick);
    mnuFlowSheet =
        item(mnuView, "mnuFlowSheet", QStringLiteral("&Flowsheet"), &TfrmVoviradudiror::mnuFlowSheetClick);
    mnuEnterInformation = menu(mnuView, nullptr, "mnuEnterInformation", QStringLiteral("&Enter Information"));
    // Opening the sub-menu is the item's own click, as the pages are chosen from it.
    connect(mnuEnterInformation, &QMenu::aboutToShow, this, &TfrmVoviradudiror::mnuEnterInformationClick);
    auto infoPage = [this](QWidget* page) {
        // Makes one handler per page, showing the outer page first and then the inner one. The
        // page pointer is copied, because the handler lives on after infoPage has returned.
        return [this, page] {
            mnuEnterInformationClick();
            pcInfo->setCurrentWidget(page);
        };
    };
    mnuEnterOutsideLab = item(mnuEnterInformation, "mnuEnterOutsideLab",
                              QStringLiteral("Enter Outside Lab Data"), infoPage(tsOLD));
    mnuNewFlowSheetEntry = item(mnuEnterInformation, "mnuNewFlowSheetEntry",
                                QStringLiteral("New Flow Sheet Entry"), infoPage(tsNewFSEntry));
    mnuComplications = item(mnuEnterInformation, "mnuComplications", QStringLiteral("Complications"),
                            infoPage(tsComplications));
    mnuExitTab =
        item(mnuView, "mnuExitTab", QStringLiteral("Ex&it Tab"), &TfrmVoviradudiror::mnuExitTabClick);
    mnuUtilities =
        item(mnuView, "mnuUtilities", QStringLiteral("&Utilities"), &TfrmVoviradudiror::mnuUtilitiesClick);

    mnuHelp = menu(nullptr, bar, "mnuHelp", QStringLiteral("&Help"));
    mnuTessalineHelp = item(mnuHelp, "mnuTessalineHelp", QStringLiteral("&Contents"),
                            &TfrmVoviradudiror::mnuTessalineHelpClick);
    mnuHelpBroker = item(mnuHelp, "mnuHelpBroker", QStringLiteral("&Last Broker Call"),
                         [this] { emit brokerCallsRequested(); });
    // Hidden and disabled until SetProgrammerMenu has asked the server for the user's key.
    mnuHelpBroker->setVisible(false);
    mnuHelpBroker->setEnabled(false);
    mnuAbout =
        item(mnuHelp, "mnuAbout", QStringLiteral("&About Tessaline"), [this] { emit aboutRequested(); });

    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    // Makes the help key work from the program's other windows too, and not only while this one is
    // active.
    help->setContext(Qt::ApplicationShortcut);
    connect(help, &QShortcut::activated, this, [this] { emit helpRequested(0); });
}

// ---- the shell the areas see ----

QWidget* TfrmVoviradudiror::Page(TPage page) const {
    // Without a default label a compiler can warn about a TPage value that has no case. The return
    // at the end covers a value outside the enumeration.
    switch (page) {
    case TPage::Demographics:
        return tsDem;
    case TPage::Preferences:
        return tsUp;
    case TPage::Flowsheet:
        return tsFlow;
    case TPage::EnterInformation:
        return tsInfo;
    case TPage::Exit:
        return tsExit;
    case TPage::Utilities:
        return tsSTAT;
    case TPage::OutsideLab:
        return tsOLD;
    case TPage::NewEntry:
        return tsNewFSEntry;
    case TPage::Complications:
        return tsComplications;
    case TPage::Hidden:
        return tsHidden;
    }
    return nullptr;
}

// The inverse of Page, found by trying each value in turn. A new TPage value has to be added to
// this list as well; until then its widget would be reported as Demographics, like any unknown
// widget.
TPage TfrmVoviradudiror::PageOf(QWidget* page) const {
    for (TPage p :
         {TPage::Demographics, TPage::Preferences, TPage::Flowsheet, TPage::EnterInformation, TPage::Exit,
          TPage::Utilities, TPage::OutsideLab, TPage::NewEntry, TPage::Complications, TPage::Hidden})
        if (Page(p) == page)
            return p;
    return TPage::Demographics;
}

// The index is negative for a page that pcInfo does not hold, which sends the call to pcMain. For
// an inner page this method changes pcInfo alone; it does not itself select tsInfo in pcMain.
void TfrmVoviradudiror::ShowPage(TPage page) {
    QWidget* w = Page(page);
    if (pcInfo->indexOf(w) >= 0)
        pcInfo->setCurrentWidget(w);
    else
        pcMain->setCurrentWidget(w);
}

TPage TfrmVoviradudiror::CurrentInfoPage() const {
    return PageOf(pcInfo->currentWidget());
}

// Ends the event loop directly. Nothing is unlocked or filed on this way out, so whoever asks for
// it must have done that already or have nothing to give back.
void TfrmVoviradudiror::TerminateWithoutClose() {
    // EndProgram keeps FormClose from running when the window goes.
    EndProgram();
    QCoreApplication::quit();
}

void TfrmVoviradudiror::CreateRunWindows() {
    Prefs->CreateBridgeCommentDlg();
    Encounter->CreateQEVDlg();
}

// ---- start-up ----

void TfrmVoviradudiror::FormCreate() {
    if (FCreated)
        return;
    // Set before the first step, so a second call returns at once even while a step is still
    // waiting in a modal prompt.
    FCreated = true;
    using TStep = void (TfrmVoviradudiror::*)();
    struct TEntry {
        TStep Step;
        int Progress; // FCreateProgress once the step has run, 0 for no change
    };
    // The order carries the dependencies: the session is opened before the first remote call, the
    // patient argument is read before ReadSelectedPatient sends it, and the reply to that supplies
    // the idle time and the clinic key for later steps. The numbers mark how far the start-up has
    // come.
    static const TEntry steps[] = {
        {&TfrmVoviradudiror::ResetStartState, 10},      {&TfrmVoviradudiror::StartIdleTimer, 0},
        {&TfrmVoviradudiror::PrepareCallLog, 30},       {&TfrmVoviradudiror::OpenServerSession, 0},
        {&TfrmVoviradudiror::RaiseCountWidth, 0},       {&TfrmVoviradudiror::CheckVersionStep, 0},
        {&TfrmVoviradudiror::ReadPatientArgument, 0},   {&TfrmVoviradudiror::StayOnTop, 0},
        {&TfrmVoviradudiror::SetInitialState, 0},       {&TfrmVoviradudiror::ReadSelectedPatient, 0},
        {&TfrmVoviradudiror::ApplyIdleTimeout, 40},     {&TfrmVoviradudiror::CheckPatient, 0},
        {&TfrmVoviradudiror::SetProgrammerMenu, 0},     {&TfrmVoviradudiror::ReadProvider, 0},
        {&TfrmVoviradudiror::LoadClinicList, 50},       {&TfrmVoviradudiror::LoadClinicParameters, 60},
        {&TfrmVoviradudiror::LoadRecordFirstHalf, 70},  {&TfrmVoviradudiror::LoadRecordSecondHalf, 0},
        {&TfrmVoviradudiror::LoadLettersAndGoals, 0},   {&TfrmVoviradudiror::RefreshNewEntry, 0},
        {&TfrmVoviradudiror::ShowRateAndGoalColour, 0}, {&TfrmVoviradudiror::CheckMissedApptLetter, 0},
        {&TfrmVoviradudiror::PrepareScreenReader, 0},   {&TfrmVoviradudiror::BringToFront, 99},
    };
    // A lost connection stops the step it happens in (its own box was shown).
    TRaiseWhenEnding stopOnLostConnection;
    for (const TEntry& step : steps) {
        try {
            (this->*step.Step)();
        } catch (const EProgramEnding&) {
            EndProgram();
        } catch (const ETessalineError& e) {
            EndStartupOnError(e.Message());
        }
        // Steps return nothing; they report failure by calling EndProgram, so the flag is tested
        // after each one. Calling EndProgram again does no harm and also covers an application
        // that is shutting down for another reason.
        if (FProgramEnded || ApplicationTerminating()) {
            EndProgram();
            return;
        }
        // A step with 0 keeps the last mark: after LoadClinicList the value is 50 until
        // LoadClinicParameters makes it 60. TimeOutAction and FormActivate read anything below 99
        // as a start-up that has not finished.
        if (step.Progress)
            FCreateProgress = step.Progress;
    }
}

// A server error in any step ends the start-up as its other failures do: one box,
// the window never shown. A lock this run took is given back first, so that the
// patient is not left locked against everyone.
void TfrmVoviradudiror::EndStartupOnError(const QString& text) {
    try {
        TRaiseWhenEnding stop;
        RecordArea->ReleaseLock();
    } catch (const std::exception&) {
        // The lock stays until the server's own time-out; the box below still tells why.
    }
    // When the application is already going down, a modal box would only hold it up, so the error
    // is not shown then.
    if (!ApplicationTerminating())
        ShowMessageBox(text, QStringLiteral("Error"), mb::OK | mb::IconError);
    EndProgram();
}

// Marks the run as ended and hides the window, but neither leaves the event loop nor stops the
// caller: a step that calls this must return by itself.
void TfrmVoviradudiror::EndProgram() {
    FProgramEnded = true;
    hide();
}

// QWidget's show() comes through here, so the rule also holds for the show() in
// ReturnToNormalStyle and for callers outside this class.
void TfrmVoviradudiror::setVisible(bool visible) {
    // A start-up that ended keeps the window off the screen for good.
    if (visible && FProgramEnded)
        return;
    QMainWindow::setVisible(visible);
}

void TfrmVoviradudiror::ResetStartState() {
    // Cleared first because ReadPatientArgument keeps the current id when the command line names
    // none; the server is then asked with an empty one.
    FState.PatientId.clear();
    FState.ApptTimeText.clear();
    FState.ClinicParameters.ApptTimeEnabled = false;
    LetterInstructions.clear();
    Dosing->ResetWarnings();
}

// The idle timeout runs from here on (120 000 ms until step 12), also while the
// start-up's modal prompts wait for an answer.
void TfrmVoviradudiror::StartIdleTimer() {
    // Becomes null when the window is destroyed, which is why both callbacks test it before use.
    // Without a window the condition is false and the action does nothing.
    QPointer<TfrmVoviradudiror> self(this);
    ::StartIdleTimer(
        [self] {
            if (self)
                self->TimeOutAction();
        },
        [self] { return self && self->TimeoutCondition(); });
    // The timer's action must never reach a window that is gone.
    connect(this, &QObject::destroyed, [] { StopIdleTimer(); });
}

void TfrmVoviradudiror::PrepareCallLog() {
    SetMaxCalls(50);
}

// Connection, sign-on and the application context; any failure ends the program.
void TfrmVoviradudiror::OpenServerSession() {
    bool opened = false;
    QString raised;
    try {
        opened = ::OpenServerSession(QString::fromLatin1(rpc::AppContext));
    } catch (const EBrokerError& e) {
        // Kept for the box below. The broker's own error text is preferred, and this one is shown
        // only when that is empty.
        raised = e.Message();
    }
    if (opened)
        return;
    if (TRPCBroker* b = SharedBroker())
        ShowMessageBox(b->RPCBError().isEmpty() && !raised.isEmpty() ? raised : b->RPCBError(),
                       QStringLiteral("Error"), mb::IconError);
    EndProgram();
}

void TfrmVoviradudiror::RaiseCountWidth() {
    // Raises the width to 4 and never lowers it, so a broker already set to more keeps its value.
    if (TRPCBroker* b = SharedBroker(); b && b->WSock().CountWidth < 4)
        b->WSock().CountWidth = 4;
}

void TfrmVoviradudiror::CheckVersionStep() {
    if (!CheckClientVersion())
        EndProgram();
}

bool TfrmVoviradudiror::CheckClientVersion() {
    const QString client = TVersionInfo::FileVersion();
    const QString server =
        CallRemoteString(QString::fromLatin1(rpc::Param), {QString::fromLatin1(rpc::GuiVersionParam)});
    if (ClientVersionAllowed(server, client))
        return true;
    // All three values go into one arg() call. In separate calls a "%2" inside the program's path
    // would be taken for the next marker.
    const QString text =
        QStringLiteral("Unable to start %1.\r\rThis version '%2' is not the correct version.\r\r"
                       "'%3' is the required version.")
            .arg(QDir::toNativeSeparators(QCoreApplication::applicationFilePath()), client, server);
    ShowMessageBox(text, QStringLiteral("Version Mismatch"), mb::OK | mb::IconError);
    return false;
}

QString TfrmVoviradudiror::PatientIdFromArguments(const QStringList& arguments, const QString& current) {
    QString id = current;
    // Starts at 1 because item 0 is the program itself. The name is compared without regard to
    // case and the last match wins: "d=17" followed by "D=25" gives 25. "D=" with nothing behind
    // it replaces the current id with an empty one.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments.at(i);
        if (arg.contains(QLatin1Char('=')) &&
            Piece(arg, QLatin1Char('='), 1).compare(QLatin1String("D"), Qt::CaseInsensitive) == 0)
            id = Piece(arg, QLatin1Char('='), 2);
    }
    return id;
}

void TfrmVoviradudiror::ReadPatientArgument() {
    FState.PatientId = PatientIdFromArguments(QCoreApplication::arguments(), FState.PatientId);
}

void TfrmVoviradudiror::StayOnTop() {
    // Lasts until ReturnToNormalStyle, which runs when the window is activated, when the
    // Demographics page is clicked or when the user changes the main page.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

void TfrmVoviradudiror::ReturnToNormalStyle() {
    if (!(windowFlags() & Qt::WindowStaysOnTopHint))
        return;
    // Has to be read before the flag changes, since afterwards the window is hidden and would look
    // as if it had not been shown.
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    // Changing the window flags hides a shown window.
    if (shown)
        show();
}

void TfrmVoviradudiror::SetInitialState() {
    FState.AmMedsCode = QStringLiteral("0");
    FState.MessageCode = QStringLiteral("0");
    FState.SaveMode = QStringLiteral("SAVE");
    FState.EncounterClass = QStringLiteral("A");
    FState.FiledIndication.clear();
    pcMain->setCurrentWidget(tsDem);
}

void TfrmVoviradudiror::ReadSelectedPatient() {
    // The id sent may be empty when the command line named no patient. The id in the reply
    // replaces it in ApplyPatientLine in either case.
    ApplyPatientLine(CallRemoteString(QString::fromLatin1(rpc::Patient), {FState.PatientId}));
}

QString TfrmVoviradudiror::DashedIdentifier(const QString& digits) {
    // The second test sees the text with the first dash already in it. "123456789" becomes
    // "123-456789" and then "123-45-6789"; "12345" becomes "123-45", six characters, and gets no
    // second dash. Three characters or fewer stay as they are.
    QString s = digits;
    if (s.size() >= 4)
        s.insert(3, QLatin1Char('-'));
    if (s.size() >= 7)
        s.insert(6, QLatin1Char('-'));
    return s;
}

QDate TfrmVoviradudiror::DateFromVisitDate(const QString& text) {
    // Expects month/day/year. Another number of parts or a part that is not a number gives a null
    // date, and QDate makes an impossible day invalid, so callers that need a real date must test
    // it.
    const QStringList parts = text.split(QLatin1Char('/'));
    if (parts.size() != 3)
        return {};
    bool okM = false, okD = false, okY = false;
    const int month = parts[0].toInt(&okM);
    const int day = parts[1].toInt(&okD);
    int year = parts[2].toInt(&okY);
    if (!okM || !okD || !okY)
        return {};
    if (parts[2].size() <= 2) {
        // A short year is placed from 49 years back to 50 years ahead. With 2025 as the current
        // year "24" is 2024, "75" is 2075, and "80" is first 2080, which is past 2075, and so
        // becomes 1980. The other branch serves late years of a century: in 2080 "10" becomes
        // 2110.
        const int thisYear = TClock::Today().year();
        year += (thisYear / 100) * 100;
        if (year > thisYear + 50)
            year -= 100;
        else if (year <= thisYear - 50)
            year += 100;
    }
    return QDate(year, month, day);
}

bool TfrmVoviradudiror::ApplyPatientLine(const QString& line) {
    FState.PatientId = Piece(line, 1);
    // Both an empty id and "0" mean that the server has no patient for this user. The program ends
    // before any other part of the line reaches the state or the screen.
    if (FState.PatientId.isEmpty() || FState.PatientId == QLatin1String("0")) {
        ShowMessageBox(
            QStringLiteral("No patient selected in your name.\r\nPlease sign into KELM and then activate "
                           "this tool."),
            QStringLiteral("No Patient Selected"), mb::OK | mb::IconError);
        EndProgram();
        return false;
    }
    FState.PatientName = Piece(line, 2);
    FHeader->SetPatient(FState.PatientName, DashedIdentifier(Piece(line, 6)));
    ReminderHeading = QStringLiteral("Anticoagulation Reminder message for ") + FState.PatientName;
    FState.PatientSex = Piece(line, 3);
    // Only the first eight characters are kept, as in "03/07/25"; this is why DateFromVisitDate
    // has to work out the century.
    FState.VisitDate = Piece(line, 7).left(8);
    const QDate visit = DateFromVisitDate(FState.VisitDate);
    // A visit date that can't be read leaves the outside lab's draw date as it was.
    if (visit.isValid())
        OutsideLab->SetDrawDate(visit);
    ComplicationsArea->SetComplicationDate(TClock::Today());
    FState.HomeClinic = Piece(line, 8);
    // The home clinic is the starting choice; LoadClinicParameters reads the parameters for this
    // key later in the start-up.
    FState.ClinicKey = FState.HomeClinic;
    bool ok = false;
    const int timeout = Piece(line, 9).trimmed().toInt(&ok);
    // An empty or non-numeric piece gives 300 seconds. A negative number is stored as it came and
    // is dealt with in ApplyIdleTimeout.
    FState.TimeoutSeconds = ok ? timeout : 300;
    FState.EncounterDateTime = Piece(line, 10);
    return true;
}

// The user's own idle period. A negative timeout from the server is no timeout at
// all, so the default period applies as for a non-numeric one.
void TfrmVoviradudiror::ApplyIdleTimeout() {
    const qint64 seconds = FState.TimeoutSeconds < 0 ? 300 : FState.TimeoutSeconds;
    // Multiplied in 64 bits and then capped at the int range: 3000000 seconds would be 3000000000
    // ms, which is cut to 2147483647.
    SetIdleInterval(quint32(qMin<qint64>(seconds * 1000, std::numeric_limits<int>::max())));
}

bool TfrmVoviradudiror::GetTimedOut() const {
    return IdleTimedOut();
}

void TfrmVoviradudiror::TimeOutAction() {
    // Entered again while closing for the timeout: give up on an orderly close.
    if (FInTimeOutAction) {
        HaltProcess();
        return;
    }
    FInTimeOutAction = true;
    // Before the record load nothing of this run is held on the server (no lock, no
    // note): the program ends at once, leaving any start-up prompt unanswered.
    if (TimeoutCondition()) {
        // Hides the window and sets the ended flag first, so a step that is waiting in a prompt
        // finds the run over when it returns to FormCreate. The exit code 1 tells this ending from
        // an orderly one.
        EndProgram();
        QuitApplication(1);
        return;
    }
    try {
        if (!FProgramEnded && !FFormClosed) {
            // Set before the call, so the closeEvent raised by close() further down does not run
            // FormClose a second time.
            FFormClosed = true;
            FormClose();
        }
    } catch (...) {
        HaltProcess();
        return;
    }
    // Start-up still running (a later prompt was left open): its remaining steps do
    // not run and the window is never shown.
    if (FCreateProgress < 99)
        EndProgram();
    // closeEvent accepts at once, because FProgramEnded or FFormClosed is set by now; a timeout
    // therefore does not ask about unfiled entries, which nobody may be there to answer.
    close();
    // Closing the main window ends the run, also with a dialog of the run still open.
    QuitApplication(0);
}

void TfrmVoviradudiror::QuitApplication(int code) {
    QCoreApplication::exit(code);
}

void TfrmVoviradudiror::HaltProcess() {
    // Ends the process on the spot, without destructors or exit handlers, so nothing that was
    // blocking the orderly close can hold it up again.
    std::_Exit(1);
}

// The patient check ("PLOV1 PTCHECK") attaches here; it may end the program.
void TfrmVoviradudiror::CheckPatient() {
    if (!RecordArea->CheckPatient())
        EndProgram();
}

void TfrmVoviradudiror::SetProgrammerMenu() {
    // Without the key the Last Broker Call item is both hidden and disabled, the state in which
    // CreateMenus left it.
    const bool programmer = HasSecurityKey(QString::fromLatin1(rpc::KeyProgMode));
    mnuHelpBroker->setVisible(programmer);
    mnuHelpBroker->setEnabled(programmer);
}

void TfrmVoviradudiror::ReadProvider() {
    const QString line = CallRemoteString(QString::fromLatin1(rpc::Provider));
    FState.UserId = Piece(line, 1);
    FState.UserName = Piece(line, 2);
    FState.UserInitials = Piece(line, 3);
}

// The clinic list ("PLOVSET GETCLINS"); it may end the program.
void TfrmVoviradudiror::LoadClinicList() {
    ClinicSettings->LoadClinicList();
}

// The clinic parameters and indications; they may end the program.
void TfrmVoviradudiror::LoadClinicParameters() {
    ClinicSettings->LoadClinicParameters(FState.ClinicKey);
}

// Last HCT, local INR history and chart, last INR panel, address and phones.
void TfrmVoviradudiror::LoadRecordFirstHalf() {
    RecordArea->LoadFirstHalf();
}

// Record, lock, flowsheet, dosing and temporary entry, or the new-patient layout.
// The record area reads; each area then shows its part of what was read.
void TfrmVoviradudiror::LoadRecordSecondHalf() {
    // A new patient has no record to read and gets no lock in this step; FormClose matches this by
    // sending no unlock for one.
    if (FState.NewPatient == 1) {
        ShowNewPatientLayout();
        return;
    }
    if (!RecordArea->ReadRecord()) {
        EndProgram();
        return;
    }
    const TAcData& d = RecordArea->Loaded().AcData;
    const TAcRecord& r = d.Record;
    ClinicSettings->ShowRecordGoal(r.InrGoal);
    if (!r.Indication.isEmpty())
        ClinicSettings->ShowRecordIndication(IndicationText(r), IndicationCode(r));
    RecordArea->ShowRecord();
    NextDraw->ShowRecord(r);
    Prefs->ShowRecord(d);
    OutsideLab->ShowRecordFields(r);
    DemGoals->ShowReminder(d);

    // Without the lock the run ends here, so nobody goes on working on a record held by someone
    // else. The areas have been filled by this point, but the window stays hidden.
    if (!RecordArea->LockRecord()) {
        EndProgram();
        return;
    }
    Prefs->ShowMessagePermission(d);

    RecordArea->ReadFlowsheet();
    OutsideLab->ClearLocation();
    // With no flowsheet line there is no last entry to take a lab or doses from, and no temporary
    // visit is looked for either.
    if (FState.FlowsheetLines.isEmpty())
        return;
    const TLoadedRecord& loaded = RecordArea->Loaded();
    if (loaded.EntryHasLab)
        OutsideLab->ShowLastEntryLab(loaded.LabLocation, loaded.LabPhone, loaded.LabFax, loaded.ClinicLab);
    Dosing->FillDosingFromRecord(loaded.LastEntry, false);
    // Comes last, so that the values of the unfinished visit replace those taken from the last
    // entry.
    if (loaded.TempVisit.Restored)
        RestoreTempVisit();
}

void TfrmVoviradudiror::RestoreTempVisit() {
    const TRestoredVisit& v = RecordArea->Loaded().TempVisit;
    ShowPage(TPage::EnterInformation);
    NewEntry->RestoreTempVisit(v.Comments, v.PatientNotice);
    FHeader->ShowTempText(QStringLiteral("Incomplete Entry"));
    // A visit saved without a location has no outside lab part, and its INR is not looked at.
    if (v.Location.isEmpty())
        return;
    OutsideLab->RestoreOutsideLab(v.Location, v.LabPhone, v.LabFax);
    if (v.HasInr)
        OutsideLab->RestoreOutsideInr(v.InrValue, wire::ReadDate(v.InrDate));
}

// A patient being added: the instructions, the required fields, the suggested dosing.
void TfrmVoviradudiror::ShowNewPatientLayout() {
    ShowPage(TPage::Demographics);
    RecordArea->ShowNewPatient();
    NewEntry->ShowCommentsPanel();
    ClinicSettings->MarkRequired();
    Prefs->ShowNewPatient(FState.VisitDate, RecordArea->PhonesLine());
    Dosing->MarkRequired();
    NextDraw->MarkRequired();
    ComplicationsArea->SetFilingEnabled(false);
    Dosing->SetRecordWeeklyTotal(false);
    NextDraw->SetNextDate(DateFromVisitDate(FState.VisitDate));
    // The routine that otherwise gets the last entry and false is given no entry and true here,
    // which selects the dosing for a new patient.
    Dosing->FillDosingFromRecord(QString(), true);
    ToggleDemVisible();
}

// Salutation and letter name, outside INRs, percent in goal.
void TfrmVoviradudiror::LoadLettersAndGoals() {
    RecordArea->LoadLettersAndOutsideInrs();
    LoadPercentInGoal();
}

// Percent in goal ("PLOV1 PCGOAL") on the Demographics tab.
void TfrmVoviradudiror::LoadPercentInGoal() {
    DemGoals->LoadPercentInGoal();
}

void TfrmVoviradudiror::RefreshNewEntry() {
    // Goes through the window's own method and not the area's, so that entryRefreshed is emitted
    // and the dose advice is worked out as well.
    btnNEntryClick();
}

// Show rate, and the last-INR panel coloured against the goal.
void TfrmVoviradudiror::ShowRateAndGoalColour() {
    DemGoals->ShowRate();
    // Without a goal there is no range to compare the last INR with, so its colour is left alone.
    if (!FHeader->GoalText().isEmpty())
        DemGoals->ColourLastInr();
}

void TfrmVoviradudiror::CheckMissedApptLetter() {
    if (FState.NextDrawDate == 0)
        btnMA->setEnabled(false);
}

void TfrmVoviradudiror::PrepareScreenReader() {
    // Looked at once, during the start-up; this step does not react to a screen reader that is
    // started later.
    if (QAccessible::isActive())
        SetStaticTextTabStopTrue();
}

void TfrmVoviradudiror::BringToFront() {
    raise();
    // Time in range is our own figure, not part of the start-up: it is asked for once the
    // window is up, and a failure shows in its panel only.
    QTimer::singleShot(0, DemGoals, &TDemGoals::LoadTimeInRange);
}

// ---- activation and closing ----

void TfrmVoviradudiror::changeEvent(QEvent* e) {
    QMainWindow::changeEvent(e);
    // The event comes both when the window gains and when it loses activation; the second test
    // lets only the gain through.
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TfrmVoviradudiror::FormActivate() {
    // Only the first activation finds a splash. FormActivate runs again whenever the window
    // becomes active, after each dialog for instance, so everything in it has to bear repeating.
    if (FSplash) {
        FSplash->deleteLater();
        FSplash.clear();
    }
    ReturnToNormalStyle();
    // State 2 is a reminder that still has to be shown, and 1 is one that has been. EnteredValues
    // counts the two as equal, so showing the reminder does not look like a change to be filed.
    if (FState.ReminderState == 2) {
        // Set first: the box's own closing activates the window again.
        FState.ReminderState = 1;
        ShowMessageBox(FState.ReminderMessage, QStringLiteral("Reminder"), mb::OK | mb::IconInformation);
    }
    NewEntry->btnNEntryClick();
    const QString loc = OutsideLab->Location();
    // An empty location and "KXMC" lead to the New Entry page; any other location opens the
    // Outside Lab page, where its values stand.
    ShowPage(!loc.isEmpty() && loc != QLatin1String("KXMC") ? TPage::OutsideLab : TPage::NewEntry);
    // What the record showed when the user first saw it: closing compares with this.
    if (!FShownAtStart && FCreateProgress >= 99)
        TakeFiledSnapshot();
}

void TfrmVoviradudiror::closeEvent(QCloseEvent* e) {
    // A run that has ended, or whose FormClose has been entered, is let go without a question.
    if (!FProgramEnded && !FFormClosed) {
        // Only the user's own closing asks; the timeout and the filings that close the
        // window have decided already.
        if ((e->spontaneous() || FUserClosing) && !ConfirmUnfiledClose()) {
            // Neither flag has been set yet, so the window stays fully usable and the next attempt
            // to close asks again.
            e->ignore();
            return;
        }
        // Set first, so a further close request that arrives while FormClose is still at work is
        // accepted without starting it again.
        FFormClosed = true;
        FormClose();
    }
    e->accept();
}

TfrmVoviradudiror::TEnteredValues TfrmVoviradudiror::EnteredValues() const {
    // Turns the screen into lists of text that are only compared for equality with an earlier
    // result of this method. The order has no meaning of its own, but a field left out here would
    // let its unfiled changes be lost without a question.
    TEnteredValues v;
    const THeader& h = *FHeader;
    v.Visit << h.InrValue() << h.InrDate() << Dosing->PillStrengthText();
    for (int d = 0; d < 7; ++d)
        v.Visit << Dosing->DailyTabletsText(d) << Dosing->DailyMilligramsText(d);
    v.Visit << NewEntry->PatientNotice() << NewEntry->Comments();
    v.Visit << QString::number(int(FState.OutsideLabAccepted)) << OutsideLab->InrText()
            << OutsideLab->DrawnDate().toString(Qt::ISODate) << OutsideLab->Location() << OutsideLab->Phone()
            << OutsideLab->Fax() << OutsideLab->HctText();
    v.Visit << ComplicationsArea->complications() << QString::number(FState.DrawTimingCode);
    v.Visit << NextDraw->NextDate().toString(Qt::ISODate) << NextDraw->Time().toString(Qt::ISODate)
            << QString::number(int(NextDraw->NextDayCallback()));
    v.Visit << QString::number(int(Completion->ckbINROrder->isChecked()))
            << QString::number(int(Completion->ckbCBC->isChecked()));
    // Goal, indication, clinic and diagnosis code stand in the header or the clinic settings but
    // count as preferences here, so changing one is reported in that group and not as part of the
    // visit.
    v.Preferences = Prefs->PreferenceValues();
    v.Preferences << h.GoalText() << h.IndicationText() << h.ClinicText() << ClinicSettings->DiagnosisCode();
    v.Reminder << QString::number(FState.ReminderState == 0 ? 0 : 1)
               << DemGoals->ReminderDate().toString(Qt::ISODate) << DemGoals->ReminderLines();
    v.Bridging = FState.BridgingComments;
    return v;
}

void TfrmVoviradudiror::TakeFiledSnapshot() {
    // Moves the point of comparison: whatever is on the screen at this moment no longer counts as
    // unfiled.
    FShownAtStart = EnteredValues();
}

QStringList TfrmVoviradudiror::UnfiledWork() const {
    // Until the first snapshot has been taken there is nothing to compare with, so no work is
    // reported and closing does not ask.
    if (!FShownAtStart)
        return {};
    const TEnteredValues now = EnteredValues();
    QStringList work;
    // Each group is compared as a whole and named at most once. A value changed and then put back
    // equals the snapshot again and is not reported.
    if (now.Visit != FShownAtStart->Visit)
        work << QStringLiteral("the visit being entered (INR, dosing, notice, comments, outside lab, "
                               "complications, next draw)");
    if (now.Reminder != FShownAtStart->Reminder)
        work << QStringLiteral("the reminder");
    if (now.Preferences != FShownAtStart->Preferences)
        work << QStringLiteral("the changed patient preferences");
    if (now.Bridging != FShownAtStart->Bridging)
        work << QStringLiteral("the bridging comments");
    return work;
}

bool TfrmVoviradudiror::ConfirmUnfiledClose() {
    const QStringList work = UnfiledWork();
    if (work.isEmpty())
        return true;
    QString text = QStringLiteral("These entries are not filed and will be lost:\r\n");
    for (const QString& w : work)
        text += QStringLiteral("\r\n  - ") + w;
    text += QStringLiteral("\r\n\r\nThey are filed by Complete visit or Temp Save on the Exit tab (the "
                           "preferences also by Save/Exit, a complication by File complication and EXIT)."
                           "\r\n\r\nClose Tessaline without filing them?");
    // The second button, No, is the default, so pressing Enter without reading keeps the window
    // open. Any answer other than Yes counts as No.
    return ShowMessageBox(text, QStringLiteral("Close Without Filing?"),
                          mb::YesNo | mb::IconWarning | mb::DefButton2) == mb::IDYES;
}

void TfrmVoviradudiror::FormClose() {
    // Callers set FFormClosed beforehand, as this method has no guard of its own. For a new
    // patient no unlock is sent, because LoadRecordSecondHalf returns before it asks for the lock.
    if (FState.NewPatient != 1)
        CallRemote(QString::fromLatin1(rpc::Unlock), {FState.PatientId});
    ProgressNotes->FileNoteOnClose();
    SeriesValues.clear();
}

// ---- operations used by the areas ----

QString TfrmVoviradudiror::complications() const {
    return ComplicationsArea->complications();
}

QString TfrmVoviradudiror::AddTop() {
    return Prefs->AddTop();
}

void TfrmVoviradudiror::EnableChildControls(QWidget* Control, bool Enable) {
    if (!Control)
        return;
    // A copy of the list, so a change among the children while they are being switched can't upset
    // the loop. Only direct children are set, since Qt passes a disabled state down to their own
    // children. Child windows such as dialogs are left out.
    const QObjectList children = Control->children();
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        if (auto* w = qobject_cast<QWidget*>(*it); w && !w->isWindow())
            w->setEnabled(Enable);
    }
    Control->setEnabled(Enable);
}

void TfrmVoviradudiror::SetStaticTextTabStopTrue() {
    QList<QWidget*> texts = FHeader->StaticTexts();
    texts << Prefs->lblPMsg;
    texts << ClinicSettings->StaticTexts() << RecordArea->StaticTexts() << DemGoals->StaticTexts();
    // Each area names its own texts, so a new read-only text becomes reachable by Tab once its
    // area includes it in StaticTexts.
    texts << FlowsheetArea->lblACAct << ComplicationsArea->StaticTexts() << Utilities->StaticTexts();
    for (QWidget* w : texts)
        SetTabStop(w, true);
    // A caption without text is nothing to tab to.
    for (QWidget* w : FHeader->CaptionTexts())
        SetTabStop(w, !static_cast<QLabel*>(w)->text().isEmpty());
    for (QLabel* l : RecordArea->CaptionTexts())
        SetTabStop(l, !l->text().isEmpty());
    SetDosingTabOrders();
    // The list is reused for the texts of the dosing and new-entry areas, whose Tab stops are set
    // after the dosing tab order has been laid down.
    texts = Dosing->StaticTexts();
    texts << NewEntry->StaticTexts();
    for (QWidget* w : texts)
        SetTabStop(w, true);
}

void TfrmVoviradudiror::SetDosingTabOrders() {
    Dosing->SetTabOrders();
}

void TfrmVoviradudiror::ToggleDemVisible() {
    RecordArea->ToggleVisible();
    DemGoals->ToggleVisible();
}

// ---- menus ----

namespace {
// Only the three edit classes can be read-write; anything else counts as read-only.
bool IsReadOnlyEdit(QWidget* w) {
    // A null widget fails all three casts and counts as read-only. With no edit control recorded,
    // mnuCutClick therefore turns to copying, which then does nothing.
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->isReadOnly();
    if (auto* e = qobject_cast<QTextEdit*>(w))
        return e->isReadOnly();
    if (auto* e = qobject_cast<QPlainTextEdit*>(w))
        return e->isReadOnly();
    return true;
}

bool IsEditControl(QWidget* w) {
    return qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w);
}

bool CanUndo(QWidget* w) {
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->isUndoAvailable();
    // A line edit answers for itself, while the two multi-line edits keep their undo history in
    // the document.
    if (auto* e = qobject_cast<QTextEdit*>(w))
        return e->document()->isUndoAvailable();
    if (auto* e = qobject_cast<QPlainTextEdit*>(w))
        return e->document()->isUndoAvailable();
    return false;
}

int SelectionLength(QWidget* w) {
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return int(e->selectedText().size());
    if (auto* e = qobject_cast<QTextEdit*>(w))
        return int(e->textCursor().selectedText().size());
    if (auto* e = qobject_cast<QPlainTextEdit*>(w))
        return int(e->textCursor().selectedText().size());
    return 0;
}

bool ClipboardHasText() {
    // The platform may hand back no data object at all, so the pointer is tested before it is
    // asked for text.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText();
}
} // namespace

void TfrmVoviradudiror::mnuEditClick() {
    QWidget* focused = QApplication::focusWidget();
    // Remembers the edit control that has the focus as the menu opens; the handlers act on this
    // one and do not ask for the focus again. Any other widget, or none, is stored as null, which
    // disables all four items below.
    FEditCtrl = IsEditControl(focused) ? focused : nullptr;
    QWidget* e = FEditCtrl;
    // Serves for Cut and Copy alike. Cut is offered on a read-only text too, since mnuCutClick
    // then only copies.
    const bool cut = e && SelectionLength(e) > 0;
    mnuUndo->setEnabled(e && CanUndo(e));
    mnuCut->setEnabled(cut);
    mnuCopy->setEnabled(cut);
    mnuPaste->setEnabled(e && !IsReadOnlyEdit(e) && ClipboardHasText());
}

void TfrmVoviradudiror::mnuUndoClick() {
    // At most one cast succeeds, and with no recorded control none does, so the command does
    // nothing. Copy uses the same chain.
    if (auto* e = qobject_cast<QLineEdit*>(FEditCtrl))
        e->undo();
    else if (auto* e = qobject_cast<QTextEdit*>(FEditCtrl))
        e->undo();
    else if (auto* e = qobject_cast<QPlainTextEdit*>(FEditCtrl))
        e->undo();
}

void TfrmVoviradudiror::mnuCutClick() {
    // A read-only text is copied, never changed.
    if (IsReadOnlyEdit(FEditCtrl)) {
        mnuCopyClick();
        return;
    }
    if (auto* e = qobject_cast<QLineEdit*>(FEditCtrl))
        e->cut();
    else if (auto* e = qobject_cast<QTextEdit*>(FEditCtrl))
        e->cut();
    else if (auto* e = qobject_cast<QPlainTextEdit*>(FEditCtrl))
        e->cut();
}

void TfrmVoviradudiror::mnuCopyClick() {
    if (auto* e = qobject_cast<QLineEdit*>(FEditCtrl))
        e->copy();
    else if (auto* e = qobject_cast<QTextEdit*>(FEditCtrl))
        e->copy();
    else if (auto* e = qobject_cast<QPlainTextEdit*>(FEditCtrl))
        e->copy();
}

void TfrmVoviradudiror::mnuPasteClick() {
    // Tested here as well as in the menu, because inserting from code would change a control that
    // is read-only for the user.
    if (!FEditCtrl || IsReadOnlyEdit(FEditCtrl))
        return;
    // Taken as plain text, so formatting from other programs is dropped. In each of the three
    // controls the insertion replaces the current selection.
    const QString text = QGuiApplication::clipboard()->text();
    if (auto* e = qobject_cast<QLineEdit*>(FEditCtrl))
        e->insert(text);
    else if (auto* e = qobject_cast<QTextEdit*>(FEditCtrl))
        e->insertPlainText(text);
    else if (auto* e = qobject_cast<QPlainTextEdit*>(FEditCtrl))
        e->insertPlainText(text);
}

void TfrmVoviradudiror::mnuDemographicsClick() {
    pcMain->setCurrentWidget(tsDem);
    tsDem->setFocus();
    tsDem->update();
}

void TfrmVoviradudiror::mnuPtPreferencesClick() {
    pcMain->setCurrentWidget(tsUp);
    tsUp->setFocus();
}

void TfrmVoviradudiror::mnuFlowSheetClick() {
    pcMain->setCurrentWidget(tsFlow);
    tsFlow->setFocus();
}

void TfrmVoviradudiror::mnuEnterInformationClick() {
    pcMain->setCurrentWidget(tsInfo);
    tsInfo->setFocus();
}

void TfrmVoviradudiror::mnuExitTabClick() {
    // For a new patient the focus is not moved to the page itself but stays where the page change
    // has left it.
    pcMain->setCurrentWidget(tsExit);
    if (FState.NewPatient != 1)
        tsExit->setFocus();
}

void TfrmVoviradudiror::mnuUtilitiesClick() {
    pcMain->setCurrentWidget(tsSTAT);
    tsSTAT->setFocus();
}

void TfrmVoviradudiror::mnuTessalineHelpClick() {
    // The working directory belongs to the whole process. Setting it makes a help file name with a
    // relative folder resolve from the program's folder, whoever handles the signal.
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    emit helpRequested(0);
}

// ---- pages ----

void TfrmVoviradudiror::pcMainChange() {
    ReturnToNormalStyle();
    // The page has already changed when this runs, so a missing clinic sends the user back to
    // Demographics and puts the focus on the box to be filled in.
    if (FHeader->ClinicText().isEmpty()) {
        ShowMessageBox(QStringLiteral("Must have a Clinic selected to proceed."),
                       QStringLiteral("Clinic Required"), mb::OK | mb::IconWarning);
        pcMain->setCurrentWidget(tsDem);
        FHeader->ClinicBox()->setFocus();
    }
}

void TfrmVoviradudiror::pcInfoChange(QWidget* page) {
    // Choosing the New Entry tab refreshes the entry each time, so it shows what was entered on
    // the other pages meanwhile.
    if (page == tsNewFSEntry)
        btnNEntryClick();
}

void TfrmVoviradudiror::btnNEntryClick() {
    NewEntry->btnNEntryClick();
    // Emitted after the refresh, since the listener in WireAreas works out the dose advice from
    // the header's values as they are then.
    emit entryRefreshed();
}

bool TfrmVoviradudiror::eventFilter(QObject* watched, QEvent* e) {
    if (watched == tsDem && e->type() == QEvent::MouseButtonPress)
        ReturnToNormalStyle();
    // The press is only watched: the base class decides the result, so the click still reaches the
    // page.
    return QMainWindow::eventFilter(watched, e);
}
