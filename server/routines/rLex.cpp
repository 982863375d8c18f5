// The diagnosis lexicon: how many entries a term matches, the concept and
// diagnosis searches (ICD-9-CM with SNOMED CT concepts, ICD-10-CM), and the
// code of one listed entry.
//
// A term matches an entry when every word of the term begins one of the
// entry's indexed words (those of its text, and its code). A term that is the
// code of a category lists the category's sub-entries instead: that is how an
// expanded "+" entry is filled. Replies hold at most kMaxLexLines lines.
#include "rRoutines.h"
#include "rSession.h"
#include "uRoutines.h"
#include "uStoreClinical.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <functional>

namespace {
QString R(const char* name) {
    return QString::fromLatin1(name);
}

const QChar kCaret = QLatin1Char('^');
const int kMaxLexLines = 5000;
const QString kIcd10 = QStringLiteral("ICD-10-CM");
const QString kIcd9 = QStringLiteral("ICD-9-CM");
const QString kSnomed = QStringLiteral("SNOMED CT");
const QString kNoMatch = QStringLiteral("-1^No matches found.");

struct TEntry {
    qint64 Id = 0, ParentId = 0;
    QString System, Code, Display, TargetSystem, TargetCode;
    bool Selectable = true, HasChildren = false;
    // A category to be opened rather than chosen.
    bool Expands() const { return !Selectable && HasChildren; }
};

QString PieceText(QString t) {
    t.replace(kCaret, QLatin1Char(' '));
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return t;
}

// The as-of date: the server's date number (YYYMMDD, optionally with a time
// fraction, either decimal separator); 0 when none was given.
double DateParam(const TCallContext& ctx, int i) {
    QString text = ctx.Literal(i).trimmed();
    if (text.isEmpty())
        return 0;
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double d = text.toDouble(&ok);
    if (!ok || d < 0 || d >= 10000000)
        throw ERoutineError(QStringLiteral("\"%1\" is not a date.").arg(ctx.Literal(i)));
    return d;
}

// The words of a search term, as the index holds them.
QStringList TermWords(const QString& term) {
    return LexWords(term.trimmed());
}

QString EscapeLike(QString w) {
    w.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    w.replace(QLatin1Char('%'), QLatin1String("\\%"));
    w.replace(QLatin1Char('_'), QLatin1String("\\_"));
    return w;
}

const char* const kEntrySql =
    "SELECT c.id, c.code_system, c.code, c.display, c.target_system, c.target_code, "
    "COALESCE(c.parent_id, 0), c.selectable, "
    "EXISTS (SELECT 1 FROM lex_concepts k WHERE k.parent_id = c.id), "
    "c.active_from, c.active_until FROM lex_concepts c WHERE c.id = ?";

// The entry when it is of the system and in force on the date (0: any date).
std::optional<TEntry> Entry(TStore& store, qint64 id, const QString& system, double date) {
    TStmt s = store.Prepare(kEntrySql);
    s.Bind(1, id);
    if (!s.Step())
        return std::nullopt;
    TEntry e{s.Int(0),  s.Int(6),  s.Text(1),     s.Text(2),    s.Text(3),
             s.Text(4), s.Text(5), s.Int(7) != 0, s.Int(8) != 0};
    if (!system.isEmpty() && e.System != system)
        return std::nullopt;
    if (date > 0) {
        if (!s.IsNull(9) && !s.Text(9).isEmpty() && s.Real(9) > date)
            return std::nullopt;
        if (!s.IsNull(10) && !s.Text(10).isEmpty() && s.Real(10) <= date)
            return std::nullopt;
    }
    // An entry that can be neither chosen nor opened is of no use in a list.
    if (!e.Selectable && !e.HasChildren)
        return std::nullopt;
    return e;
}

// The ids of the entries whose words begin with every word of the term.
QSet<qint64> WordMatches(TStore& store, const QStringList& words) {
    QSet<qint64> found;
    for (int i = 0; i < words.size(); ++i) {
        QSet<qint64> ids;
        TStmt s = store.Prepare("SELECT DISTINCT concept_id FROM lex_words WHERE word LIKE ? ESCAPE '\\'");
        s.Bind(1, EscapeLike(words.at(i)) + QLatin1Char('%'));
        while (s.Step())
            ids.insert(s.Int(0));
        found = i == 0 ? ids : found.intersect(ids);
        if (found.isEmpty())
            break;
    }
    return found;
}

// The entries of one system the term lists, in alphabetical order of their text.
QList<TEntry> Search(TStore& store, const QString& system, const QString& term, double date) {
    const QStringList words = TermWords(term);
    QList<TEntry> out;
    if (words.isEmpty())
        return out;
    QList<qint64> ids;
    if (words.size() == 1) {
        TStmt s =
            store.Prepare("SELECT c.id FROM lex_concepts c WHERE c.code_system = ? AND upper(c.code) = ? "
                          "AND EXISTS (SELECT 1 FROM lex_concepts k WHERE k.parent_id = c.id)");
        s.Bind(1, system).Bind(2, term.trimmed().toUpper());
        if (s.Step()) {
            const qint64 category = s.Int(0);
            s.Reset();
            TStmt k = store.Prepare("SELECT id FROM lex_concepts WHERE parent_id = ?");
            k.Bind(1, category);
            while (k.Step())
                ids << k.Int(0);
        }
    }
    if (ids.isEmpty()) {
        const QSet<qint64> matches = WordMatches(store, words);
        ids = QList<qint64>(matches.begin(), matches.end());
    }
    for (qint64 id : ids)
        if (std::optional<TEntry> e = Entry(store, id, system, date))
            out << *e;
    std::sort(out.begin(), out.end(), [](const TEntry& a, const TEntry& b) {
        const int c = QString::compare(a.Display, b.Display, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.Code < b.Code;
    });
    return out;
}

// The reply lines: VUID ("+" for a category), text, code system, code, target
// system, target code, -, parent line, internal number. An entry whose parent
// is listed too is put under it; lines follow the depth-first order in which
// the client builds its tree (a "+" entry brings one placeholder line of its
// own there), so the parent line is the parent's position in that order.
QStringList ResultLines(const QList<TEntry>& found) {
    if (found.isEmpty())
        return {kNoMatch};
    QHash<qint64, int> listed;
    for (int i = 0; i < found.size(); ++i)
        listed.insert(found.at(i).Id, i);
    QHash<qint64, QList<int>> children; // parent id -> entries, in found order
    QList<int> roots;
    for (int i = 0; i < found.size(); ++i) {
        const TEntry& e = found.at(i);
        if (e.ParentId != 0 && listed.contains(e.ParentId) && e.ParentId != e.Id)
            children[e.ParentId] << i;
        else
            roots << i;
    }
    QStringList out;
    int position = 0; // the next entry's place in the client's depth-first order
    std::function<void(int, int)> put = [&](int index, int parentPosition) {
        if (out.size() >= kMaxLexLines)
            return;
        const TEntry& e = found.at(index);
        const int mine = ++position;
        if (e.Expands())
            ++position; // the placeholder under it
        QStringList p(9);
        p[0] = e.Expands() ? QStringLiteral("+") : QString::number(e.Id);
        p[1] = PieceText(e.Display);
        p[2] = e.System;
        p[3] = PieceText(e.Code);
        p[4] = PieceText(e.TargetSystem);
        p[5] = PieceText(e.TargetCode);
        p[7] = parentPosition > 0 ? QString::number(parentPosition) : QString();
        p[8] = QString::number(e.Id);
        out << p.join(kCaret);
        for (int child : children.value(e.Id))
            put(child, mine);
    };
    for (int r : roots)
        put(r, 0);
    return out;
}

// "QWWLEX GETFREQ" (Term): the number of entries the term lists in the code
// system where it lists the most; every search for the term lists at most that.
QStringList GetFreq(TCallContext& ctx) {
    const QString term = ctx.Literal(0);
    int most = 0;
    for (const QString& system : {kIcd10, kIcd9, kSnomed})
        most = std::max(most, int(Search(ctx.Store, system, term, 0).size()));
    return {QString::number(most)};
}

// "QWWQEV4 LEX" (Term, code set, Date, extended "1"/"0", "1"): for the
// diagnosis code set "ICD", the SNOMED CT concepts with their ICD-9-CM codes,
// or with the extended search the ICD-9-CM codes themselves.
QStringList Lex(TCallContext& ctx) {
    const QString codeSet = ctx.Literal(1).trimmed().toUpper();
    const double date = DateParam(ctx, 2);
    const bool extended = ctx.Literal(3).trimmed() == QLatin1String("1");
    if (codeSet == QLatin1String("CHP"))
        return {kNoMatch}; // this lexicon holds no procedure codes
    if (codeSet != QLatin1String("ICD"))
        throw ERoutineError(
            QStringLiteral("Code set \"%1\" is not known to this server.").arg(ctx.Literal(1)));
    return ResultLines(Search(ctx.Store, extended ? kIcd9 : kSnomed, ctx.Literal(0), date));
}

// "QWWLEX GETI10DX" (Term, Date): the ICD-10-CM diagnoses.
QStringList GetI10Dx(TCallContext& ctx) {
    return ResultLines(Search(ctx.Store, kIcd10, ctx.Literal(0), DateParam(ctx, 1)));
}

// "QWWQEV LEXCODE" (entry number, code set, Date): the code a listed entry
// stands for in the code set, and its text; "-1^..." when it has none.
QStringList LexCode(TCallContext& ctx) {
    bool ok = false;
    const qint64 id = ctx.Literal(0).trimmed().toLongLong(&ok);
    const QString codeSet = ctx.Literal(1).trimmed().toUpper();
    const double date = DateParam(ctx, 2);
    if (codeSet != QLatin1String("ICD"))
        return {QStringLiteral("-1^No code in code set %1.").arg(PieceText(ctx.Literal(1)))};
    const std::optional<TEntry> e = ok && id > 0 ? Entry(ctx.Store, id, QString(), date) : std::nullopt;
    if (!e || !e->Selectable)
        return {QStringLiteral("-1^No code for this entry.")};
    const QString code = e->System == kSnomed ? e->TargetCode : e->Code;
    if (code.isEmpty())
        return {QStringLiteral("-1^No code for this entry.")};
    return {PieceText(code) + kCaret + PieceText(e->Display)};
}

TRoutineDef Def(const char* name, TRoutineHandler h) {
    return TRoutineDef{R(name), std::move(h), true, R(rpc::AppContext), false};
}

const TRoutineRegistrar s_lex{
    Def(rpc::LexFrequency, GetFreq),
    Def(rpc::Lex, Lex),
    Def(rpc::LexIcd10, GetI10Dx),
    Def(rpc::LexCode, LexCode),
};
} // namespace
