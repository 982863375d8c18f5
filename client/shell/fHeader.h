#pragma once
// The window's header: the patient, the status texts, the indication, goal and
// clinic boxes, the last INR and the contact data. The clinic settings fill the
// boxes, the record load and the visit pages the INR, the preferences the status
// texts; each through the methods below.
#include <QColor>
#include <QDate>
#include <QFrame>

class QFormLayout;
class QGroupBox;
class QLabel;
class TQWComboBox;

class THeader : public QFrame {
    Q_OBJECT
public:
    explicit THeader(QWidget* parent);

    void SetPatient(const QString& name, const QString& dashedIdentifier);

    TQWComboBox* IndicationBox() const { return FIndic; }
    TQWComboBox* GoalBox() const { return FGoal; }
    TQWComboBox* ClinicBox() const { return FSite; }
    // The form holding the three boxes, where the clinic settings add their rows.
    QFormLayout* SettingsForm() const { return FSettings; }
    QString IndicationText() const;
    QString GoalText() const;
    QString ClinicText() const;

    // The last INR shown and the caption above it. The value is kept in the
    // server's form ("2.5") and shown in the workstation's; the date is a day,
    // shown in the workstation's short date form (InrDate is that shown text).
    QString InrValue() const;
    QString InrDate() const;
    QDate InrDay() const { return FInrDay; }
    void SetInrValue(const QString& wireValue);
    void SetInrDate(const QDate& day);
    void SetInrCaption(const QString& caption);
    void SetInrDateTabStop(bool stop);
    // The INR panel coloured against the goal.
    void PaintInr(const QColor& panel, const QColor& text);

    // The status texts under the name. An empty complexity text hides it.
    void ShowComplexity(const QString& text);
    void HideComplexity();
    void SetSignText(const QString& text);
    void ShowTempText(const QString& text);
    void SetMessageText(const QString& text);

    // The contact data box and the box of persons who may take a message: the
    // record load and the preferences place their labels there.
    QGroupBox* ContactBox() const { return FContact; }
    QWidget* PersonsBox() const;

    // The static texts a screen reader should reach with the tab key, and those it
    // should reach only while they show a text.
    QList<QWidget*> StaticTexts() const;
    QList<QWidget*> CaptionTexts() const;

private:
    QLabel* lblPname = nullptr;
    QLabel* lblSSN = nullptr;
    QLabel* lblComplex = nullptr;
    QLabel* lblMSG = nullptr;
    QLabel* lblSign = nullptr;
    QLabel* lblTemp = nullptr;
    TQWComboBox* FIndic = nullptr;
    TQWComboBox* FGoal = nullptr;
    TQWComboBox* FSite = nullptr;
    QFormLayout* FSettings = nullptr;
    QFrame* pnlINR = nullptr;
    QLabel* lblLastINR = nullptr;
    QLabel* lblINRval = nullptr;
    QLabel* lblINRdt = nullptr;
    QString FInrValue;
    QDate FInrDay;
    QGroupBox* FContact = nullptr;
    class QScrollArea* sbxPMsg = nullptr;
};
