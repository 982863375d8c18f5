/*
 * Builds the encounter group on the Exit page, turns its choices into the visit's coding and files
 * the encounter when the visit is completed. The coding passes through the shared program state:
 * DeriveVisitCoding writes the visit type, class and location there, and FileEncounter later reads
 * them, so the derivation has to run first. The "do not file" box overrides the coding and makes
 * the filing step succeed without doing anything. The service-connection dialog is created on
 * demand and kept, and it works on the answers held in the same state.
 */
#include "fEncounter.h"

#include "rEncounter.h"

#include "fHeader.h"
#include "fQEV.h"
#include "fQWControls.h"
#include "mVisitRelatedGui.h"
#include "uProgramState.h"
#include "uShell.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

// The widgets are held as plain pointers because their Qt parents delete them. The group starts
// disabled with "do not file" checked, and ApplyEncounterFiling changes both together.
TEncounterArea::TEncounterArea(IShell& shell) : QObject(shell.Window()), Main(shell), S(shell.State()) {
    // Every control is a direct child of the group: the clinic settings enable and
    // disable them together.
    gbxQEV = new QGroupBox(QStringLiteral("QEV Data"), Main.Page(TPage::Exit));
    gbxQEV->setObjectName(QStringLiteral("gbxQEV"));
    // Qt makes radio buttons with the same parent exclusive, so the phone and office rows form one
    // choice: checking an office visit unchecks a phone call.
    auto radio = [this](const char* name, const QString& text) {
        auto* r = new QRadioButton(text, gbxQEV);
        r->setObjectName(QLatin1String(name));
        return r;
    };
    lblPhone = new QLabel(QStringLiteral("Phone:"), gbxQEV);
    lblPhone->setObjectName(QStringLiteral("lblPhone"));
    lblOffice = new QLabel(QStringLiteral("Office:"), gbxQEV);
    lblOffice->setObjectName(QStringLiteral("lblOffice"));
    rbPhoneS = radio("rbPhoneS", QStringLiteral("&simple"));
    rbPhoneC = radio("rbPhoneC", QStringLiteral("co&mplex"));
    rbLetter = radio("rbLetter", QStringLiteral("&letter sent"));
    rbOVisit = radio("rbOVisit", QStringLiteral("i&nitial office"));
    rbSoffice = radio("rbSoffice", QStringLiteral("subse&quent office"));
    rbOclass = radio("rbOclass", QStringLiteral("&orientation class"));
    // On screen the row label supplies the word "Phone"; a screen reader landing on the button
    // alone would otherwise hear just "simple" or "complex".
    rbPhoneS->setAccessibleName(QStringLiteral("Phone simple"));
    rbPhoneC->setAccessibleName(QStringLiteral("Phone complex"));
    ckbNone = new QCheckBox(QStringLiteral("Do not file data for this visit"), gbxQEV);
    ckbNone->setObjectName(QStringLiteral("ckbNone"));
    // The clinic's parameters name the code system once they are read.
    lblICDPrim = new QLabel(QStringLiteral("Primary ICD-9:"), gbxQEV);
    lblICDPrim->setObjectName(QStringLiteral("lblICDPrim"));
    edtICDPrimCode = new QLineEdit(gbxQEV);
    edtICDPrimCode->setObjectName(QStringLiteral("edtICDPrimCode"));
    // Read-only because the code is chosen in the header; SetDiagnosisCode brings it here, and
    // FileEncounter sends what this field holds.
    edtICDPrimCode->setReadOnly(true);
    edtICDPrimCode->setMaximumWidth(90);
    lblICDPrim->setBuddy(edtICDPrimCode);

    auto* grid = new QGridLayout(gbxQEV);
    grid->addWidget(lblPhone, 0, 0);
    grid->addWidget(rbPhoneS, 0, 1);
    grid->addWidget(rbPhoneC, 0, 2);
    grid->addWidget(rbLetter, 0, 3);
    grid->addWidget(lblOffice, 1, 0);
    grid->addWidget(rbOVisit, 1, 1);
    grid->addWidget(rbSoffice, 1, 2);
    grid->addWidget(rbOclass, 1, 3);
    grid->addWidget(lblICDPrim, 2, 0);
    grid->addWidget(edtICDPrimCode, 2, 1);
    grid->addWidget(ckbNone, 2, 2, 1, 2);

    // If the page's layout is not a box layout the cast gives null, and the group stays a child of
    // the page without being placed by a layout.
    if (auto* layout = qobject_cast<QBoxLayout*>(Main.Page(TPage::Exit)->layout()))
        layout->addWidget(gbxQEV);
    // Nothing is filed until the clinic's parameters say that this clinic files encounters.
    ckbNone->setChecked(true);
    // Runs last, when all the controls of the group exist.
    Main.EnableChildControls(gbxQEV, false);
}

// The null check makes repeated calls harmless, so FileEncounter can call this whether or not the
// dialog was made at start. The dialog keeps a reference to S.SCAnswers, so the state must outlive
// it.
void TEncounterArea::CreateQEVDlg() {
    if (!FQEVDlg)
        FQEVDlg = new TfrmQEV(S.SCAnswers, Main.Window());
}

QString TEncounterArea::DiagnosisCode() const {
    // The header's code field, which this one mirrors.
    return edtICDPrimCode->text();
}

