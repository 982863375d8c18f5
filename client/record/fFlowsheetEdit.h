#pragma once
// The edit mode of the Flowsheet tab: correcting a filed entry (date, INR,
// notice, comments), striking its complications or deleting it, filed at once
// with "PLOV1 LOG" and shown in the history grid without a reload.
#include <QObject>
#include <QString>
#include <QStringList>

class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TFlowsheetArea;
class IShell;

// The closing next-draw line of an entry's comments, taken out while they are
// edited. Lines is changed in place; Trailer is set when one was found.
struct TTrailerSplit {
    QStringList Lines;
    QString Trailer;
    bool Found = false;
};
TTrailerSplit SplitTrailer(const QStringList& comments);

// Empty, or an INR as a laboratory reports it: a number from 0 to 20, with an
// optional ">" or "<" in front.
bool IsEditInrText(const QString& text);

class TFlowsheetEditArea : public QObject {
    Q_OBJECT
public:
    TFlowsheetEditArea(IShell& shell, TFlowsheetArea& flowsheet);

    void btnEditClick();
    void btnEditOKClick();
    void btnEditCanClick();
    void ckbEditDelClick();
    // Grid row r (1 = first entry) selected in edit mode.
    void LoadEntry(int row);
    bool InEditMode() const;

    QGroupBox* gbxEdit = nullptr;
    QDateEdit* dtpEdit = nullptr;
    QLineEdit* edtEditINR = nullptr;
    QLineEdit* edtPN = nullptr;
    QLineEdit* edtTWD = nullptr;
    QPlainTextEdit* memEDIT = nullptr;
    QLabel* lblEditDuz = nullptr;
    QCheckBox* ckbEditDel = nullptr;
    QCheckBox* ckbEditCompR = nullptr;
    QPushButton* btnEditOK = nullptr;
    QPushButton* btnEditCan = nullptr;

    // The edit state of the entry being edited.
    int EditRow = 0;
    QString EditEntryNumber;
    QString EditEntryDate;
    QString EditTrailer;

private:
    void LeaveEditMode();
    void CloseEditGroup();
    QStringList EditorLines() const;
    // Validates, asks, files and updates the grid; false when nothing was filed.
    bool FileEdit();

    IShell& FMain;
    TFlowsheetArea& FFlow;
    // The entry's comments as loaded, put back when the edit is not filed.
    QStringList FLoadedComments;
    int FLoadedEntry = -1;
};
