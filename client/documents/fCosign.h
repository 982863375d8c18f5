#pragma once
// The co-signer dialog (also the ordering-provider choice for lab orders) and the
// progress note machinery: creating the note, the cosigner check, the signature
// check, signing at completion or close, deleting an unwanted note and resolving
// a pending consult with the signed note.
#include <QDialog>
#include <QString>
#include <QStringList>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class TQWListBox;
struct TProgramState;

// What the note machinery asks of the rest of the program. Each is set by the
// part that owns it; an unset one answers as if nothing were there.

// The visit's encounter location and class (the completion's SetEClinic).
class IEncounterClinic {
public:
    virtual ~IEncounterClinic() = default;
    virtual void SetEClinic() = 0;
};

// The signature code typed in the note editor (edtSigDC). Read only when signing.
class ISignatureSource {
public:
    virtual ~ISignatureSource() = default;
    virtual QString SignatureCode() const = 0;
};

// The Exit tab's order boxes and the placing of a lab order (the completion's).
class ILabOrders {
public:
    virtual ~ILabOrders() = default;
    virtual bool OrderInr() const = 0; // "Order Local &INR draw"
    virtual bool OrderCbc() const = 0; // "Order Local C&BC"
    virtual void PlaceLabOrder(const QString& PatientId, const QString& Provider,
                               const QString& OrderKind) = 0;
};

class TfrmCosign : public QDialog {
    Q_OBJECT
public:
    TfrmCosign(TProgramState& state, QWidget* owner = nullptr);

    // Where mode 2 places the orders in the chosen provider's name.
    void SetLabOrders(ILabOrders* orders) { FOrders = orders; }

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
    ILabOrders* FOrders = nullptr;
};

// The note machinery of one run; the consult panel sits on the page given.
class TProgressNotes : public QObject {
    Q_OBJECT
public:
    TProgressNotes(TProgramState& state, QWidget* consultPage, QWidget* owner = nullptr);

    TfrmCosign* frmCosign = nullptr;

    void SetEncounterClinic(IEncounterClinic* clinic) { FClinic = clinic; }
    void SetSignatureSource(ISignatureSource* source) { FSignature = source; }
    void SetLabOrders(ILabOrders* orders);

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

    // The close handling of the main window: a note not yet signed is offered
    // ("File Progress Note?"): Yes signs it, No deletes it. A signed note is never
    // offered, so it is never deleted.
    void FileNoteOnClose();

signals:
    // A consult was resolved or cancelled: the main window is to close.
    void CloseRequested();

private:
    TProgramState& FState;
    IEncounterClinic* FClinic = nullptr;
    ISignatureSource* FSignature = nullptr;
    bool FNoteSigned = false; // ProgressNoteId is signed and waits only for its consult
};
