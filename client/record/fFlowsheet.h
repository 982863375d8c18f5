#pragma once
// The Flowsheet tab: the history grid of past entries with the comments or
// complications of the selected one beside it.
#include "mFlowsheet.h"

#include <QObject>
#include <QTableWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class IShell;

// The history grid. Its fixed header row is the table's header; data row r of
// the grid (from 1) is table row r - 1.
class TStringGrid : public QTableWidget {
    Q_OBJECT
public:
    using QTableWidget::QTableWidget;
    // The first data row (from 1) shown at the top; applied once the grid is laid out.
    void SetTopRow(int row);
    // The first data row (from 1) shown at the top.
    int TopRow() const;

protected:
    void updateGeometries() override;

private:
    void ApplyTopRow();
    int FPendingTopRow = 0;
};

class TFlowsheetArea : public QObject {
    Q_OBJECT
public:
    // What the tab asks of the other areas.
    class IPeers {
    public:
        virtual ~IPeers() = default;
        // The daily-dosing change of the entry page is open.
        virtual bool DosingOpen() const = 0;
    };
    TFlowsheetArea(IShell& shell, IPeers& peers);

    // Reads "PLOV1 FLOWTT" into the program-wide lists and the grid; returns the
    // six-year INR list that "PLOV1 OUTINR" takes.
    QString LoadFlowsheet();
    // Row is the grid row (1 = first entry), column from 0.
    void stgACSelectCell(int ACol, int ARow);
    void tsFlowShow();
    void tsFlowExit();

    TStringGrid* stgAC = nullptr;
    QLabel* lblACAct = nullptr;
    QScrollArea* sbxComm = nullptr;
    QLabel* lblFS = nullptr;
    QPlainTextEdit* memComm = nullptr;
    QPushButton* btnEdit = nullptr;
    // The edit mode of the tab, which takes btnEdit over.
    class TFlowsheetEditArea* Edit = nullptr;

private:
    void FillGrid(const TFlowsheet& f);

    IShell& FMain;
    IPeers& FPeers;
};
