#pragma once
// The division window of the sign-on.
#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;

class TSelDivForm : public QDialog {
    Q_OBJECT
public:
    // Divisions: lines "ien^name^number^default" of "ZES DIVISION GET".
    explicit TSelDivForm(const QStringList& Divisions, QWidget* parent = nullptr);

    // Shows the window modally: the index of the chosen division, -1 when cancelled.
    static int Choose(const QStringList& Divisions);
    int Chosen() const { return FChosen; }

    QLabel* lblSelDiv = nullptr;
    QListWidget* DivListBox = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnHelp = nullptr;

public slots:
    void btnOKClick();
    void btnHelpClick();

private:
    int FChosen = -1;
};
