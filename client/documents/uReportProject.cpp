/*
 * Reads the text of a report project into report definitions and helps callers use the result.
 * ParseReportProject evens out line ends and runs Parse, which goes through the lines once,
 * remembering the current report and the text or table block still open. Keyword lines are cut by
 * Words and consumed through TArgs, while block lines go through ContentLine, which separates
 * literal text from fields. The first fault is thrown as a TFault and ends the parse with an error
 * and no reports. After a successful parse the field uses are collected, for UnknownReportFields
 * to compare with the names a caller offers.
 */
#include "uReportProject.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <optional>

// Names compare exactly, case included, and Parse refuses a second report of the same name, so the
// first match is the only one. The pointer leads into Reports and is good only until that list
// changes; null means no such report.
const TReportDef* TReportProjectFile::Find(const QString& name) const {
    for (const TReportDef& r : Reports)
        if (r.Name == name)
            return &r;
    return nullptr;
}

namespace {

// Carries a finished message from any depth of the parser up to ParseReportProject, the one place
// that catches it.
struct TFault {
    QString Text;
};

QString Quoted(const QString& s) {
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// Words of a keyword line; "..." keeps spaces inside one word.
QStringList Words(const QString& line, int lineNo) {
    QStringList out;
    QString cur;
    // have records that a word has begun even if it has no characters yet, so "" gives an empty
    // word while a run of spaces gives none. Quotes need not enclose the whole word: ab"c d" is
    // the single word abc d. A quote character itself cannot be part of a word.
    bool inQuote = false, have = false;
    for (QChar c : line) {
        if (inQuote) {
            if (c == QLatin1Char('"'))
                inQuote = false;
            else
                cur += c;
        } else if (c == QLatin1Char('"')) {
            inQuote = true;
            have = true;
        } else if (c.isSpace()) {
            if (have)
                out << cur;
            cur.clear();
            have = false;
        } else {
            cur += c;
            have = true;
        }
    }
    if (inQuote)
        throw TFault{QStringLiteral("line %1: a quoted word has no closing \"").arg(lineNo)};
    // The last word has no space after it to push it out.
    if (have)
        out << cur;
    return out;
}

// Gives points, 72 to the inch: 1in, 25.4mm and 2.54cm all come to 72. The pattern takes no sign,
// no space before the unit and no bare number, so a negative length can never reach a report, and
// 12 must be written 12pt.
TReportLength Length(const QString& word, int lineNo) {
    static const QRegularExpression re(QStringLiteral("^([0-9]+(?:\\.[0-9]+)?|\\.[0-9]+)(pt|in|mm|cm)$"));
    const auto m = re.match(word);
    if (!m.hasMatch())
        throw TFault{QStringLiteral("line %1: %2 is not a length (a number with pt, in, mm or cm)")
                         .arg(lineNo)
                         .arg(Quoted(word))};
    const double v = m.captured(1).toDouble();
    const QString unit = m.captured(2);
    if (unit == QLatin1String("in"))
        return v * 72.0;
    if (unit == QLatin1String("mm"))
        return v * 72.0 / 25.4;
    // Ten millimetres to the centimetre, hence 720 where the line for mm has 72.
    if (unit == QLatin1String("cm"))
        return v * 720.0 / 25.4;
    return v;
}

// A reading position over the words of one keyword line. The readers of settings take words in
// turn, and whoever reads last must check AtEnd, or surplus words would pass unnoticed.
class TArgs {
public:
    TArgs(QStringList words, int lineNo) : FWords(std::move(words)), FLine(lineNo) {}
    bool AtEnd() const { return FPos >= FWords.size(); }
    QString Next(const QString& what) {
        // The message names the word before the gap, as in: a font size expected after "Arial".
        // Calls that pass an empty description are made only where a word is known to be left.
        if (AtEnd())
            throw TFault{QStringLiteral("line %1: %2 expected after %3")
                             .arg(FLine)
                             .arg(what, Quoted(FWords.value(FPos - 1)))};
        return FWords[FPos++];
    }
    TReportLength NextLength(const QString& what) { return Length(Next(what), FLine); }
    int Line() const { return FLine; }

private:
    QStringList FWords;
    int FLine;
    int FPos = 0;
};

// Plain ASCII on purpose of the field syntax: QChar's own letter test would also let accented
// letters and other scripts into field names.
bool IsNameChar(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_');
}

// A content line: literal text with {name} fields; {{ and }} are braces.
TReportLine ContentLine(const QString& text, int lineNo) {
    // "Name: {pt} {{x}}" becomes the literal "Name: ", the field pt and the literal " {x}". An
    // empty text gives a line without segments, which is how a blank line is kept.
    TReportLine line;
    line.LineNumber = lineNo;
    QString lit;
    // Skips empty literals, so {a}{b} gives just two field segments with nothing between them.
    auto flush = [&] {
        if (!lit.isEmpty())
            line.Segments.append({false, lit});
        lit.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('{')) {
            // The doubled brace is tested before a field is tried, so {{a}} is the literal text
            // {a} and not a field.
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('{')) {
                lit += c;
                ++i;
                continue;
            }
            qsizetype j = i + 1;
            while (j < text.size() && IsNameChar(text[j]))
                ++j;
            // Three cases end here: no name at all as in {}, a line that ends before the closing
            // brace, and a character that may not be in a name, such as the space in {a b}.
            if (j == i + 1 || j >= text.size() || text[j] != QLatin1Char('}'))
                throw TFault{QStringLiteral("line %1: a \"{\" that opens no field (a field is {name}; "
                                            "write {{ for a brace)")
                                 .arg(lineNo)};
            // The literal read so far has to go in before the field, or the segments would change
            // places.
            flush();
            line.Segments.append({true, text.mid(i + 1, j - i - 1)});
            // Leaves i on the closing brace; the loop's own step then moves past it. Without this
            // the name would be read again as literal text and its brace reported as a stray one.
            i = j;
        } else if (c == QLatin1Char('}')) {
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('}')) {
                lit += c;
                ++i;
                continue;
            }
            throw TFault{
                QStringLiteral("line %1: a \"}\" that closes no field (write }} for a brace)").arg(lineNo)};
        } else {
            lit += c;
        }
    }
    // Text after the last field is still waiting in lit.
    flush();
    return line;
}

