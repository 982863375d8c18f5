/*
 * Turns a search term into lexicon entries, and an entry into its code, with one server call each.
 */
#include "rLex.h"

#include "uCallLayer.h"
#include "uPieces.h"
#include "uRoutines.h"

QString LexiconCodeSet(int LexApp) {
    if (LexApp == 12)
        return QStringLiteral("ICD");
    if (LexApp == 13)
        return QStringLiteral("CHP");
    return QString();
}

int LexiconMatchCount(const QString& Term) {
    bool ok = false;
    // After trimming, " 12" counts as 12; an empty or non-numeric answer gives 0, just like no
    // match.
    const int count = CallRemoteString(QString::fromLatin1(rpc::LexFrequency), {Term}).trimmed().toInt(&ok);
    return ok ? count : 0;
}

void SearchLexicon(QStringList& List, const QString& Term, int LexApp, bool I10Active, bool Extend,
                   double Date) {
    // An extended search for application 13 still takes the general call, with "CHP" as its code
    // set.
    if (LexApp == 12 && Extend && I10Active)
        CallRemote(QString::fromLatin1(rpc::LexIcd10), {Term, Date});
    else
        CallRemote(QString::fromLatin1(rpc::Lex),
                   {Term, LexiconCodeSet(LexApp), Date, Extend ? QStringLiteral("1") : QStringLiteral("0"),
                    QStringLiteral("1")});
    List = CallResults();
}

QString LexiconCodeForEntry(const QString& VUID, int LexApp, double Date) {
    // Text that is not a whole number becomes 0, and the call is made with that 0.
    const qint64 entry = VUID.trimmed().toLongLong();
    return Piece(CallRemoteString(QString::fromLatin1(rpc::LexCode), {entry, LexiconCodeSet(LexApp), Date}),
                 QLatin1Char('^'), 1);
}
