/*
 * Paints one parsed report on a QPrinter. PaintReport opens the painter and hands it to
 * TPainterPages, which measures the sheet once on construction, so the printer must already have
 * its page layout by then. Run first paints the placed elements on page one, then sends the others
 * down the page through the shared position Y, which each flowed element moves on and NewPage sets
 * back to the top margin. Text and tables become short-lived QTextDocuments measured for the
 * printer; text is painted line by line across pages, a table in one piece.
 */
#include "uReportLayoutGui.h"

#include <QAbstractTextDocumentLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>
#include <memory>

namespace {

// The match is case-sensitive, and a name not tested here, an empty one included, gives Letter.
// PageSetting in the parser keeps its own list of accepted names, so a new size has to go into
// both.
QPageSize::PageSizeId PageId(const QString& name) {
    if (name == QLatin1String("Legal"))
        return QPageSize::Legal;
    if (name == QLatin1String("A4"))
        return QPageSize::A4;
    if (name == QLatin1String("A5"))
        return QPageSize::A5;
    return QPageSize::Letter;
}

Qt::Alignment ToQt(TReportAlign a) {
    switch (a) {
    case TReportAlign::Center:
        return Qt::AlignHCenter;
    case TReportAlign::Right:
        return Qt::AlignRight;
    case TReportAlign::Justify:
        return Qt::AlignJustify;
    case TReportAlign::Left:
        break;
    }
    // Left leaves the switch to end here, which also gives a value outside the enumeration an
    // answer.
    return Qt::AlignLeft;
}

// A parameter's line breaks stay line breaks inside its paragraph; breaks at its end
// would only leave blank lines.
QString PlainValue(QString v) {
    // The pair goes first; a lone-CR pass before it would turn one CR LF into two breaks.
    v.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    v.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    while (v.endsWith(QLatin1Char('\n')))
        v.chop(1);
    // QTextCursor::insertText starts a new block at a newline but not at a Unicode line separator.
    v.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return v;
}

// Holds references, so the report, the parameters, the printer and the painter must outlive it,
// and the painter must already be active on that same printer.
class TPainterPages {
public:
    TPainterPages(const TReportDef& r, const TReportParams& params, QPrinter& printer, QPainter& painter)
        : R(r), P(params), Printer(printer), Painter(painter) {
        Dpi = printer.resolution();
        // The rectangle is the whole sheet in device pixels. It agrees with the painter's origin
        // because PaintReport has switched the printer to full page.
        const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
        PageW = paper.width();
        PageH = paper.height();
        Left = Px(r.MarginLeft);
        Right = PageW - Px(r.MarginRight);
        Top = Px(r.MarginTop);
        Bottom = PageH - Px(r.MarginBottom);
    }

    // Points to device pixels: at 600 dpi a 36 pt margin is 36 * 600 / 72 = 300 pixels.
    double Px(double pt) const { return pt * Dpi / 72.0; }
    // Lengths the text layout scales to the device itself are given in its 96-dpi units.
    static double LayoutUnits(double pt) { return pt * 96.0 / 72.0; }

    // An element's own family and size win over the report's, and 11 pt stands in when neither
    // gives a size. Bold and italic add up instead: an element cannot switch off what the report
    // font has on.
    QFont FontOf(const TReportFont& f) const {
        QFont font(f.Family.isEmpty() ? R.Font.Family : f.Family);
        font.setPointSizeF(f.Size > 0 ? f.Size : (R.Font.Size > 0 ? R.Font.Size : 11));
        font.setBold(f.Bold || R.Font.Bold);
        font.setItalic(f.Italic || R.Font.Italic);
        return font;
    }

    std::unique_ptr<QTextDocument> NewDocument(const TReportElement& e, double width) const {
        auto doc = std::make_unique<QTextDocument>();
        // Without the printer as paint device, fonts would be measured at screen resolution and
        // lines would break in the wrong places, since the width passed in is in printer pixels.
        doc->documentLayout()->setPaintDevice(&Printer);
        doc->setDocumentMargin(0);
        doc->setDefaultFont(FontOf(e.Font));
        doc->setTextWidth(width);
        return doc;
    }