// The box is the inverse of the setting: with filing on it is unchecked and FileEncounter goes
// ahead; with filing off it is checked and FileEncounter returns at once.
void TEncounterArea::ApplyEncounterFiling(bool filing) {
    Main.EnableChildControls(gbxQEV, filing);
    ckbNone->setChecked(!filing);
}

// Qt also reports the group as disabled while a widget above it is disabled.
bool TEncounterArea::FilingEnabled() const {
    return gbxQEV->isEnabled();
}

void TEncounterArea::SetDiagnosisCode(const QString& code) {
    edtICDPrimCode->setText(code);
}

void TEncounterArea::SetDiagnosisCaption(const QString& caption) {
    lblICDPrim->setText(caption);
}

// Reads the buttons and the clinic's parameters and overwrites three fields of the state. With no
// button checked the visit type stays empty, the class is "A" and the location is the first one.
void TEncounterArea::DeriveVisitCoding() {
    const TClinicParameters& p = S.ClinicParameters;
    S.VisitTypeCode.clear();
    // The later buttons win, should more than one be checked.
    const std::pair<QRadioButton*, const QString*> codes[] = {
        {rbPhoneS, &p.VisitCodePhoneSimple},      {rbPhoneC, &p.VisitCodePhoneComplex},
        {rbOVisit, &p.VisitCodeInitialOffice},    {rbSoffice, &p.VisitCodeSubsequentOffice},
        {rbOclass, &p.VisitCodeOrientationClass}, {rbLetter, &p.VisitCodeLetterSent},
    };
    for (const auto& c : codes)
        if (c.first->isChecked())
            S.VisitTypeCode = *c.second;
    // A letter counts as remote like the two phone calls, while an orientation class counts as an
    // office visit. With "letter sent" checked the class becomes "T" and the location is entry 1
    // of the list.
    const bool remote = rbPhoneS->isChecked() || rbPhoneC->isChecked() || rbLetter->isChecked();
    S.EncounterClass = remote ? QStringLiteral("T") : QStringLiteral("A");
    S.EncounterLocation = p.EncounterLocations.value(remote ? 1 : 0);
    // Comes last so that it replaces the type and location set above. The class is kept: a simple
    // phone call with this box checked ends as type "0", class "T" and location entry 2.
    if (ckbNone->isChecked()) {
        S.VisitTypeCode = QStringLiteral("0");
        S.EncounterLocation = p.EncounterLocations.value(2);
    }
}

// Expects the patient, the encounter time and the derived coding to be in the state already.
bool TEncounterArea::FileEncounter() {
    if (ckbNone->isChecked())
        return true;
    CreateQEVDlg();
    TfrmQEV& dlg = *FQEVDlg;
    // Called once, before the loop. Inside it, each retry would ask the server again and set the
    // boxes anew.
    dlg.initialize(S.PatientId, S.EncounterDateTime, S.EncounterLocation);
    if (dlg.SCConditions().AskAny) {
        int result = TfrmQEV::mrRetry;
        // A missing answer brings the dialog back with the boxes as they were left.
        while (result == TfrmQEV::mrRetry)
            result = dlg.exec();
        if (result != TfrmQEV::mrOK)
            return false;
    }
    // Set after the questions, so a cancelled completion leaves the earlier value in place.
    S.FiledIndication = Main.Header().IndicationText();

    const TClinicParameters& p = S.ClinicParameters;
    TEncounterFiling f;
    f.PatientId = S.PatientId;
    f.UserId = S.UserId;
    f.ChosenCosignerId = S.ChosenCosignerId;
    f.CreditCode = p.EncounterCreditCode;
    f.VisitTypeCode = S.VisitTypeCode;
    f.DiagnosisCode = DiagnosisCode();
    f.EncounterLocation = S.EncounterLocation;
    f.EncounterDateTime = S.EncounterDateTime;
    f.EncounterClass = S.EncounterClass;
    f.FiledIndication = S.FiledIndication;
    f.AutoPrimaryCode = p.AutoPrimaryIndicationCode;
    f.AutoPrimaryText = p.AutoPrimaryIndicationText;
    f.AutoSecondaryCode = p.AutoSecondaryIndicationCode;
    f.AutoSecondaryText = p.AutoSecondaryIndicationText;
    FileEncounterData(QevSetParams(f, S.SCAnswers));
    return true;
}

// Changes the check box alone; the enabled state of the group is left to SetGroupEnabled and
// ApplyEncounterFiling.
void TEncounterArea::SetNoEncounter(bool checked) {
    ckbNone->setChecked(checked);
}

void TEncounterArea::SetGroupEnabled(bool enabled) {
    Main.EnableChildControls(gbxQEV, enabled);
}

// As the buttons are exclusive, at most one of these six queries is true, and all are false until
// the user picks a visit type.
bool TEncounterArea::PhoneSimple() const {
    return rbPhoneS->isChecked();
}

bool TEncounterArea::PhoneComplex() const {
    return rbPhoneC->isChecked();
}

bool TEncounterArea::InitialOffice() const {
    return rbOVisit->isChecked();
}

bool TEncounterArea::SubsequentOffice() const {
    return rbSoffice->isChecked();
}

bool TEncounterArea::OrientationClass() const {
    return rbOclass->isChecked();
}

bool TEncounterArea::LetterSent() const {
    return rbLetter->isChecked();
}

bool TEncounterArea::NoEncounter() const {
    return ckbNone->isChecked();
}
