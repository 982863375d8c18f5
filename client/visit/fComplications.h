#pragma once
// The Complications page of Enter Information: the bleeding and thrombotic boxes,
// the comment lines and the date of the event. What is ticked is summed up in the
// program-wide complication score and in one caret-separated text, filed alone at
// once ("File complication and EXIT") or with the visit at completion.
#include <QDate>
#include <QObject>
#include <QString>
#include <array>
#include <functional>

class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class IShell;
struct TProgramState;

class TComplicationsArea : public QObject {
    Q_OBJECT
public:
    explicit TComplicationsArea(IShell& shell);
    // The complication date starts at today.
    void SetComplicationDate(const QDate& date);
    QDate ComplicationDate() const;
    // "File complication and EXIT" needs a patient on file.
    void SetFilingEnabled(bool enabled);
    // The static texts a screen reader should reach with the tab key.
    QList<QWidget*> StaticTexts() const;

    // The complication text: each ticked item followed by "^".
    QString complications() const;
    // The comment lines as the memo holds them (a final line break adds no line).
    QStringList CommentLines() const;

    // Handlers.
    void ckbMCDeathClick(QCheckBox* box); // every bleeding box
    void ckbTTClick();
    void ckbCCClick();
    void btnFileCClick();
    void btnCComClick();
    void btnXCompClick();
    void Complications1Click();

    // How the program ends after the complication alone was filed; replaceable so a
    // harness can watch it.
    std::function<void()> EndApplication;

    QLabel* lblCompDate = nullptr;
    QDateEdit* dtpComp = nullptr;
    QLabel* lblComplications = nullptr;
    QLabel* lblBleeding = nullptr;
    QLabel* lblComplMajor = nullptr;
    QLabel* lblComplMinor = nullptr;
    QLabel* lblThrombosis = nullptr;
    QLabel* lblRecur = nullptr;
    QLabel* lblRVLReminder = nullptr;
    QCheckBox* ckbMCDeath = nullptr;
    QCheckBox* ckbMCR = nullptr;
    QCheckBox* ckbMCH = nullptr;
    QCheckBox* ckbMChgb = nullptr;
    QCheckBox* ckbMCtran = nullptr;
    QCheckBox* ckbMCother = nullptr;
    QCheckBox* ckbMinorC = nullptr;
    QPlainTextEdit* memMinorC = nullptr;
    QCheckBox* ckbTT = nullptr;
    QCheckBox* ckbCC = nullptr;
    QGroupBox* gbxComments = nullptr;
    QPlainTextEdit* memMCother = nullptr;
    QPushButton* btnFileC = nullptr;
    QPushButton* btnCCom = nullptr;
    QPushButton* btnXComp = nullptr;

private:
    QCheckBox* NewBox(const QString& name, const QString& caption, const QString& hint);
    bool CommentsEmpty() const;

    IShell& FMain;
    TProgramState& S;
};
