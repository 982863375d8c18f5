/*
 * Lets the user change a verify code. The window gathers the old, new and confirming codes, while
 * FEdit judges them: OK hands the three texts to Submit, and the outcome decides whether the
 * window closes or which field is cleared and focused. Run shows the window modally and returns
 * the result. An exception in the OK or Help slot is parked in FError, closes the window and is
 * raised again by Run once the modal loop has ended.
 */
#include "fVCEdit.h"

#include "fDialogOwner.h"

#include "uMessageBox.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmVCEdit::TfrmVCEdit(TSignonBroker& Broker, const QString& OldCode, QWidget* parent)
    : QDialog(parent), FEdit(Broker, OldCode) {
    setObjectName(QStringLiteral("frmVCEdit"));
    setWindowTitle(TVCEdit::Caption());

    auto mkEdit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setEchoMode(QLineEdit::Password);
        connect(e, &QLineEdit::textChanged, this, &TfrmVCEdit::UpdateDefault);
        return e;
    };
    edtOldVC = mkEdit("edtOldVC");
    edtNewVC = mkEdit("edtNewVC");
    edtConfirmVC = mkEdit("edtConfirmVC");
    // A known old code is filled in and locked. setText already fires UpdateDefault here, before
    // btnOK exists.
    if (FEdit.OldCodeKnown()) {
        edtOldVC->setText(FEdit.OldCode());
        edtOldVC->setEnabled(false);
    }
    connect(edtNewVC, &QLineEdit::textChanged, this, [this] { FNewChanged = true; });
    edtNewVC->installEventFilter(this);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    // With autoDefault on, QDialog would make a focused button the default by itself; off, the
    // choice is left to UpdateDefault.
    btnOK->setAutoDefault(false);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    btnHelp = new QPushButton(QStringLiteral("&Help"), this);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    btnHelp->setAutoDefault(false);
    connect(btnOK, &QPushButton::clicked, this, &TfrmVCEdit::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmVCEdit::btnCancelClick);
    connect(btnHelp, &QPushButton::clicked, this, &TfrmVCEdit::btnHelpClick);

    auto* form = new QFormLayout;
    auto addRow = [this, form](const QString& caption, QLineEdit* edit) {
        auto* l = new QLabel(caption, this);
        l->setBuddy(edit);
        form->addRow(l, edit);
    };
    addRow(QStringLiteral("&Old verify code:"), edtOldVC);
    addRow(QStringLiteral("&New verify code:"), edtNewVC);
    addRow(QStringLiteral("Con&firm new verify code:"), edtConfirmVC);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnHelp);
    auto* main = new QVBoxLayout(this);
    main->addLayout(form);
    main->addLayout(buttons);
    UpdateDefault();
}

// Enter triggers OK once the three fields hold text; until then no button is the default.
void TfrmVCEdit::UpdateDefault() {
    if (!btnOK)
        return; // still being built
    btnOK->setDefault(!edtOldVC->text().isEmpty() && !edtNewVC->text().isEmpty() &&
                      !edtConfirmVC->text().isEmpty());
}

// Reports the new code when focus leaves its field, once per edit: tabbing through it again
// without typing reports nothing. The event still goes on to the line edit.
bool TfrmVCEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edtNewVC && event->type() == QEvent::FocusOut && FNewChanged) {
        FNewChanged = false;
        FEdit.NewCodeLeft(edtNewVC->text());
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmVCEdit::btnOKClick() {
    try {
        const TVCEdit::TOutcome out = FEdit.Submit(edtOldVC->text(), edtNewVC->text(), edtConfirmVC->text());
        if (out.Success) {
            accept();
            return;
        }
        // Clearing the new code from here is not the user's edit: the failure count stays.
        if (out.ClearNew) {
            // clear() emits textChanged, which sets FNewChanged, so the flag has to be reset after
            // it and not before.
            edtNewVC->clear();
            FNewChanged = false;
        }
        if (out.ClearConfirm)
            edtConfirmVC->clear();
        if (out.Focus == TVCEdit::TOutcome::NewCode)
            edtNewVC->setFocus();
        else if (out.Focus == TVCEdit::TOutcome::ConfirmCode)
            edtConfirmVC->setFocus();
    } catch (...) {
        // Exceptions must not travel through Qt's signal delivery. Calling the base reject
        // directly closes the window without FEdit.Cancel.
        FError = std::current_exception();
        FCancelling = true;
        QDialog::reject();
    }
}

void TfrmVCEdit::btnCancelClick() {
    reject();
}

// Escape and the close box arrive here too. The flag is set before Cancel, so a nested reject
// cannot cancel twice.
void TfrmVCEdit::reject() {
    if (!FCancelling) {
        FCancelling = true;
        FEdit.Cancel();
    }
    QDialog::reject();
}

void TfrmVCEdit::btnHelpClick() {
    try {
        ShowMessageBox(FEdit.HelpText(), TVCEdit::Caption(), mb::OK | mb::IconInformation);
    } catch (...) {
        FError = std::current_exception();
        FCancelling = true;
        QDialog::reject();
    }
}

bool TfrmVCEdit::Run(TSignonBroker& Broker, const QString& OldCode) {
    TfrmVCEdit form(Broker, OldCode, DialogOwner());
    KeepAboveOwner(&form);
    const bool ok = form.exec() == QDialog::Accepted;
    // The codes are wiped from the fields before a parked error is rethrown, so a failed change
    // clears them like an accepted or cancelled one.
    form.edtOldVC->clear();
    form.edtNewVC->clear();
    form.edtConfirmVC->clear();
    if (form.FError)
        std::rethrow_exception(form.FError);
    return ok;
}
