#pragma once
// The verify-code change window.
#include "uVCEdit.h"

#include <QDialog>
#include <exception>

class QLineEdit;
class QPushButton;

class TfrmVCEdit : public QDialog {
    Q_OBJECT
public:
    TfrmVCEdit(TSignonBroker& Broker, const QString& OldCode, QWidget* parent = nullptr);

    // Shows the window modally: true when the server accepted a new code. An error
    // while talking to the server closes the window and is raised again.
    static bool Run(TSignonBroker& Broker, const QString& OldCode);

    TVCEdit& Edit() { return FEdit; }

    QLineEdit* edtOldVC = nullptr;
    QLineEdit* edtNewVC = nullptr;
    QLineEdit* edtConfirmVC = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnHelp = nullptr;

public slots:
    void btnOKClick();
    void btnCancelClick();
    void btnHelpClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    void UpdateDefault();
    TVCEdit FEdit;
    bool FNewChanged = false;
    bool FCancelling = false;
    std::exception_ptr FError;
};