// The words are case-sensitive, so Left is refused.
TReportAlign Align(const QString& w, int lineNo) {
    if (w == QLatin1String("left"))
        return TReportAlign::Left;
    if (w == QLatin1String("center"))
        return TReportAlign::Center;
    if (w == QLatin1String("right"))
        return TReportAlign::Right;
    if (w == QLatin1String("justify"))
        return TReportAlign::Justify;
    throw TFault{QStringLiteral("line %1: align must be left, center, right or justify, not %2")
                     .arg(lineNo)
                     .arg(Quoted(w))};
}

int Whole(const QString& w, int lineNo) {
    bool ok = false;
    const int n = w.toInt(&ok);
    // toInt also fails on a number too large for int, which then gets the same message. Zero is
    // accepted.
    if (!ok || n < 0)
        throw TFault{QStringLiteral("line %1: %2 is not a whole number").arg(lineNo).arg(Quoted(w))};
    return n;
}

// The attributes of a text, table or rule line.
void ElementAttributes(TArgs& a, TReportElement& e) {
    // Each word below is tested together with the kinds that may carry it. A known word on the
    // wrong kind, such as border on a text line, therefore matches no branch and ends as an
    // unknown word. The words may come in any order.
    const bool text = e.Kind == TReportElementKind::Text;
    const bool table = e.Kind == TReportElementKind::Table;
    const bool rule = e.Kind == TReportElementKind::Rule;
    while (!a.AtEnd()) {
        const QString k = a.Next(QString());
        if (k == QLatin1String("at")) {
            // This flag alone decides how the painter treats the element: at a fixed spot on page
            // one instead of in the flow.
            e.Placed = true;
            e.X = a.NextLength(QStringLiteral("a left position"));
            e.Y = a.NextLength(QStringLiteral("a top position"));
        } else if (k == QLatin1String("width")) {
            e.Width = a.NextLength(QStringLiteral("a width"));
        } else if (k == QLatin1String("space-before")) {
            e.SpaceBefore = a.NextLength(QStringLiteral("a length"));
        } else if (k == QLatin1String("space-after")) {
            e.SpaceAfter = a.NextLength(QStringLiteral("a length"));
        } else if (k == QLatin1String("align") && !rule) {
            e.Align = Align(a.Next(QStringLiteral("left, center, right or justify")), a.Line());
        } else if (k == QLatin1String("font") && !rule) {
            e.Font.Family = a.Next(QStringLiteral("a font family"));
        } else if (k == QLatin1String("size") && !rule) {
            e.Font.Size = a.NextLength(QStringLiteral("a font size"));
        } else if (k == QLatin1String("bold") && !rule) {
            e.Font.Bold = true;
        } else if (k == QLatin1String("italic") && !rule) {
            e.Font.Italic = true;
        } else if (k == QLatin1String("skip-empty") && text) {
            e.SkipEmpty = true;
        } else if (k == QLatin1String("weight") && rule) {
            // A rule has no height of its own, so Height holds its thickness, which the painter
            // uses as the pen width.
            e.Height = a.NextLength(QStringLiteral("a line weight"));
        } else if (k == QLatin1String("border") && table) {
            e.Border = a.NextLength(QStringLiteral("a line weight"));
        } else if (k == QLatin1String("padding") && table) {
            e.Padding = a.NextLength(QStringLiteral("a length"));
        } else if (k == QLatin1String("header") && table) {
            e.HeaderRows = Whole(a.Next(QStringLiteral("a number of rows")), a.Line());
        } else if (k == QLatin1String("columns") && table) {
            const QString w = a.Next(QStringLiteral("column proportions such as 2,1,1"));
            for (const QString& part : w.split(QLatin1Char(','))) {
                bool ok = false;
                const double v = part.toDouble(&ok);
                // Zero and negative parts are refused because the painter divides by the sum of
                // the weights. An empty part, as in 2,,1, fails the conversion. Whether the count
                // fits the table can only be checked once its rows are read.
                if (!ok || v <= 0)
                    throw TFault{QStringLiteral("line %1: columns takes positive numbers separated by "
                                                "commas, not %2")
                                     .arg(a.Line())
                                     .arg(Quoted(w))};
                e.ColumnWeights << v;
            }
        } else {
            throw TFault{QStringLiteral("line %1: unknown word %2 here").arg(a.Line()).arg(Quoted(k))};
        }
    }
}

