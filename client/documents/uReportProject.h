#pragma once
// Report project files: our own line-based, human-editable layout format (see
// reports/README.md). This unit reads a project into plain records and fills its
// {name} fields; laying the pages out and printing them is done by the report engine.
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// A length in points (1/72 inch), as read from "12pt", "0.75in", "20mm" or "2cm".
using TReportLength = double;

enum class TReportAlign { Left, Center, Right, Justify };

struct TReportFont {
    QString Family;  // empty: the report's family
    double Size = 0; // points; 0: the report's size
    bool Bold = false;
    bool Italic = false;
};

// One piece of a content line: literal text, or the value of a field.
struct TReportSegment {
    bool IsField = false;
    QString Text; // the literal text, or the field's name
};

struct TReportLine {
    int LineNumber = 0; // in the project file
    QList<TReportSegment> Segments;
};

enum class TReportElementKind { Text, Table, Rule, Space };

struct TReportElement {
    TReportElementKind Kind = TReportElementKind::Text;
    int LineNumber = 0;
    bool Placed = false; // "at": a fixed place on the first page, outside the flow
    TReportLength X = 0, Y = 0;
    TReportLength Width = 0; // 0: up to the right margin
    TReportAlign Align = TReportAlign::Left;
    TReportFont Font;
    TReportLength SpaceBefore = 0, SpaceAfter = 0;
    bool SkipEmpty = false;         // drop a line whose fields are all empty
    TReportLength Height = 0;       // "space": the gap; "rule": the line's weight
    TReportLength Border = 0.5;     // table grid lines
    TReportLength Padding = 3;      // table cell padding
    int HeaderRows = 1;             // table rows printed bold
    QList<double> ColumnWeights;    // table column proportions; empty: equal columns
    QList<TReportLine> Lines;       // text lines, or table rows
    QList<QList<TReportLine>> Rows; // table: the cells of each row
};

struct TReportDef {
    QString Name;
    int LineNumber = 0;
    QString PageSize = QStringLiteral("Letter"); // Letter, Legal, A4, A5
    bool Landscape = false;
    TReportLength MarginLeft = 54, MarginTop = 54, MarginRight = 54, MarginBottom = 54;
    TReportFont Font{QStringLiteral("DejaVu Serif"), 11, false, false};
    TReportLength FlowTop = -1; // where the flow starts on the first page; -1: the top margin
    QList<TReportElement> Elements;
};

struct TReportProjectFile {
    QString FileName;
    QList<TReportDef> Reports;
    const TReportDef* Find(const QString& name) const;
};

// Where a field is used in the file, for the check against the names a program offers.
struct TReportFieldUse {
    QString Name;
    int LineNumber = 0;
};

struct TReportParseResult {
    bool Ok = false;
    QString Error; // "line N: ..." of the first fault
    TReportProjectFile Project;
    QList<TReportFieldUse> Fields; // every field in file order
};

// Reads a project from its text; fileName is only recorded for messages.
TReportParseResult ParseReportProject(const QString& text, const QString& fileName);

// Fields that are not among the offered names, one "line N: unknown field {name}" each.
QStringList UnknownReportFields(const TReportParseResult& parsed, const QStringList& offered);

// The named text parameters of one run. A name never set reads as empty.
class TReportParams {
public:
    void Clear() { FValues.clear(); }
    void Set(const QString& name, const QString& value) { FValues.insert(name, value); }
    QString Value(const QString& name) const { return FValues.value(name); }
    bool Has(const QString& name) const { return FValues.contains(name); }

private:
    QMap<QString, QString> FValues;
};

// The text of a line with its fields filled (values as plain text, never markup).
QString FillReportLine(const TReportLine& line, const TReportParams& params);
// True when the line has fields and every one of them is empty.
bool ReportLineFieldsEmpty(const TReportLine& line, const TReportParams& params);

// The project file for a name the program gives, in the clinic's report folder (the
// two joined as they stand). A relative folder is taken from baseDir, the program's
// folder. Empty when the name is not a plain file name.
QString ReportProjectPath(const QString& folder, const QString& fileName, const QString& baseDir);
