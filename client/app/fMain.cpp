#include "fMain.h"

#include "fClinicSettings.h"
#include "fComplications.h"
#include "fDemGoals.h"
#include "fDosing.h"
#include "fEncounter.h"
#include "fFlowsheet.h"
#include "fNewEntry.h"
#include "fNextDraw.h"
#include "fOutsideLab.h"
#include "fPageControl.h"
#include "fPrefs.h"
#include "fQWControls.h"
#include "fRecordLoad.h"
#include "fUtilities.h"
#include "uBroker.h"
#include "uCallLayer.h"
#include "uCallList.h"
#include "uClock.h"
#include "uFormats.h"
#include "uInit.h"
#include "uMessageBox.h"
#include "uPieces.h"
#include "uRoutines.h"
#include "uVersion.h"
#include "uVersionCheck.h"

#include <QAccessible>
#include <QApplication>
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
#include <QScrollArea>
#include <QShortcut>
#include <QTextEdit>
#include <QVBoxLayout>
#include <cstdlib>
#include <limits>

QString ApplicationHelpFile() {
    const QVariant v = qApp ? qApp->property("TessalineHelpFile") : QVariant();
    return v.isValid() ? v.toString() : QString::fromLatin1(DefaultHelpFile);
}

void SetApplicationHelpFile(const QString& fileName) {
    if (qApp)
        qApp->setProperty("TessalineHelpFile", fileName);
}

namespace {
QLabel* NewLabel(const QString& name, const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

TQWComboBox* NewCombo(const QString& name, QWidget* parent) {
    auto* c = new TQWComboBox(parent);
    c->setObjectName(name);
    c->setMinimumWidth(160);
    return c;
}

void SetTabStop(QWidget* w, bool on) {
    const int policy = w->focusPolicy();
    w->setFocusPolicy(Qt::FocusPolicy(on ? (policy | Qt::TabFocus) : (policy & ~Qt::TabFocus)));
}

} // namespace

TfrmVoviradudiror::TfrmVoviradudiror(TStartup startup, QWidget* splash) : FSplash(splash) {
    setObjectName(QStringLiteral("frmVoviradudiror"));
    setWindowTitle(QStringLiteral("Tessaline"));
    resize(1000, 700);

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("pnlMain"));
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 4);
    setCentralWidget(central);

    CreateHeader();
    CreatePages();
    CreateInterimControls();
    CreateAreas();
    CreateMenus();

    layout->addWidget(pnlTop);
    layout->addWidget(pcMain, 1);

    if (startup == TStartup::Run)
        FormCreate();
}

TfrmVoviradudiror::~TfrmVoviradudiror() = default;