// Family and size are both required and in this order; bold and italic may follow in either order.
// For example: font "Times New Roman" 11pt bold. On a text or table line the same things are
// separate attributes, each with its own keyword.
TReportFont ReportFont(TArgs& a) {
    TReportFont f;
    f.Family = a.Next(QStringLiteral("a font family"));
    f.Size = a.NextLength(QStringLiteral("a font size"));
    while (!a.AtEnd()) {
        const QString w = a.Next(QString());
        if (w == QLatin1String("bold"))
            f.Bold = true;
        else if (w == QLatin1String("italic"))
            f.Italic = true;
        else
            throw TFault{QStringLiteral("line %1: unknown word %2 here").arg(a.Line()).arg(Quoted(w))};
    }
    return f;
}

void PageSetting(TArgs& a, TReportDef& r) {
    const QString size = a.Next(QStringLiteral("a page size"));
    static const QStringList sizes{QStringLiteral("Letter"), QStringLiteral("Legal"), QStringLiteral("A4"),
                                   QStringLiteral("A5")};
    // These names must stay in step with PageId in the painting code, which takes any name it does
    // not know for Letter.
    if (!sizes.contains(size))
        throw TFault{QStringLiteral("line %1: the page size must be Letter, Legal, A4 or A5, not %2")
                         .arg(a.Line())
                         .arg(Quoted(size))};
    r.PageSize = size;
    // The orientation may be left out, but a word that is present has to be one of the two.
    if (!a.AtEnd()) {
        const QString o = a.Next(QString());
        if (o == QLatin1String("landscape"))
            r.Landscape = true;
        else if (o != QLatin1String("portrait"))
            throw TFault{QStringLiteral("line %1: the orientation must be portrait or landscape, not %2")
                             .arg(a.Line())
                             .arg(Quoted(o))};
    }
    if (!a.AtEnd())
        throw TFault{QStringLiteral("line %1: too many words after \"page\"").arg(a.Line())};
}