    std::unique_ptr<QTextDocument> TextDocument(const TReportElement& e, double width) const {
        auto doc = NewDocument(e, width);
        QTextCursor c(doc.get());
        QTextBlockFormat bf;
        bf.setAlignment(ToQt(e.Align));
        bool first = true;
        for (const TReportLine& line : e.Lines) {
            if (e.SkipEmpty && ReportLineFieldsEmpty(line, P))
                continue;
            // A new QTextDocument already holds one empty block, so the first kept line fills it;
            // inserting a block for that line too would leave a blank line on top.
            if (first)
                c.setBlockFormat(bf);
            else
                c.insertBlock(bf);
            first = false;
            QString text;
            for (const TReportSegment& s : line.Segments)
                text += s.IsField ? PlainValue(P.Value(s.Text)) : s.Text;
            c.insertText(text);
        }
        return doc;
    }

    // Needs at least one row, and all rows as long as the first. Parse refuses tables that break
    // either rule.
    std::unique_ptr<QTextDocument> TableDocument(const TReportElement& e, double width) const {
        auto doc = NewDocument(e, width);
        QTextCursor c(doc.get());
        const int rows = int(e.Rows.size());
        const int cols = int(e.Rows.first().size());
        QTextTableFormat tf;
        tf.setBorder(LayoutUnits(e.Border));
        tf.setBorderStyle(e.Border > 0 ? QTextFrameFormat::BorderStyle_Solid
                                       : QTextFrameFormat::BorderStyle_None);
        tf.setBorderBrush(Qt::black);
        tf.setBorderCollapse(true);
        tf.setCellSpacing(0);
        tf.setCellPadding(LayoutUnits(e.Padding));
        tf.setMargin(0);
        tf.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        tf.setHeaderRowCount(0);
        if (!e.ColumnWeights.isEmpty()) {
            double sum = 0;
            for (double w : e.ColumnWeights)
                sum += w;
            QList<QTextLength> widths;
            // Weights become shares of the table's width: 2,1,1 gives 50, 25 and 25 percent.
            for (double w : e.ColumnWeights)
                widths << QTextLength(QTextLength::PercentageLength, 100.0 * w / sum);
            tf.setColumnWidthConstraints(widths);
        }
        QTextTable* t = c.insertTable(rows, cols, tf);
        for (int r = 0; r < rows; ++r)
            for (int k = 0; k < cols; ++k) {
                QTextCursor cc = t->cellAt(r, k).firstCursorPosition();
                QTextBlockFormat bf;
                // Cell alignment is fixed, first column left and the others centred; the element's
                // own Align moves the whole table in Flow and has no effect on the cells.
                bf.setAlignment(k == 0 ? Qt::AlignLeft : Qt::AlignHCenter);
                cc.setBlockFormat(bf);
                QTextCharFormat cf;
                if (r < e.HeaderRows)
                    cf.setFontWeight(QFont::Bold);
                QString text;
                for (const TReportSegment& s : e.Rows[r][k].Segments)
                    text += s.IsField ? PlainValue(P.Value(s.Text)) : s.Text;
                cc.insertText(text, cf);
            }
        return doc;
    }

    double WidthOf(const TReportElement& e, double x) const {
        if (e.Width > 0)
            return Px(e.Width);
        // Without a given width the element reaches to the right margin. The floor of 36 pt keeps
        // the width positive when x lies close to that margin or beyond it.
        return std::max(Right - x, Px(36));
    }

    void DrawWhole(QTextDocument& doc, double x, double y) {
        Painter.save();
        Painter.translate(x, y);
        doc.drawContents(&Painter);
        Painter.restore();
    }

    // X and Y count from the corner of the paper, not from the margins. The flow position Y is
    // neither used nor moved, and no page is turned.
    void Placed(const TReportElement& e) {
        const double x = Px(e.X), y = Px(e.Y);
        if (e.Kind == TReportElementKind::Rule) {
            Painter.setPen(QPen(Qt::black, Px(e.Height)));
            Painter.drawLine(QPointF(x, y), QPointF(x + WidthOf(e, x), y));
            return;
        }
        auto doc = e.Kind == TReportElementKind::Table ? TableDocument(e, WidthOf(e, x))
                                                       : TextDocument(e, WidthOf(e, x));
        DrawWhole(*doc, x, y);
    }

    // The callback runs after the page exists and is counted but before anything is painted on it.
    // Later pages start at the top margin even when the report sets its own flow top for page one.
    void NewPage() {
        Printer.newPage();
        ++Page;
        if (OnPage)
            OnPage(Page);
        Y = Top;
    }