void TfrmVoviradudiror::CreateHeader() {
    pnlTop = new QFrame(this);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    pnlTop->setFrameShape(QFrame::StyledPanel);
    auto* top = new QHBoxLayout(pnlTop);
    top->setContentsMargins(8, 6, 8, 6);

    // Patient and status.
    auto* who = new QVBoxLayout;
    lblPname = NewLabel(QStringLiteral("lblPname"), QString(), pnlTop);
    QFont big = lblPname->font();
    big.setPointSize(big.pointSize() + 3);
    big.setBold(true);
    lblPname->setFont(big);
    lblSSN = NewLabel(QStringLiteral("lblSSN"), QString(), pnlTop);
    auto* status = new QHBoxLayout;
    lblComplex = NewLabel(QStringLiteral("lblComplex"), QString(), pnlTop);
    lblSign = NewLabel(QStringLiteral("lblSign"), QString(), pnlTop);
    lblTemp = NewLabel(QStringLiteral("lblTemp"), QString(), pnlTop);
    lblMSG = NewLabel(QStringLiteral("lblMSG"), QString(), pnlTop);
    for (QLabel* l : {lblComplex, lblSign, lblTemp, lblMSG}) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        status->addWidget(l);
    }
    status->addStretch(1);
    who->addWidget(lblPname);
    who->addWidget(lblSSN);
    who->addLayout(status);
    who->addStretch(1);
    top->addLayout(who, 2);

    // Indication, goal and clinic.
    auto* settings = new QFormLayout;
    settings->setLabelAlignment(Qt::AlignRight);
    cbxIndic = NewCombo(QStringLiteral("cbxIndic"), pnlTop);
    cbxINRGoal = NewCombo(QStringLiteral("cbxINRGoal"), pnlTop);
    cbxSite = NewCombo(QStringLiteral("cbxSite"), pnlTop);
    settings->addRow(NewLabel(QStringLiteral("lblIndicCap"), QStringLiteral("Indication:"), pnlTop),
                     cbxIndic);
    settings->addRow(NewLabel(QStringLiteral("lblINRGoalCap"), QStringLiteral("INR Goal:"), pnlTop),
                     cbxINRGoal);
    settings->addRow(NewLabel(QStringLiteral("lblSiteCap"), QStringLiteral("Clinic:"), pnlTop), cbxSite);
    top->addLayout(settings, 2);

    // Last INR.
    pnlINR = new QFrame(pnlTop);
    pnlINR->setObjectName(QStringLiteral("pnlINR"));
    pnlINR->setFrameShape(QFrame::Panel);
    pnlINR->setFrameShadow(QFrame::Sunken);
    pnlINR->setAutoFillBackground(true);
    pnlINR->setMinimumWidth(110);
    auto* inr = new QVBoxLayout(pnlINR);
    lblLastINR = NewLabel(QStringLiteral("lblLastINR"), QStringLiteral("Last INR:"), pnlINR);
    lblINRval = NewLabel(QStringLiteral("lblINRval"), QString(), pnlINR);
    QFont inrFont = lblINRval->font();
    inrFont.setPointSize(inrFont.pointSize() + 4);
    inrFont.setBold(true);
    lblINRval->setFont(inrFont);
    lblINRdt = NewLabel(QStringLiteral("lblINRdt"), QString(), pnlINR);
    for (QLabel* l : {lblLastINR, lblINRval, lblINRdt}) {
        l->setAlignment(Qt::AlignCenter);
        inr->addWidget(l);
    }
    top->addWidget(pnlINR);

    // Contact data and message permission.
    gbxContactInfo = new QGroupBox(QStringLiteral("Contact Information"), pnlTop);
    gbxContactInfo->setObjectName(QStringLiteral("gbxContactInfo"));
    gbxContactInfo->setMinimumWidth(200);
    new QVBoxLayout(gbxContactInfo);
    top->addWidget(gbxContactInfo, 2);

    sbxPMsg = new QScrollArea(pnlTop);
    sbxPMsg->setObjectName(QStringLiteral("sbxPMsg"));
    sbxPMsg->setWidgetResizable(true);
    sbxPMsg->setFrameShape(QFrame::NoFrame);
    sbxPMsg->setMinimumWidth(160);
    auto* pmsg = new QWidget;
    pmsg->setObjectName(QStringLiteral("sbxPMsgContents"));
    new QVBoxLayout(pmsg);
    sbxPMsg->setWidget(pmsg);
    top->addWidget(sbxPMsg, 1);
}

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
    pcInfo->SetTabVisible(tsHidden, false);
    tsInfo->layout()->setContentsMargins(0, 0, 0, 0);
    tsInfo->layout()->addWidget(pcInfo);

    connect(pcMain, &TPageControl::PageShown, this, &TfrmVoviradudiror::PageShown);
    connect(pcMain, &TPageControl::PageLeft, this, &TfrmVoviradudiror::PageLeft);
    connect(pcMain, &TPageControl::UserPageChanged, this, [this](QWidget*) { pcMainChange(); });
    connect(pcInfo, &TPageControl::UserPageChanged, this, &TfrmVoviradudiror::pcInfoChange);
    tsDem->installEventFilter(this);
}

