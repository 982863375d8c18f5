/*
 * Cuts delimiter-separated records into numbered fields and puts them back together, and turns
 * free text into a single line. Piece does the field lookup and Pieces calls it once per field, so
 * both read a record the same way. The functions keep no state and return new strings, leaving
 * their arguments as they were.
 */
#include "uPieces.h"

#include <QStringList>

namespace {
// The piece helpers never look past a #0: the server's records end there.
QStringView UpToNull(const QString& Text) {
    const qsizetype n = Text.indexOf(QChar(0));
    return n < 0 ? QStringView(Text) : QStringView(Text).left(n);
}
} // namespace

QString Piece(const QString& Text, QChar Delim, int PieceNum) {
    const QStringView s = UpToNull(Text);
    if (PieceNum < 1)
        PieceNum = 1;
    qsizetype start = 0;
    for (int i = 1; i < PieceNum; ++i) {
        const qsizetype d = s.indexOf(Delim, start);
        // Too few delimiters means the field does not exist: field 3 of "a^b" is a null QString.
        if (d < 0)
            return QString();
        start = d + 1;
    }
    const qsizetype end = s.indexOf(Delim, start);
    return (end < 0 ? s.mid(start) : s.mid(start, end - start)).toString();
}

QString Pieces(const QString& Text, QChar Delim, int FirstNum, int LastNum) {
    if (FirstNum > LastNum)
        return QString();
    QString out;
    for (int n = FirstNum; n <= LastNum; ++n) {
        out += Piece(Text, Delim, n);
        out += Delim;
    }
    // Each round adds a delimiter, so the last one goes: fields 2 to 4 of "a^b" give "b^^".
    out.chop(1);
    return out;
}

QString SetPiece(const QString& Text, QChar Delim, int PieceNum, const QString& Value) {
    if (PieceNum < 1)
        PieceNum = 1;
    // Splitting an empty text still yields one empty part, so field 3 set to "x" gives "^^x".
    QStringList parts = Text.split(Delim);
    while (parts.size() < PieceNum)
        parts.append(QString());
    parts[PieceNum - 1] = Value;
    return parts.join(Delim);
}

int CountOccurrences(const QString& Text, const QString& Sub) {
    // An empty Sub would match without moving pos, and the loop would never end.
    if (Sub.isEmpty())
        return 0;
    int count = 0;
    qsizetype pos = 0;
    while ((pos = Text.indexOf(Sub, pos)) >= 0) {
        ++count;
        pos += Sub.size();
    }
    return count;
}

QString StripNulls(const QString& Text) {
    QString out = Text;
    out.remove(QChar(0));
    return out;
}

QString TextForServer(const QString& Text, int TabWidth) {
    if (TabWidth < 1)
        TabWidth = 1;
    QString out;
    out.reserve(Text.size());
    for (QChar ch : Text) {
        const int code = ch.unicode() % 256;
        if (code == 9) {
            // A tab gives at least one space: with TabWidth 8, "ab" is padded to 8, and 8
            // characters to 16.
            do
                out += QLatin1Char(' ');
            while (out.size() % TabWidth != 0);
        } else if (code == 10 || code == 13 || code == 160) {
            out += QLatin1Char(' ');
        } else if (code >= 32 && code <= 127) {
            out += ch;
        } else if (code >= 128 && code <= 159) {
            out += QLatin1Char('?');
        } else if (code >= 161) {
            out += ch;
        }
        // 0..8, 11, 12, 14..31: dropped
    }
    // A run of trailing spaces shrinks to one.
    if (out.endsWith(QLatin1Char(' '))) {
        while (out.endsWith(QLatin1Char(' ')))
            out.chop(1);
        out += QLatin1Char(' ');
    }
    return out;
}

bool IsServerDateText(const QString& Text) {
    if (Text.size() < 7)
        return false;
    for (int i = 0; i < 7; ++i)
        if (Text[i] < QLatin1Char('0') || Text[i] > QLatin1Char('9'))
            return false;
    if (Text.size() > 7 && Text[7] != QLatin1Char('.'))
        return false;
    if (Text.size() > 8 && !(Text[8] >= QLatin1Char('0') && Text[8] <= QLatin1Char('9')))
        return false;
    return true;
}
