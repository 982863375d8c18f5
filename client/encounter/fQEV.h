#pragma once
// The "Service Connection" dialog: the patient's service-connection summary and
// the questions that apply to this visit. One instance lives for the run.
#include "mVisitRelated.h"

#include <QDialog>

class QPlainTextEdit;
class QPushButton;
class TfraVisitRelated;

class TfrmQEV : public QDialog {
    Q_OBJECT
public:
    // The modal results the dialog ends with; Retry asks for it to be shown again.
    enum TModalResult { mrCancel = QDialog::Rejected, mrOK = QDialog::Accepted, mrRetry = 4 };

    // Answers are the run's service-connection answers, read and written by the dialog.
    TfrmQEV(TQEVData& Answers, QWidget* parent = nullptr);

    // Fresh server data for the patient and visit, then the boxes from the answers.
    void initialize(const QString& PtId, const QString& EncDt, const QString& EncLoc);
    void FormShow();
    void btnOKClick();
    void memSvcConnEnter();

    // The conditions last received from the server.
    const TSCConditions& SCConditions() const { return FSCCond; }

    QPlainTextEdit* memSvcConn = nullptr;
    TfraVisitRelated* fraVisitRelated = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    TQEVData& FAnswers;
    TSCConditions FSCCond;
};