void Margins(TArgs& a, TReportDef& r) {
    QList<TReportLength> m;
    while (!a.AtEnd())
        m << a.NextLength(QStringLiteral("a margin"));
    // A single length serves all four sides: margins 1in gives 72 pt on each. With none, two,
    // three or more than four lengths the count test below refuses the line.
    if (m.size() == 1)
        m = {m[0], m[0], m[0], m[0]};
    if (m.size() != 4)
        throw TFault{QStringLiteral("line %1: margins takes one length or four (left top right bottom)")
                         .arg(a.Line())};
    // The order is left, top, right, bottom, so 1in 2in 1in 2in means 72 pt at the sides and 144
    // pt at top and bottom.
    r.MarginLeft = m[0];
    r.MarginTop = m[1];
    r.MarginRight = m[2];
    r.MarginBottom = m[3];
}

// Splits a table row at "|"; the fields inside a cell are read as in a text line.
QList<TReportLine> TableRow(const QString& text, int lineNo) {
    // The split comes before the braces are read, so a bar always parts two cells. A bar at either
    // end of the row adds an empty cell: "a|b|" has three.
    QList<TReportLine> cells;
    for (const QString& cell : text.split(QLatin1Char('|')))
        cells << ContentLine(cell.trimmed(), lineNo);
    return cells;
}

