#pragma once
// The co-signer dialog (also the ordering-provider choice for lab orders) and the
// progress note machinery: creating the note, the cosigner check, the signature
// check, signing at completion or close, deleting an unwanted note and resolving
// a pending consult with the signed note.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class TQWListBox;
struct TProgramState;

// Where the note machinery meets the rest of the program. Each hook is optional.
struct TNoteHooks {
    std::function<void()> SetEClinic;         // chooses EncounterLocation and EncounterClass
    std::function<QString()> SignatureCode;   // the note editor's signature field (edtSigDC)
    std::function<bool()> OrderInr, OrderCbc; // "Order Local &INR draw", "Order Local C&BC"
    std::function<void(const QString& patient, const QString& provider, const QString& kind)> PlaceLabOrder;
    std::function<void()> CloseMainWindow;
};

class TfrmCosign : public QDialog {
    Q_OBJECT
public:
    TfrmCosign(TProgramState& state, TNoteHooks& hooks, QWidget* owner = nullptr);

    QString DefaultCosigner;
    QString ChosenCosignerLine;

    QLabel* pnlTop = nullptr;
    QLineEdit* edtCoSign = nullptr;
    TQWListBox* lbCoSign = nullptr;
    QPushButton* butCoSign = nullptr;
    QPushButton* butXCoSign = nullptr;

    void FormShow();
    void edtCoSignChange();
    void edtCoSignKeyPress();
    void edtCoSignKeyUp(int key);
    void lbCoSignClick();
    void butCoSignClick();
    void butXCoSignClick();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void TakeLine(const QString& line);
    TProgramState& FState;
    TNoteHooks& FHooks;
};

// The note machinery of one run; the consult panel sits on the page given.
class TProgressNotes : public QObject {
    Q_OBJECT
public:
    TProgressNotes(TProgramState& state, QWidget* consultPage, QWidget* owner = nullptr);

    TNoteHooks Hooks;
    TfrmCosign* frmCosign = nullptr;

    // Consult panel.
    QWidget* pnlConsult = nullptr;
    TQWListBox* lbxConsult = nullptr;
    QPushButton* btnConsult = nullptr;
    QPushButton* btnCanCon = nullptr;

    // The note text list: one item per line under "TEXT",n,0.
    static QStringList NoteTextSubscripts(int count);

    bool CheckSignatureCode(const QString& Code);
    void CreateNote(const QStringList& Lines);
    QString CheckCosigner(const QString& NoteTitle);
    void SignNote();
    void OfferPendingConsults();
    void btnConsultClick();
    void btnCanConClick();

private:
    TProgramState& FState;
};
