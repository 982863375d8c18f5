#pragma once
// Help > About: the program's version resource, when it was built and the CRC of
// the program file, so support can tell exactly which build a workstation runs.
#include <QDialog>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class TfrmAboutQRN : public QDialog {
    Q_OBJECT
public:
    // programFile is the file whose CRC is shown (the running program unless given).
    explicit TfrmAboutQRN(QWidget* parent = nullptr, const QString& programFile = QString());

    QFrame* pnlLogo = nullptr;
    QLabel* Logo = nullptr;
    QLabel* lblProductName = nullptr;
    QLabel* lblFileVersion = nullptr;
    QLabel* lblCompanyName = nullptr;
    QLabel* lblComments = nullptr;
    QLabel* lblCRC = nullptr;
    QLabel* lblFileDescription = nullptr;
    QLabel* lblInternalName = nullptr;
    QLabel* lblOriginalFileName = nullptr;
    QPlainTextEdit* lblLegalCopyright = nullptr;
    QPlainTextEdit* lbl508Notice = nullptr;
    QPushButton* cmdOK = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
};

// "Compiled mm/dd/yyyy" for a link time in seconds since 1 January 1970.
QString CompiledText(qint64 linkTime);

// Shows the About window modally and releases it.
void ShowAbout();