// One object per area of the screen; each builds its controls on its page.
void TfrmVoviradudiror::CreateAreas() {
    FlowsheetArea = new TFlowsheetArea(*this);
    RecordArea = new TRecordArea(*this, *FlowsheetArea);
    Dosing = new TDosingArea(*this); // after the record area: it sets the record load's hook
    DemGoals = new TDemGoals(*this);
    ClinicSettings = new TClinicSettings(*this);
    NextDraw = new TNextDrawArea(*this); // before the preferences: they use its no-draw panel
    Prefs = new TPrefsArea(*this);
    Utilities = new TUtilitiesArea(*this);
    NewEntry = new TNewEntryArea(*this);                 // after the dosing area: beside its group
    OutsideLab = new TOutsideLabArea(*this, *NewEntry); // answers the entry page's historical question
    ComplicationsArea = new TComplicationsArea(*this);
    Encounter = new TEncounterArea(*this); // after the clinic settings: shows their code field
}

// The few controls of later areas that the start-up and activation steps read or
// set. Each area takes its own over when it is built.
void TfrmVoviradudiror::CreateInterimControls() {
    // Exit page.
    btnMA = new QPushButton(QStringLiteral("Missed Appointment Letter"), tsExit);
    btnMA->setObjectName(QStringLiteral("btnMA"));
    auto* exitLayout = static_cast<QVBoxLayout*>(tsExit->layout());
    exitLayout->addWidget(btnMA, 0, Qt::AlignLeft);
    exitLayout->addStretch(1);
}

void TfrmVoviradudiror::CreateMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("mnuMain"));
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
    auto item = [this](QMenu* parent, const char* name, const QString& caption, auto handler) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QLatin1String(name));
        parent->addAction(a);
        connect(a, &QAction::triggered, this, handler);
        return a;
    };

    mnuFile = menu(nullptr, bar, "mnuFile", QStringLiteral("&File"));
    mnuExit = item(mnuFile, "mnuExit", QStringLiteral("E&xit"), [this] { close(); });

    mnuEdit = menu(nullptr, bar, "mnuEdit", QStringLiteral("&Edit"));
    mnuUndo = item(mnuEdit, "mnuUndo", QStringLiteral("&Undo"), &TfrmVoviradudiror::mnuUndoClick);
    mnuEdit->addSeparator();
    mnuCut = item(mnuEdit, "mnuCut", QStringLiteral("Cu&t"), &TfrmVoviradudiror::mnuCutClick);
    mnuCopy = item(mnuEdit, "mnuCopy", QStringLiteral("&Copy"), &TfrmVoviradudiror::mnuCopyClick);
    mnuPaste = item(mnuEdit, "mnuPaste", QStringLiteral("&Paste"), &TfrmVoviradudiror::mnuPasteClick);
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
    mnuHelpBroker = item(mnuHelp, "mnuHelpBroker", QStringLiteral("&Last Broker Call"), [this] {
        if (FHooks.ShowBrokerCalls)
            FHooks.ShowBrokerCalls();
    });
    mnuHelpBroker->setVisible(false);
    mnuHelpBroker->setEnabled(false);
    mnuAbout = item(mnuHelp, "mnuAbout", QStringLiteral("&About Tessaline"), [this] {
        if (FHooks.ShowAbout)
            FHooks.ShowAbout();
    });

    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    help->setContext(Qt::ApplicationShortcut);
    connect(help, &QShortcut::activated, this, [this] {
        if (FHooks.ShowHelp)
            FHooks.ShowHelp(0);
    });
}

QWidget* TfrmVoviradudiror::Named(const QString& name) const {
    return findChild<QWidget*>(name);
}

// ---- start-up ----

void TfrmVoviradudiror::FormCreate() {
    if (FCreated)
        return;
    FCreated = true;
    using TStep = void (TfrmVoviradudiror::*)();
    struct TEntry {
        TStep Step;
        int Progress; // FCreateProgress once the step has run, 0 for no change
    };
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
    for (const TEntry& e : steps) {
        (this->*e.Step)();
        if (FProgramEnded)
            return;
        if (e.Progress)
            FCreateProgress = e.Progress;
    }
}

void TfrmVoviradudiror::EndProgram() {
    FProgramEnded = true;
    hide();
}

void TfrmVoviradudiror::setVisible(bool visible) {
    // A start-up that ended keeps the window off the screen for good.
    if (visible && FProgramEnded)
        return;
    QMainWindow::setVisible(visible);
}

