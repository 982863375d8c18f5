#include "uIntroText.h"

#include <QRegularExpression>

namespace {
// An address ends before white space, a quote or an angle bracket; closing
// punctuation of the sentence is not part of it.
const QRegularExpression& AddressPattern() {
    static const QRegularExpression re(QStringLiteral(
        R"((https?://[^\s<>"]+|www\.[^\s<>"]+|[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,}))"));
    return re;
}

QString Linked(const QString& line) {
    QString out;
    qsizetype at = 0;
    auto it = AddressPattern().globalMatch(line);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        QString address = m.captured(1);
        while (!address.isEmpty() && QStringLiteral(".,;:!?)]").contains(address.back()))
            address.chop(1);
        out += line.mid(at, m.capturedStart(1) - at).toHtmlEscaped();
        QString target = address;
        if (address.startsWith(QLatin1String("www.")))
            target = QStringLiteral("https://") + address;
        else if (!address.contains(QLatin1String("://")))
            target = QStringLiteral("mailto:") + address;
        out += QStringLiteral("<a href=\"%1\">%2</a>").arg(target.toHtmlEscaped(), address.toHtmlEscaped());
        at = m.capturedStart(1) + address.size();
    }
    out += line.mid(at).toHtmlEscaped();
    return out;
}
} // namespace

QString IntroNoticeHtml(const QStringList& lines) {
    QStringList shown;
    for (const QString& line : lines) {
        // Runs of blanks are kept: notices line things up with spaces.
        QString html = Linked(line);
        html.replace(QLatin1String("  "), QLatin1String("&nbsp; "));
        shown << html;
    }
    return shown.join(QStringLiteral("<br>"));
}
