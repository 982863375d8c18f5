/*
 * Builds the window's top strip and keeps what it shows. The constructor lays out five blocks from
 * left to right: patient and status lines, the three setting boxes, the last INR, contact data and
 * the message persons. Afterwards other areas change it through the setters, or fill the boxes and
 * containers it hands out. The INR value and day are kept as fields beside their labels, because
 * the labels hold only the workstation's form.
 */
#include "fHeader.h"

#include "fElidedLabel.h"
#include "fQWControls.h"
#include "uFormats.h"
#include "uWireFormats.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
QLabel* NewLabel(const QString& name, const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

QLabel* NewElidedLabel(const QString& name, QWidget* parent) {
    auto* l = new TElidedLabel(parent);
    l->setObjectName(name);
    return l;
}

TQWComboBox* NewCombo(const QString& name, QWidget* parent) {
    auto* c = new TQWComboBox(parent);
    c->setObjectName(name);
    c->setMinimumWidth(160);
    return c;
}

// Changes one colour role on a copy of the widget's palette and sets it back, so the other roles
// keep their colours.
void Paint(QWidget* w, QPalette::ColorRole role, const QColor& colour) {
    QPalette p = w->palette();
    p.setColor(role, colour);
    w->setPalette(p);
}

void SetTabStop(QWidget* w, bool on) {
    const int policy = w->focusPolicy();
    // Touches only the tab bit. A label with no focus policy becomes tab-only, and one that also
    // takes focus by click keeps that when the tab stop is removed.
    w->setFocusPolicy(Qt::FocusPolicy(on ? (policy | Qt::TabFocus) : (policy & ~Qt::TabFocus)));
}
} // namespace

THeader::THeader(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("pnlTop"));
    setFrameShape(QFrame::StyledPanel);
    auto* top = new QHBoxLayout(this);
    top->setContentsMargins(8, 6, 8, 6);

    // Patient and status, one text a line. The status texts are long sentences: they
    // are cut to the room there is (whole text as tooltip) rather than widen the window.
    auto* who = new QVBoxLayout;
    who->setSpacing(2);
    lblPname = NewElidedLabel(QStringLiteral("lblPname"), this);
    QFont big = lblPname->font();
    big.setPointSize(big.pointSize() + 3);
    big.setBold(true);
    lblPname->setFont(big);
    lblSSN = NewElidedLabel(QStringLiteral("lblSSN"), this);
    lblComplex = NewElidedLabel(QStringLiteral("lblComplex"), this);
    lblSign = NewElidedLabel(QStringLiteral("lblSign"), this);
    lblTemp = NewElidedLabel(QStringLiteral("lblTemp"), this);
    lblMSG = NewElidedLabel(QStringLiteral("lblMSG"), this);
    who->addWidget(lblPname);
    who->addWidget(lblSSN);
    for (QLabel* l : {lblComplex, lblSign, lblTemp, lblMSG}) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        who->addWidget(l);
    }
    // These lines start hidden and take no room until a text is set; the complexity line is left
    // visible.
    for (QLabel* l : {lblSign, lblTemp, lblMSG})
        l->hide();
    who->addStretch(1);
    // The stretch factors share out spare width: two parts each for this column and the settings,
    // one each for contact data and persons, none for the INR panel.
    top->addLayout(who, 2);

    // Indication, goal and clinic.
    FSettings = new QFormLayout;
    FSettings->setLabelAlignment(Qt::AlignRight);
    // The boxes take the room there is, so long indications stay readable on wide screens.
    FSettings->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    FIndic = NewCombo(QStringLiteral("cbxIndic"), this);
    FGoal = NewCombo(QStringLiteral("cbxINRGoal"), this);
    FSite = NewCombo(QStringLiteral("cbxSite"), this);
    // A combo box is otherwise read by its current value; the labels beside them say what they are.
    FIndic->setAccessibleName(QStringLiteral("Indication"));
    FGoal->setAccessibleName(QStringLiteral("INR Goal"));
    FSite->setAccessibleName(QStringLiteral("Clinic"));
    FSettings->addRow(NewLabel(QStringLiteral("lblIndicCap"), QStringLiteral("Indication:"), this), FIndic);
    FSettings->addRow(NewLabel(QStringLiteral("lblINRGoalCap"), QStringLiteral("INR Goal:"), this), FGoal);
    FSettings->addRow(NewLabel(QStringLiteral("lblSiteCap"), QStringLiteral("Clinic:"), this), FSite);
    top->addLayout(FSettings, 2);

    // Last INR.
    pnlINR = new QFrame(this);
    pnlINR->setObjectName(QStringLiteral("pnlINR"));
    pnlINR->setFrameShape(QFrame::Panel);
    pnlINR->setFrameShadow(QFrame::Sunken);
    // Without this the panel would not fill itself with its Window colour, and the background set
    // by PaintInr would not show.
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
    FContact = new QGroupBox(QStringLiteral("Contact Information"), this);
    FContact->setObjectName(QStringLiteral("gbxContactInfo"));
    // No fixed minimum: the box is as wide as its widest line, so a phone number is never cut.
    new QVBoxLayout(FContact);
    top->addWidget(FContact, 1);

    sbxPMsg = new QScrollArea(this);
    sbxPMsg->setObjectName(QStringLiteral("sbxPMsg"));
    // Lets the contents widget follow the width of the scroll area instead of staying at its own
    // size hint.
    sbxPMsg->setWidgetResizable(true);
    sbxPMsg->setFrameShape(QFrame::NoFrame);
    sbxPMsg->setMinimumWidth(160);
    auto* pmsg = new QWidget;
    pmsg->setObjectName(QStringLiteral("sbxPMsgContents"));
    new QVBoxLayout(pmsg);
    // The scroll area takes ownership of the contents widget, which is why that is created without
    // a parent.
    sbxPMsg->setWidget(pmsg);
    top->addWidget(sbxPMsg, 1);
}