void TfrmVoviradudiror::ResetStartState() {
    FState.PatientId.clear();
    FState.ApptTimeText.clear();
    FState.ClinicParameters.ApptTimeEnabled = false;
    LetterInstructions.clear();
    FTabCutWarn = false;
    FDosageWarn = false;
    IndicChanging = false;
}

// The idle timeout runs from here on (120 000 ms until step 12), also while the
// start-up's modal prompts wait for an answer.
void TfrmVoviradudiror::StartIdleTimer() {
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
    const QString text =
        QStringLiteral("Unable to start %1.\r\rThis version '%2' is not the correct version.\r\r"
                       "'%3' is the required version.")
            .arg(QDir::toNativeSeparators(QCoreApplication::applicationFilePath()), client, server);
    ShowMessageBox(text, QStringLiteral("Version Mismatch"), mb::OK | mb::IconError);
    return false;
}

QString TfrmVoviradudiror::PatientIdFromArguments(const QStringList& arguments, const QString& current) {
    QString id = current;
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
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

void TfrmVoviradudiror::ReturnToNormalStyle() {
    if (!(windowFlags() & Qt::WindowStaysOnTopHint))
        return;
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
    ApplyPatientLine(CallRemoteString(QString::fromLatin1(rpc::Patient), {FState.PatientId}));
}

QString TfrmVoviradudiror::DashedIdentifier(const QString& digits) {
    QString s = digits;
    if (s.size() >= 4)
        s.insert(3, QLatin1Char('-'));
    if (s.size() >= 7)
        s.insert(6, QLatin1Char('-'));
    return s;
}

QDate TfrmVoviradudiror::DateFromVisitDate(const QString& text) {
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
    if (FState.PatientId.isEmpty() || FState.PatientId == QLatin1String("0")) {
        ShowMessageBox(
            QStringLiteral("No patient selected in your name.\r\nPlease sign into KELM and then activate "
                           "this tool."),
            QStringLiteral("No Patient Selected"), mb::OK | mb::IconError);
        EndProgram();
        return false;
    }
    FState.PatientName = Piece(line, 2);
    lblPname->setText(FState.PatientName + QLatin1Char(' '));
    ReminderHeading = QStringLiteral("Anticoagulation Reminder message for ") + FState.PatientName;
    FState.PatientSex = Piece(line, 3);
    lblSSN->setText(DashedIdentifier(Piece(line, 6)));
    FState.VisitDate = Piece(line, 7).left(8);
    const QDate visit = DateFromVisitDate(FState.VisitDate);
    if (visit.isValid())
        dtpINR->setDate(visit);
    dtpComp->setDate(TClock::Today());
    FState.HomeClinic = Piece(line, 8);
    FState.ClinicKey = FState.HomeClinic;
    bool ok = false;
    const int timeout = Piece(line, 9).trimmed().toInt(&ok);
    FState.TimeoutSeconds = ok ? timeout : 300;
    FState.EncounterDateTime = Piece(line, 10);
    return true;
}

// The user's own idle period. A negative timeout from the server is no timeout at
// all, so the default period applies as for a non-numeric one.
void TfrmVoviradudiror::ApplyIdleTimeout() {
    const qint64 seconds = FState.TimeoutSeconds < 0 ? 300 : FState.TimeoutSeconds;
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
        EndProgram();
        QuitApplication(1);
        return;
    }
    try {
        if (!FProgramEnded && !FFormClosed) {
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
    close();
    // Closing the main window ends the run, also with a dialog of the run still open.
    QuitApplication(0);
}

void TfrmVoviradudiror::QuitApplication(int code) {
    QCoreApplication::exit(code);
}

void TfrmVoviradudiror::HaltProcess() {
    std::_Exit(1);
}

// The patient check ("PLOV1 PTCHECK") attaches here; it may end the program.
void TfrmVoviradudiror::CheckPatient() {
    if (!RecordArea->CheckPatient())
        EndProgram();
}

void TfrmVoviradudiror::SetProgrammerMenu() {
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
void TfrmVoviradudiror::LoadRecordSecondHalf() {
    if (!RecordArea->LoadSecondHalf())
        EndProgram();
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
    btnNEntryClick();
}

// Show rate, and the last-INR panel coloured against the goal.
void TfrmVoviradudiror::ShowRateAndGoalColour() {
    DemGoals->ShowRate();
    if (!cbxINRGoal->Text().isEmpty())
        DemGoals->ColourLastInr();
}

void TfrmVoviradudiror::CheckMissedApptLetter() {
    if (FState.NextDrawDate == 0)
        btnMA->setEnabled(false);
}

void TfrmVoviradudiror::PrepareScreenReader() {
    if (QAccessible::isActive())
        SetStaticTextTabStopTrue();
}

void TfrmVoviradudiror::BringToFront() {
    raise();
}

// ---- activation and closing ----

void TfrmVoviradudiror::changeEvent(QEvent* e) {
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TfrmVoviradudiror::FormActivate() {
    if (FSplash) {
        FSplash->deleteLater();
        FSplash.clear();
    }
    ReturnToNormalStyle();
    if (FState.ReminderState == 2) {
        // Set first: the box's own closing activates the window again.
        FState.ReminderState = 1;
        ShowMessageBox(FState.ReminderMessage, QStringLiteral("Reminder"), mb::OK | mb::IconInformation);
    }
    lblNINRval->setText(lblINRval->text());
    lblNidate->setText(lblINRdt->text());
    lblNdate->setText(FState.VisitDate);
    lblNTWDval->setText(edtTotM->text());
    const QString loc = edtLoc->text();
    pcInfo->setCurrentWidget(!loc.isEmpty() && loc != QLatin1String("KXMC") ? tsOLD : tsNewFSEntry);
}

void TfrmVoviradudiror::closeEvent(QCloseEvent* e) {
    if (!FProgramEnded && !FFormClosed) {
        FFormClosed = true;
        FormClose();
    }
    e->accept();
}

void TfrmVoviradudiror::FormClose() {
    if (FState.NewPatient != 1)
        CallRemote(QString::fromLatin1(rpc::Unlock), {FState.PatientId});
    if (!FState.ProgressNoteId.isEmpty()) {
        const int answer =
            ShowMessageBox(QStringLiteral("You have a progress note, do you want to file it?"),
                           QStringLiteral("File Progress Note?"), mb::YesNo | mb::IconQuestion);
        if (answer == mb::IDYES) {
            if (FHooks.FileProgressNote)
                FHooks.FileProgressNote();
        } else {
            CallRemote(QString::fromLatin1(rpc::DeleteRecord), {FState.ProgressNoteId});
        }
    }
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
    const QObjectList children = Control->children();
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        if (auto* w = qobject_cast<QWidget*>(*it); w && !w->isWindow())
            w->setEnabled(Enable);
    }
    Control->setEnabled(Enable);
}

void TfrmVoviradudiror::SetStaticTextTabStopTrue() {
    auto stop = [this](const char* name) {
        if (QWidget* w = Named(QLatin1String(name)))
            SetTabStop(w, true);
    };
    auto stopWhileVisible = [this](const char* name) {
        if (QWidget* w = Named(QLatin1String(name)); w && !w->isHidden())
            SetTabStop(w, true);
    };
    auto stopWhileCaption = [this](const char* name) {
        if (auto* l = qobject_cast<QLabel*>(Named(QLatin1String(name))))
            SetTabStop(l, !l->text().isEmpty());
    };
    for (const char* n : {"lblPname", "lblComplex", "lblSSN", "lblMSG", "lblPMsg", "lblSign"})
        stop(n);
    stopWhileVisible("lblAutoPrimIndic");
    stopWhileVisible("lblAutoSecIndic");
    stop("lblTemp");
    for (const char* n : {"lblINRval", "lblINRdt", "lblSadr1", "lblSadr2", "lblSadr3", "lblCSZ", "lblNoDraw"})
        stopWhileCaption(n);
    for (const char* n :
         {"lblHfone",         "lblWfone",    "lbldenom",      "lblPCgoal", "lblPctOfVisits", "lblRSR",
          "lblHCT",           "lblHCTdate",  "memNewPtInst",  "chrtINR",   "lblNewPtInst",   "lblACAct",
          "lblComplications", "lblBleeding", "lblComplMajor", "memMinorC", "lblThrombosis",  "lblRecur",
          "lblPtsNotAtGoal",  "lblXPC",      "lblBOX"})
        stop(n);
    SetDosingTabOrders();
    for (const char* n :
         {"edtTotT", "edtTotM", "lblNINRval", "lblNidate", "lblNdate", "lblNTWDval", "lblRVLReminder"})
        stop(n);
}

void TfrmVoviradudiror::SetDosingTabOrders() {
    static const char* const order[] = {"edtCMSun", "edtCTMon", "edtCMMon", "edtCTTue", "edtCMTue",
                                        "edtCTWed", "edtCMWed", "edtCTThu", "edtCMThu", "edtCTFri",
                                        "edtCMFri", "edtCTSat", "edtCMSat", "edtTotT",  "edtTotM"};
    QWidget* previous = nullptr;
    for (const char* name : order) {
        QWidget* w = Named(QLatin1String(name));
        if (!w)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

void TfrmVoviradudiror::ToggleDemVisible() {
    for (const char* name : {"btnRemind", "chrtINR", "gbxLastHCT", "gbxPC", "gbxShow"}) {
        if (QWidget* w = Named(QLatin1String(name)))
            w->setVisible(w->isHidden());
    }
}

// ---- menus ----

namespace {
// Only the three edit classes can be read-write; anything else counts as read-only.
bool IsReadOnlyEdit(QWidget* w) {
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
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText();
}
} // namespace

void TfrmVoviradudiror::mnuEditClick() {
    QWidget* focused = QApplication::focusWidget();
    FEditCtrl = IsEditControl(focused) ? focused : nullptr;
    QWidget* e = FEditCtrl;
    const bool cut = e && SelectionLength(e) > 0;
    mnuUndo->setEnabled(e && CanUndo(e));
    mnuCut->setEnabled(cut);
    mnuCopy->setEnabled(cut);
    mnuPaste->setEnabled(e && !IsReadOnlyEdit(e) && ClipboardHasText());
}

void TfrmVoviradudiror::mnuUndoClick() {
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
    if (!FEditCtrl || IsReadOnlyEdit(FEditCtrl))
        return;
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
    pcMain->setCurrentWidget(tsExit);
    if (FState.NewPatient != 1)
        tsExit->setFocus();
}

void TfrmVoviradudiror::mnuUtilitiesClick() {
    pcMain->setCurrentWidget(tsSTAT);
    tsSTAT->setFocus();
}

void TfrmVoviradudiror::mnuTessalineHelpClick() {
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    if (FHooks.ShowHelp)
        FHooks.ShowHelp(0);
}

// ---- pages ----

void TfrmVoviradudiror::PageShown(QWidget* page) {
    if (page == tsExit && FHooks.tsExitShow)
        FHooks.tsExitShow();
    else if (page == tsFlow && FHooks.tsFlowShow)
        FHooks.tsFlowShow();
}

void TfrmVoviradudiror::PageLeft(QWidget* page) {
    if (page == tsFlow && FHooks.tsFlowHide)
        FHooks.tsFlowHide();
    else if (page == tsUp && FHooks.tsUpHide)
        FHooks.tsUpHide();
}

void TfrmVoviradudiror::pcMainChange() {
    ReturnToNormalStyle();
    if (cbxSite->Text().isEmpty()) {
        ShowMessageBox(QStringLiteral("Must have a Clinic selected to proceed."),
                       QStringLiteral("Clinic Required"), mb::OK | mb::IconWarning);
        pcMain->setCurrentWidget(tsDem);
        cbxSite->setFocus();
    }
}

void TfrmVoviradudiror::pcInfoChange(QWidget* page) {
    if (page == tsNewFSEntry)
        btnNEntryClick();
}

void TfrmVoviradudiror::btnNEntryClick() {
    if (FHooks.btnNEntryClick)
        FHooks.btnNEntryClick();
}

bool TfrmVoviradudiror::eventFilter(QObject* watched, QEvent* e) {
    if (watched == tsDem && e->type() == QEvent::MouseButtonPress)
        ReturnToNormalStyle();
    return QMainWindow::eventFilter(watched, e);
}
