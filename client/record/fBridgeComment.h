#pragma once
// The bridging comment editor: one instance for the whole run, shown modally
// from the Pt Preferences tab.
#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TBridgeCommentDlg : public QDialog {
    Q_OBJECT
public:
    explicit TBridgeCommentDlg(QWidget* parent = nullptr);

    // The memo's lines as the user sees them (a final line break opens no line).
    QStringList Lines() const;
    void SetLines(const QStringList& lines);
    void Clear();

    QLabel* lblComments = nullptr;
    QPlainTextEdit* memBridgeComments = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
};