void THeader::SetPatient(const QString& name, const QString& dashedIdentifier) {
    lblPname->setText(name + QLatin1Char(' '));
    lblSSN->setText(dashedIdentifier);
}

QString THeader::IndicationText() const {
    return FIndic->Text();
}

QString THeader::GoalText() const {
    return FGoal->Text();
}

QString THeader::ClinicText() const {
    return FSite->Text();
}

// Returns the value as the server wrote it, not the label's text, so it can be compared or sent
// back without converting.
QString THeader::InrValue() const {
    return FInrValue;
}

// Reads the label, so it is empty when no valid day was set. InrDay gives the date itself.
QString THeader::InrDate() const {
    return lblINRdt->text();
}

// Field and label are set together; writing to the label alone would leave InrValue with the old
// number.
void THeader::SetInrValue(const QString& wireValue) {
    FInrValue = wireValue;
    lblINRval->setText(wire::ToShown(wireValue));
}

void THeader::SetInrDate(const QDate& day) {
    FInrDay = day;
    lblINRdt->setText(day.isValid() ? TWorkstationFormats::Instance().FormatShortDate(day) : QString());
    // A date label without a date is nothing to tab to.
    if (!day.isValid())
        SetTabStop(lblINRdt, false);
}

void THeader::SetInrCaption(const QString& caption) {
    lblLastINR->setText(caption);
}

// The background belongs to the panel and the text colour to each of its three labels, so both
// have to be painted.
void THeader::PaintInr(const QColor& panel, const QColor& text) {
    Paint(pnlINR, QPalette::Window, panel);
    for (QLabel* l : {lblINRdt, lblINRval, lblLastINR})
        Paint(l, QPalette::WindowText, text);
}

void THeader::ShowComplexity(const QString& text) {
    lblComplex->setText(text);
    lblComplex->show();
}

void THeader::HideComplexity() {
    lblComplex->hide();
}

void THeader::SetSignText(const QString& text) {
    lblSign->setText(text);
    // An empty line would only push the others down.
    lblSign->setVisible(!text.isEmpty());
}

// Unlike the sign and message lines, this one is shown whatever the text, and no method of this
// class hides it again.
void THeader::ShowTempText(const QString& text) {
    lblTemp->setText(text);
    lblTemp->show();
}

void THeader::SetMessageText(const QString& text) {
    lblMSG->setText(text);
    lblMSG->setVisible(!text.isEmpty());
}

// Gives the widget inside the scroll area, not the area itself: labels must go into its layout to
// scroll.
QWidget* THeader::PersonsBox() const {
    return sbxPMsg->widget();
}

// The labels stay owned by the header; callers get plain pointers to change focus behaviour, not
// to delete.
QList<QWidget*> THeader::StaticTexts() const {
    return {lblPname, lblComplex, lblSSN, lblMSG, lblSign, lblTemp};
}

// The caption above the value is not in the list.
QList<QWidget*> THeader::CaptionTexts() const {
    return {lblINRval, lblINRdt};
}

void THeader::SetInrDateTabStop(bool stop) {
    SetTabStop(lblINRdt, stop);
}