// Works in two modes. While block is set, a line is content of that text or table until a line
// reading end; otherwise it is a keyword line, a comment or blank. Faults leave by exception, with
// out filled up to that point.
void Parse(const QStringList& lines, TReportParseResult& out) {
    // Both pointers lead into lists that grow, and growing may move the items. report is therefore
    // taken anew after each append to Reports, and no element is appended while block is set. Keep
    // both rules when adding keywords.
    TReportDef* report = nullptr;
    TReportElement* block = nullptr;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Messages count lines from 1.
        const int no = int(i + 1);
        const QString trimmed = lines[i].trimmed();
        if (block) {
            // This test comes before any other reading of the line, so a text block cannot contain
            // a line that is just the word end. Keywords and lines starting with # have no special
            // meaning inside a block.
            if (trimmed == QLatin1String("end")) {
                // These checks wait for the end of the table because header and columns stand on
                // its opening line, before any row is known. A header as long as the whole table
                // is allowed.
                if (block->Kind == TReportElementKind::Table) {
                    if (block->Rows.isEmpty())
                        throw TFault{QStringLiteral("line %1: the table begun on line %2 has no rows")
                                         .arg(no)
                                         .arg(block->LineNumber)};
                    if (block->HeaderRows > block->Rows.size())
                        throw TFault{QStringLiteral("line %1: the table has fewer rows than its header")
                                         .arg(block->LineNumber)};
                    if (!block->ColumnWeights.isEmpty() &&
                        block->ColumnWeights.size() != block->Rows.first().size())
                        throw TFault{QStringLiteral("line %1: columns names %2 proportions for %3 columns")
                                         .arg(block->LineNumber)
                                         .arg(block->ColumnWeights.size())
                                         .arg(block->Rows.first().size())};
                }
                block = nullptr;
                continue;
            }
            if (block->Kind == TReportElementKind::Text) {
                // Blank lines are kept and print as blank lines, unlike in a table. Spaces at
                // either end of a line are already trimmed away.
                block->Lines << ContentLine(trimmed, no);
            } else {
                if (trimmed.isEmpty())
                    continue;
                QList<TReportLine> row = TableRow(trimmed, no);
                // The first row sets the number of columns, and later rows must match it; the
                // painter sizes its grid by that first row.
                if (!block->Rows.isEmpty() && row.size() != block->Rows.first().size())
                    throw TFault{QStringLiteral("line %1: this row has %2 cells, the table's first row %3")
                                     .arg(no)
                                     .arg(row.size())
                                     .arg(block->Rows.first().size())};
                block->Rows << row;
            }
            continue;
        }
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;
        // The trimmed line is not empty, so Words gives at least one word and the first Next
        // cannot fail.
        TArgs a(Words(trimmed, no), no);
        const QString key = a.Next(QString());
        if (key == QLatin1String("report")) {
            const QString name = a.Next(QStringLiteral("the report's name"));
            if (!a.AtEnd())
                throw TFault{QStringLiteral("line %1: a report's name is one word").arg(no)};
            // Has to run before the append, or the report would find itself.
            if (out.Project.Find(name))
                throw TFault{QStringLiteral("line %1: a second report named %2").arg(no).arg(Quoted(name))};
            TReportDef r;
            r.Name = name;
            r.LineNumber = no;
            // The list takes a copy, so the settings that follow must go through the pointer to
            // that copy and not through r.
            out.Project.Reports << r;
            report = &out.Project.Reports.last();
            continue;
        }
        // Everything but a report line needs a report to belong to, so before the first one even a
        // misspelt keyword gets this message.
        if (!report)
            throw TFault{
                QStringLiteral("line %1: %2 before the first \"report NAME\" line").arg(no).arg(Quoted(key))};
        if (key == QLatin1String("page")) {
            PageSetting(a, *report);
        } else if (key == QLatin1String("margins")) {
            Margins(a, *report);
        } else if (key == QLatin1String("font")) {
            report->Font = ReportFont(a);
        } else if (key == QLatin1String("flow-top")) {
            report->FlowTop = a.NextLength(QStringLiteral("a top position"));
            if (!a.AtEnd())
                throw TFault{QStringLiteral("line %1: too many words after \"flow-top\"").arg(no)};
        } else if (key == QLatin1String("text") || key == QLatin1String("table") ||
                   key == QLatin1String("rule")) {
            TReportElement e;
            e.Kind = key == QLatin1String("text")    ? TReportElementKind::Text
                     : key == QLatin1String("table") ? TReportElementKind::Table
                                                     : TReportElementKind::Rule;
            e.LineNumber = no;
            // The default thickness in points. It is set before the attributes are read so that a
            // weight on the line can replace it.
            if (e.Kind == TReportElementKind::Rule)
                e.Height = 0.75;
            ElementAttributes(a, e);
            // Appended only when its attributes are complete. A text or table then becomes the
            // open block and collects its lines in the list's own copy; a rule has no body and
            // opens none.
            report->Elements << e;
            if (e.Kind != TReportElementKind::Rule)
                block = &report->Elements.last();
        } else if (key == QLatin1String("space")) {
            TReportElement e;
            e.Kind = TReportElementKind::Space;
            e.LineNumber = no;
            e.Height = a.NextLength(QStringLiteral("a length"));
            if (!a.AtEnd())
                throw TFault{QStringLiteral("line %1: too many words after \"space\"").arg(no)};
            report->Elements << e;
        } else if (key == QLatin1String("end")) {
            // An end that closes a block was dealt with above, so one that gets here is surplus.
            throw TFault{QStringLiteral("line %1: \"end\" with no text or table to end").arg(no)};
        } else {
            throw TFault{QStringLiteral("line %1: unknown keyword %2").arg(no).arg(Quoted(key))};
        }
    }
    // The file ran out inside a block. The message gives the line where the block began, since the
    // last line of the file would not help to find it.
    if (block)
        throw TFault{QStringLiteral("line %1: the %2 begun here has no \"end\"")
                         .arg(block->LineNumber)
                         .arg(block->Kind == TReportElementKind::Table ? QStringLiteral("table")
                                                                       : QStringLiteral("text"))};
    // Reached by an empty file and by one with only blank and comment lines.
    if (out.Project.Reports.isEmpty())
        throw TFault{QStringLiteral("the file holds no report (a report begins with \"report NAME\")")};
}