    // Each line is painted on its own so that a long block continues on the next page
    // without a line cut in two.
    void FlowText(QTextDocument& doc, double x) {
        doc.size(); // lays the document out
        // base is where the current page's share of the document starts on paper, docOffset the
        // document height already used up by earlier pages.
        double base = Y, docOffset = 0;
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
            QTextLayout* tl = b.layout();
            if (!tl)
                continue;
            const QPointF pos = tl->position();
            for (int i = 0; i < tl->lineCount(); ++i) {
                const QTextLine line = tl->lineAt(i);
                const double lineTop = pos.y() + line.y();
                double pageY = base + (lineTop - docOffset);
                if (pageY + line.height() > Bottom && pageY > Top + 0.5) {
                    NewPage();
                    base = Top;
                    docOffset = lineTop;
                    pageY = Top;
                }
                // QTextLine::draw adds the line's own offset within its layout, so only the
                // block's position is passed.
                line.draw(&Painter, QPointF(x + pos.x(), base - docOffset + pos.y()));
            }
        }
        Y = base + (doc.size().height() - docOffset);
    }

    void Flow(const TReportElement& e) {
        switch (e.Kind) {
        case TReportElementKind::Space:
            // A space turns no page itself. If it pushes Y past Bottom, the next rule, line or
            // table turns it, and NewPage drops the excess.
            Y += Px(e.Height);
            return;
        case TReportElementKind::Rule: {
            Y += Px(e.SpaceBefore);
            if (Y + Px(e.Height) > Bottom && Y > Top + 0.5)
                NewPage();
            Painter.setPen(QPen(Qt::black, Px(e.Height)));
            Painter.drawLine(QPointF(Left, Y), QPointF(Left + WidthOf(e, Left), Y));
            Y += Px(e.Height) + Px(e.SpaceAfter);
            return;
        }
        case TReportElementKind::Text: {
            Y += Px(e.SpaceBefore);
            auto doc = TextDocument(e, WidthOf(e, Left));
            FlowText(*doc, Left);
            Y += Px(e.SpaceAfter);
            return;
        }
        case TReportElementKind::Table: {
            Y += Px(e.SpaceBefore);
            // A table is cut down to the space between the margins; the alignment below relies on
            // that to keep x from falling left of Left.
            const double w = std::min(WidthOf(e, Left), Right - Left);
            auto doc = TableDocument(e, w);
            const double h = doc->size().height();
            // A table is kept whole: it moves to the next page rather than split.
            if (Y + h > Bottom && Y > Top + 0.5)
                NewPage();
            // A table 600 wide in a column of 1000 moves right by 200 when centred and by 400 when
            // right-aligned; left and justify stay at the margin.
            double x = Left;
            if (e.Align == TReportAlign::Center)
                x = Left + (Right - Left - w) / 2;
            else if (e.Align == TReportAlign::Right)
                x = Right - w;
            DrawWhole(*doc, x, Y);
            Y += h + Px(e.SpaceAfter);
            return;
        }
        }
    }

    int Run(const std::function<void(int)>& onPage) {
        OnPage = onPage;
        Page = 1;
        if (OnPage)
            OnPage(1);
        // Placed elements need a pass of their own: in file order, one listed after a long text
        // would land on whatever page the flow had reached.
        for (const TReportElement& e : R.Elements)
            if (e.Placed)
                Placed(e);
        // A negative FlowTop means none was set. A given one counts from the paper's edge, and
        // zero is a valid value.
        Y = R.FlowTop >= 0 ? Px(R.FlowTop) : Top;
        for (const TReportElement& e : R.Elements)
            if (!e.Placed)
                Flow(e);
        return Page;
    }

private:
    const TReportDef& R;
    const TReportParams& P;
    QPrinter& Printer;
    QPainter& Painter;
    std::function<void(int)> OnPage;
    // Apart from Dpi these are device pixels from the paper's corner; Y is the next free position
    // of the flow.
    double Dpi = 72, PageW = 0, PageH = 0, Left = 0, Right = 0, Top = 0, Bottom = 0, Y = 0;
    int Page = 1;
};

} // namespace

QPageLayout ReportPageLayout(const TReportDef& report) {
    return QPageLayout(QPageSize(PageId(report.PageSize)),
                       report.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0));
}

int PaintReport(const TReportDef& report, const TReportParams& params, QPrinter& printer,
                const std::function<void(int page)>& onPage) {
    // Puts the painter's origin at the corner of the paper; otherwise the printer's own margins
    // would shift every position. It has to come before the sheet is measured.
    printer.setFullPage(true);
    QPainter painter;
    // On failure the callback has not run for any page.
    if (!painter.begin(&printer))
        return 0;
    TPainterPages pages(report, params, printer, painter);
    const int n = pages.Run(onPage);
    painter.end();
    return n;
}
