#pragma once
// The diagnosis lexicon search: a term is looked up in the server's lexicon,
// the entries are shown as a tree, and the chosen one comes back as
// code^text^internal number^code system.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class TLexTreeItem;
class TTreeGridFrame;

class TfrmQEVLex : public QDialog {
    Q_OBJECT
public:
    explicit TfrmQEVLex(QWidget* owner = nullptr);

    QLabel* lblSearch = nullptr;
    QLineEdit* txtSearch = nullptr;
    QPushButton* cmdSearch = nullptr;
    QLabel* lblSelect = nullptr;
    TTreeGridFrame* tgfLex = nullptr;
    QPushButton* cmdExtendedSearch = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    QLabel* lblStatus = nullptr;

    int FLexApp = 12;
    bool FSuppressCodes = false;
    QString FCode;
    double FDate = 0;
    QString FICDVersion;
    bool FI10Active = false;
    bool FExtend = false;
    QString FMessage;
    bool FSingleCodeSys = true;
    QString FCodeSys;

    // Sets the application's caption and label, then the code set.
    void SetLexApp(int LexApp);
    // Lays the dialog out for the values set; runs the search at once when asked.
    void FormShow();

    void txtSearchChange();
    void cmdSearchClick();
    void cmdExtendedSearchClick();
    void cmdOKClick();
    void tgfLextvExpanding(TLexTreeItem* item);
    void tgfLextvChange();
    void tgfLextvEnterExit();
    void tgfLextvDblClick(TLexTreeItem* item);

private:
    QString DisplayName() const;
    QString SearchLabel() const;
    void DoSearch();
    void FillTree(const QStringList& lines);
    void FitWidth();
    void SetDefault(QPushButton* button);
    QWidget* Owner() const;
};

// Shows the search modally; Code gets the chosen entry, or stays empty.
void LexiconLookup(QString& Code, int LexApp, bool DefaultExtend, bool I10Active, const QString& AMessage,
                   double ADate, QWidget* owner = nullptr);
// Whether the term reads as a decimal number (the locale's decimal separator accepted).
bool isNumeric(const QString& text);