// Adds one entry for each use, so a field that occurs on three lines can be reported on all three.
void CollectFields(const TReportLine& line, QList<TReportFieldUse>& fields) {
    for (const TReportSegment& s : line.Segments)
        if (s.IsField)
            fields.append({s.Text, line.LineNumber});
}

} // namespace

TReportParseResult ParseReportProject(const QString& text, const QString& fileName) {
    TReportParseResult out;
    out.Project.FileName = fileName;
    QString t = text;
    // CR LF is replaced before the lone CR; the other way round each Windows line end would count
    // as two lines and the numbers in the messages would be wrong.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // A byte order mark left in place would stick to the first word, and "report" would not be
    // recognised.
    if (t.startsWith(QChar(0xFEFF)))
        t.remove(0, 1);
    try {
        Parse(t.split(QLatin1Char('\n')), out);
    } catch (const TFault& f) {
        out.Ok = false;
        out.Error = f.Text;
        // Drops the reports read before the fault, so a caller cannot take half a project for a
        // whole one. Fields has nothing in it yet, as it is filled only after the parse.
        out.Project.Reports.clear();
        return out;
    }
    // Elements hold pointers only while parsing; the lists are complete now.
    for (const TReportDef& r : out.Project.Reports)
        for (const TReportElement& e : r.Elements) {
            // Text keeps its content in Lines and a table in Rows, so both are searched; for rules
            // and spaces both are empty.
            for (const TReportLine& l : e.Lines)
                CollectFields(l, out.Fields);
            for (const auto& row : e.Rows)
                for (const TReportLine& c : row)
                    CollectFields(c, out.Fields);
        }
    out.Ok = true;
    return out;
}

// Gives one message for each use of a name that is not offered, in file order; an empty list means
// every field is known. The comparison is case-sensitive.
QStringList UnknownReportFields(const TReportParseResult& parsed, const QStringList& offered) {
    QStringList out;
    for (const TReportFieldUse& f : parsed.Fields)
        if (!offered.contains(f.Name))
            out << QStringLiteral("line %1: unknown field {%2}").arg(f.LineNumber).arg(f.Name);
    return out;
}

// Values go in exactly as they are, line breaks included; the painter does not use this function
// but evens out the breaks of each value itself.
QString FillReportLine(const TReportLine& line, const TReportParams& params) {
    QString out;
    for (const TReportSegment& s : line.Segments)
        out += s.IsField ? params.Value(s.Text) : s.Text;
    return out;
}

// True only for a line that has fields and whose values are all blank. "Phone: {phone}" with a
// phone of spaces is empty despite its label; a line of pure text is not, so skip-empty keeps it,
// and one filled field among several is enough to keep a line.
bool ReportLineFieldsEmpty(const TReportLine& line, const TReportParams& params) {
    bool any = false;
    for (const TReportSegment& s : line.Segments) {
        if (!s.IsField)
            continue;
        any = true;
        if (!params.Value(s.Text).trimmed().isEmpty())
            return false;
    }
    return any;
}

// An empty result means the file name was refused. The tests look at the name alone, and folder is
// taken as given.
QString ReportProjectPath(const QString& folder, const QString& fileName, const QString& baseDir) {
    // The program names its files; nothing it is given may lead out of the folder.
    if (fileName.isEmpty() || fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\')) ||
        fileName == QLatin1String(".") || fileName == QLatin1String("..") || fileName.contains(QChar(0)))
        return QString();
    // No separator is put in between, so folder must end with its own: "reports/" and "note.txt"
    // give "reports/note.txt".
    const QString joined = folder + fileName;
    if (QDir::isAbsolutePath(joined) || baseDir.isEmpty())
        return QDir::cleanPath(joined);
    // Only a relative path with a base directory gets here; an absolute one, or one without a
    // base, has already been returned as it stands after cleaning.
    return QDir::cleanPath(QDir(baseDir).filePath(joined));
}
