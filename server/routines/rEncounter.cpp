// Encounter data: the patient's service-connection summary ("QWWQEV SCDIS"),
// which service-connection questions apply and their defaults ("QWWQEV SCSEL"),
// and the filing of one visit's encounter ("PLOVX QEVSET"). An encounter is
// filed whole or not at all, always under the signed-on user.
#include "rRecordShared.h"
#include "uPieces.h"
#include "uRecordDates.h"
#include "uRoutines.h"
#include "uStoreUsers.h"

#include <QRegularExpression>

namespace {
QString R(const char* name) {
    return QString::fromLatin1(name);
}

// Throws instead of returning, so a failed check ends the handler at that point. In QevSet every
// check on the request's parameters stands before the call that files, so a refusal there leaves
// nothing written.
[[noreturn]] void Refuse(const QString& text) {
    throw ERoutineError(text);
}

const QChar kCaret = QLatin1Char('^');
// The keys of the service-connection text, in the conditions' order.
const std::array<const char*, 8> kScKeys{{"SC", "AO", "IR", "EC", "MST", "HNC", "CV", "SHAD"}};

// True for code units below 0x20, which include tab and line breaks, and for 0x7f (DEL).
// Characters above 0x7f pass.
bool HasControl(const QString& t) {
    for (const QChar c : t)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
}

// A text filed as it is: no control characters, and none of the delimiters
// that would make it a different record.
QString FieldParam(const QString& value, const QString& what, bool required, const QString& forbidden) {
    // Trimming comes before the checks: a trailing line break is dropped, while one inside the
    // text is refused. A value of spaces alone counts as empty, and the 250 limit applies to the
    // trimmed length.
    const QString t = value.trimmed();
    if (required && t.isEmpty())
        Refuse(QStringLiteral("The %1 is missing.").arg(what));
    if (HasControl(t))
        Refuse(QStringLiteral("The %1 contains a control character.").arg(what));
    for (const QChar c : forbidden)
        if (t.contains(c))
            Refuse(QStringLiteral("The %1 \"%2\" may not contain \"%3\".").arg(what, t, QString(c)));
    if (t.size() > 250)
        Refuse(QStringLiteral("The %1 is too long.").arg(what));
    return t;
}

// Returns the trimmed text itself, not a converted date, so the server's date form is what reaches
// the encounter row.
QString EncounterDateParam(const QString& value) {
    const QString t = value.trimmed();
    if (!IsServerDateText(t))
        Refuse(QStringLiteral("\"%1\" is not an encounter date-time.").arg(value));
    return t;
}

QStringList ScDisabilities(TCallContext& ctx) {
    const qint64 patient = recshared::PatientParam(ctx, 0);
    QStringList lines;
    TStmt s = ctx.Store.Prepare("SELECT text FROM patient_disabilities WHERE patient_id = ? ORDER BY seq");
    TStmtScope scope{s};
    s.Bind(1, patient);
    while (s.Step())
        lines << s.Text(0);
    return lines;
}

// The date and location are checked for form only; the answer depends on the patient alone. It is
// one line of eight "allow^default" groups joined by ";". The keys are not sent, so the reader has
// to match groups by position in kScKeys.
QStringList ScSelection(TCallContext& ctx) {
    const qint64 patient = recshared::PatientParam(ctx, 0);
    EncounterDateParam(ctx.Literal(1));
    FieldParam(ctx.Literal(2), QStringLiteral("encounter location"), true, QStringLiteral("^|"));
    QStringList groups;
    for (const char* key : kScKeys) {
        TStmt s = ctx.Store.Prepare(
            "SELECT allow, dflt FROM patient_sc_conditions WHERE patient_id = ? AND condition = ?");
        TStmtScope scope{s};
        s.Bind(1, patient).Bind(2, QString::fromLatin1(key));
        // A condition without a row gives "0^0" rather than a gap, which keeps the eight positions
        // fixed. A patient with only an SC row of allow 1 and default 0 gets "1^0;0^0;0^0" and so
        // on. The columns are read only when a row was found.
        const bool found = s.Step();
        const bool allow = found && s.Int(0) != 0;
        const bool dflt = found && s.Int(1) != 0;
        groups << QStringLiteral("%1^%2").arg(allow ? 1 : 0).arg(dflt ? 1 : 0);
    }
    return {groups.join(QLatin1Char(';'))};
}

// "^SC~1^AO~^IR~..." : every key once, in order, each answer empty, 0 or 1.
std::array<int, 8> ScAnswers(const QString& text) {
    // -1 means not answered and stays distinct from 0, an answer of no. "^SC~1^AO~^IR~0" at the
    // start of the text gives 1, -1, 0 in the first three places.
    std::array<int, 8> answers{{-1, -1, -1, -1, -1, -1, -1, -1}};
    const QStringList groups = text.split(kCaret);
    // The leading caret makes split return an empty first piece, so eight keys give nine pieces,
    // and the key at index i is found in piece i + 1.
    if (groups.size() != 9 || !groups[0].isEmpty())
        Refuse(QStringLiteral("The service-connection answers \"%1\" are not valid.").arg(text));
    for (size_t i = 0; i < kScKeys.size(); ++i) {
        const QString& g = groups[int(i) + 1];
        const QString key = QString::fromLatin1(kScKeys[i]);
        const QString value = g.section(QLatin1Char('~'), 1);
        // The count of "~" must be exactly one: "SC" alone would otherwise read as an empty
        // answer.
        if (g.section(QLatin1Char('~'), 0, 0) != key || g.count(QLatin1Char('~')) != 1 ||
            !(value.isEmpty() || value == QLatin1String("0") || value == QLatin1String("1")))
            Refuse(QStringLiteral("The service-connection answer \"%1\" is not valid.").arg(g));
        if (!value.isEmpty())
            answers[i] = value.toInt();
    }
    return answers;
}

// Accepts only a positive number that belongs to a user on file. Empty text fails the conversion
// and is refused like an unknown number.
qint64 KnownUser(TStore& store, const QString& text, const QString& what) {
    bool ok = false;
    const qint64 id = text.trimmed().toLongLong(&ok);
    if (!ok || id <= 0 || !FindUser(store, id))
        Refuse(QStringLiteral("The %1 \"%2\" is not a known user.").arg(what, text));
    return id;
}

// A code^text pair; both empty when the clinic has none.
void CodeAndText(const QString& value, const QString& what, QString& code, QString& text) {
    // Checked before trimming, so unlike in FieldParam a trailing line break is refused here.
    // Without a caret the whole value is the code and the text stays empty; a code without a text
    // is accepted.
    if (HasControl(value) || value.count(kCaret) > 1)
        Refuse(QStringLiteral("The %1 \"%2\" is not valid.").arg(what, value));
    code = value.section(kCaret, 0, 0).trimmed();
    text = value.section(kCaret, 1).trimmed();
    if (code.isEmpty() && !text.isEmpty())
        Refuse(QStringLiteral("The %1 \"%2\" has a text but no code.").arg(what, value));
}

// Fills one TEncounterRow step by step from the parameters and hands it to the store only at the
// end. A new field should be checked before the FileToRecord call, like the others.
QStringList QevSet(TCallContext& ctx) {
    TEncounterRow e;
    e.PatientId = recshared::PatientParam(ctx, 0);

    // provider|credit code|visit code|diagnosis|service-connection answers
    const QString enc = ctx.Literal(1);
    // Covers all five parts at once, before any of them is quoted in a refusal. Since the text is
    // then split at "|", no part can hold that character, and the FieldParam calls on the parts
    // forbid only "^" and "~".
    if (HasControl(enc))
        Refuse(QStringLiteral("The encounter text contains a control character."));
    const QStringList parts = enc.split(QLatin1Char('|'));
    if (parts.size() != 5)
        Refuse(QStringLiteral("The encounter text \"%1\" does not have its five parts.").arg(enc));
    // The provider stands last and an optional cosigner first: "12~34" is cosigner 12 and provider
    // 34, while "34" is the provider alone. Split returns at least one piece even for empty text,
    // so last() always has something to read.
    const QStringList who = parts[0].split(QLatin1Char('~'));
    if (who.size() > 2)
        Refuse(QStringLiteral("The provider part \"%1\" is not valid.").arg(parts[0]));
    // Filed under the signed-on user: the text may not name anyone else as the provider.
    const qint64 provider = KnownUser(ctx.Store, who.last(), QStringLiteral("provider"));
    if (provider != ctx.Session.UserId)
        Refuse(QStringLiteral("An encounter can only be filed by its own provider."));
    e.ProviderId = provider;
    e.FiledBy = ctx.Session.UserId;
    if (who.size() == 2) {
        e.CosignerId = KnownUser(ctx.Store, who.first(), QStringLiteral("cosigner"));
        if (e.CosignerId == provider)
            Refuse(QStringLiteral("The cosigner must be another user than the provider."));
    }
    e.CreditCode = FieldParam(parts[1], QStringLiteral("credit code"), false, QStringLiteral("^~"));
    e.VisitCode = FieldParam(parts[2], QStringLiteral("visit code"), true, QStringLiteral("^~"));
    if (e.VisitCode == QLatin1String("0"))
        Refuse(QStringLiteral("A visit marked for no encounter cannot be filed as one."));
    e.DiagnosisCode = FieldParam(parts[3], QStringLiteral("diagnosis code"), true, QStringLiteral("^~"));
    e.ScAnswers = ScAnswers(parts[4]);

    e.Location = FieldParam(ctx.Literal(2), QStringLiteral("encounter location"), true, QStringLiteral("^|"));
    e.EncounterDateTime = EncounterDateParam(ctx.Literal(3));
    e.EncounterClass = ctx.Literal(4).trimmed();
    if (e.EncounterClass != QLatin1String("A") && e.EncounterClass != QLatin1String("T"))
        Refuse(QStringLiteral("The encounter class \"%1\" is not valid.").arg(ctx.Literal(4)));
    // May be empty, and no delimiter is forbidden here, so "^" and "|" are kept as typed. The
    // length limit and the control character check still apply.
    e.FiledIndication = FieldParam(ctx.Literal(5), QStringLiteral("indication"), false, QString());
    CodeAndText(ctx.Literal(6), QStringLiteral("automatic primary diagnosis"), e.AutoPrimaryCode,
                e.AutoPrimaryText);
    CodeAndText(ctx.Literal(7), QStringLiteral("automatic secondary diagnosis"), e.AutoSecondaryCode,
                e.AutoSecondaryText);

    recshared::FileToRecord(ctx, e.PatientId, QStringLiteral("the encounter was not filed"),
                            [&] { AddEncounter(ctx.Store, e, recdate::Now()); });
    return {QStringLiteral("1")};
}

TRoutineDef Def(const char* name, TRoutineHandler h) {
    return TRoutineDef{R(name), std::move(h), true, R(rpc::AppContext), false};
}

const TRoutineRegistrar s_encounter{
    Def(rpc::ScDisabilities, ScDisabilities),
    Def(rpc::ScSelection, ScSelection),
    Def(rpc::QevSet, QevSet),
};
} // namespace
