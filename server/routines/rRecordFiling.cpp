// The patient record filing ("PLOV1 ADDTOP": the record line and memo texts
// sent back by visit completion and by Save/Exit) and the discharge erase of
// the patient's future appointments ("PLOV1 TERASE").
#include "rRecordShared.h"
#include "uPieces.h"
#include "uRecordDates.h"
#include "uRoutines.h"
#include "uStoreFiling.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>

namespace {
QString R(const char* name) {
    return QString::fromLatin1(name);
}

[[noreturn]] void Refuse(const QString& text) {
    throw ERoutineError(text);
}

// A value that would break the reply lines or the stored text.
void RequirePrintable(const QString& value, const QString& what) {
    for (const QChar c : value)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            Refuse(QStringLiteral("The %1 contains a control character.").arg(what));
}

// "^"-joined memo lines as the client files them; trailing empty lines dropped.
QStringList MemoLinesOf(const QString& joined) {
    QStringList lines = joined.split(QLatin1Char('^'));
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    return lines;
}

std::optional<QDate> OptionalDate(const QString& text, const QString& what) {
    if (text.trimmed().isEmpty())
        return std::nullopt;
    const auto d = recdate::FromClient(text);
    if (!d)
        Refuse(QStringLiteral("The %1 \"%2\" is not a date.").arg(what, text));
    return d;
}

// "pending", "refused" or "unknown" in any case (the typed quotes and closing
// punctuation of the preferences' hint allowed), as the lower-case word; else empty.
QString StartWord(const QString& text) {
    QString t = text.trimmed().toLower();
    static const QRegularExpression frame(
        QStringLiteral("^[\"'\\x{201C}\\x{201D}]+|[\"'\\x{201C}\\x{201D}.,]+$"));
    t.remove(frame);
    for (const char* w : {"pending", "refused", "unknown"})
        if (t == QLatin1String(w))
            return t;
    return QString();
}

int OneOf(const QString& text, std::initializer_list<int> allowed, int whenEmpty, const QString& what) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return whenEmpty;
    bool ok = false;
    const int v = t.toInt(&ok);
    if (ok)
        for (int a : allowed)
            if (a == v)
                return v;
    Refuse(QStringLiteral("The %1 \"%2\" is not valid.").arg(what, text));
}

// The list parameter as subscript -> value, for the subscripts "0" to "8" only.
QHash<QString, QString> FilingItems(TCallContext& ctx) {
    if (ctx.Count() < 1 || ctx.Request.Params[0].PType != TRpcParam::List)
        Refuse(QStringLiteral("The record filing needs its list of items."));
    QHash<QString, QString> items;
    static const QRegularExpression known(QStringLiteral("^[0-8]$"));
    for (const auto& [sub, value] : ctx.List(0)) {
        QString key = sub.trimmed();
        if (key.size() >= 2 && key.startsWith(QLatin1Char('"')) && key.endsWith(QLatin1Char('"')))
            key = key.mid(1, key.size() - 2);
        if (!known.match(key).hasMatch())
            Refuse(QStringLiteral("The record filing has an unknown item \"%1\".").arg(sub));
        if (items.contains(key))
            Refuse(QStringLiteral("The record filing has item %1 twice.").arg(key));
        items.insert(key, value);
    }
    for (const QString& k : items.keys())
        if (k != QLatin1String("1"))
            RequirePrintable(items.value(k), QStringLiteral("item %1 of the record filing").arg(k));
    return items;
}

// Reads the record line over the stored record: every piece is checked, and a
// piece the client does not file (empty fee-basis and standing-lab dates, for
// instance) keeps what is stored. Throws before anything is written.
TRecordFiling ParseFiling(TCallContext& ctx, const QHash<QString, QString>& items, qint64 patientId,
                          const std::optional<TAcRecord>& stored) {
    const QString line = items.value(QStringLiteral("1"));
    RequirePrintable(line, QStringLiteral("record line"));
    const QStringList p = line.split(QLatin1Char('^'));
    if (p.size() != 20 && p.size() != 21)
        Refuse(QStringLiteral("The record line has %1 pieces; 20 are needed.").arg(p.size()));
    auto piece = [&](int n) { return p[n - 1]; };

    if (piece(1).trimmed() != QString::number(patientId))
        Refuse(QStringLiteral("The record line is for patient \"%1\", not for patient %2.")
                   .arg(piece(1))
                   .arg(patientId));

    TRecordFiling f;
    TAcRecord& r = f.Record;
    if (stored)
        r = *stored;
    r.PatientId = patientId;

    const QString clinicText = items.value(QStringLiteral("8")).trimmed();
    if (!clinicText.isEmpty()) {
        const auto clinic = FindClinicByKey(ctx.Store, clinicText);
        if (!clinic)
            Refuse(QStringLiteral("Clinic \"%1\" is not known to this server.").arg(clinicText));
        r.ClinicId = clinic->Id;
    } else if (!stored) {
        Refuse(QStringLiteral("The clinic following the patient is needed."));
    }

    const QString goal = piece(2).trimmed();
    if (!goal.isEmpty() && !ParseGoalRange(goal))
        Refuse(QStringLiteral("The INR goal \"%1\" is not a range such as 2.0-3.0.").arg(piece(2)));
    r.InrGoal = goal;

    const QString indication = piece(3);
    if (indication.trimmed().isEmpty()) {
        r.IndicationText.clear();
        r.IndicationCode.clear();
    } else {
        const int eq = indication.lastIndexOf(QLatin1Char('='));
        if (eq < 0)
            Refuse(QStringLiteral("The indication \"%1\" has no diagnosis code.").arg(indication));
        static const QRegularExpression code(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9.]{0,7}$"));
        const QString c = indication.mid(eq + 1).trimmed();
        if (!c.isEmpty() && !code.match(c).hasMatch())
            Refuse(QStringLiteral("The diagnosis code \"%1\" is not valid.").arg(c));
        r.IndicationText = indication.left(eq).trimmed();
        r.IndicationCode = c;
    }

    if (piece(4).trimmed().isEmpty()) {
        r.NextDraw = QDateTime();
    } else {
        const auto at = recdate::FromClientDateTime(piece(4));
        if (!at)
            Refuse(QStringLiteral("The next draw \"%1\" is not a date.").arg(piece(4)));
        r.NextDraw = *at;
    }

    // The start may be known only as a word: the preferences offer "pending",
    // "refused" and "unknown" besides a date.
    const QString start = piece(5).trimmed();
    r.StartNote.clear();
    if (const QString word = StartWord(start); !word.isEmpty()) {
        r.StartNote = word;
        r.StartDate = QDate();
    } else {
        r.StartDate = OptionalDate(start, QStringLiteral("start date")).value_or(QDate());
    }

    const QString stop = piece(6).trimmed();
    r.StopIndefinite = false;
    if (stop.compare(QLatin1String("Indefinite"), Qt::CaseInsensitive) == 0) {
        r.StopIndefinite = true;
        r.StopDate = QDate();
    } else if (stop.compare(QLatin1String("Inactive"), Qt::CaseInsensitive) == 0) {
        if (!r.StopDate.isValid())
            r.StopDate = recdate::Today();
    } else {
        r.StopDate = OptionalDate(stop, QStringLiteral("stop date")).value_or(QDate());
    }

    r.ExpectedDuration = piece(7).trimmed();

    const QString agreement = piece(8).trimmed().toUpper();
    if (agreement != QLatin1String("Y") && agreement != QLatin1String("N"))
        Refuse(QStringLiteral("The signed agreement \"%1\" is neither Y nor N.").arg(piece(8)));
    r.SignedAgreement = agreement;

    r.OrientationDate = OptionalDate(piece(9), QStringLiteral("orientation date")).value_or(QDate());
    r.Complexity = OneOf(piece(10), {0, 1, 2}, r.Complexity, QStringLiteral("level of complexity"));
    r.Discharged = r.Complexity == 2;
    // The client sends "0" until its preferences have been applied in the run (the
    // record allowed no messages, so the load applied nothing): no permission.
    r.MessagePermission = std::max(
        1, OneOf(piece(11), {0, 1, 2}, r.MessagePermission, QStringLiteral("answering-machine permission")));
    r.TakesAmMeds = OneOf(piece(12), {0, 1}, r.TakesAmMeds, QStringLiteral("morning medication code"));

    const QString saveMode = piece(13).trimmed().toUpper();
    if (!saveMode.isEmpty() && saveMode != QLatin1String("SAVE") && saveMode != QLatin1String("TEMPSAVE"))
        Refuse(QStringLiteral("The save mode \"%1\" is not valid.").arg(piece(13)));
    r.SaveMode = saveMode.isEmpty() ? QStringLiteral("SAVE") : saveMode;

    r.FeeBasis = OneOf(piece(14), {0, 1, 2}, 0, QStringLiteral("fee-basis code"));
    if (const auto d = OptionalDate(piece(15), QStringLiteral("fee-basis expiration date")))
        r.FeeBasisExpires = *d;

    const QString filer = piece(16).trimmed();
    if (!filer.isEmpty() && filer != QString::number(ctx.Session.UserId))
        Refuse(QStringLiteral("The record line names user \"%1\"; a record is filed only by the signed-on "
                              "user.")
                   .arg(filer));

    if (const auto d = OptionalDate(piece(17), QStringLiteral("standing lab order expiration date")))
        r.StandingLabExpires = *d;

    const auto reminder = OptionalDate(piece(18), QStringLiteral("reminder date"));
    const QStringList reminderLines = MemoLinesOf(items.value(QStringLiteral("5")));
    if (reminder && reminderLines.isEmpty())
        Refuse(QStringLiteral("The reminder has a date but no text."));
    if (!reminder && !reminderLines.isEmpty())
        Refuse(QStringLiteral("The reminder has a text but no date."));
    r.ReminderDate = reminder.value_or(QDate());
    f.ReminderLines = reminderLines;

    const QString lock = piece(19).trimmed();
    if (!lock.isEmpty() && Piece(lock, QLatin1Char('|'), 1) != QLatin1String("0"))
        Refuse(QStringLiteral("The record filing cannot set the record lock (\"%1\").").arg(piece(19)));
    // "0" says the record is no longer in use: the filer's own lock ends with the
    // filing, since the program ends after it without unlocking.
    f.ReleaseLock = !lock.isEmpty();

    r.NextDayCallback = OneOf(piece(20), {0, 1}, 0, QStringLiteral("next-day callback flag")) == 1;

    if (p.size() == 21) {
        static const QRegularExpression days(QStringLiteral("^[1-5]*$"));
        const QString noDraw = piece(21).trimmed();
        if (!days.match(noDraw).hasMatch())
            Refuse(QStringLiteral("The no-draw days \"%1\" are not digits 1 to 5.").arg(piece(21)));
        r.NoDrawDays = noDraw;
    }

    // An empty memo item means "not changed": the client sends a memo only when it was edited.
    auto memo = [&](const char* sub) -> std::optional<QStringList> {
        const QString v = items.value(QString::fromLatin1(sub));
        if (v.isEmpty())
            return std::nullopt;
        return MemoLinesOf(v);
    };
    f.Instructions = memo("2");
    f.Risks = memo("3");
    f.Persons = memo("4");

    r.BridgingEligible =
        OneOf(items.value(QStringLiteral("6")), {0, 1}, 0, QStringLiteral("bridging flag")) == 1;
    // Comments of an eligible patient are kept when none are sent (the comment
    // dialog was not opened); a patient no longer eligible has them cleared.
    const QString bridging = items.value(QStringLiteral("7"));
    if (!bridging.isEmpty() || !r.BridgingEligible)
        f.Bridging = MemoLinesOf(bridging);
    return f;
}

QStringList AddTop(TCallContext& ctx) {
    const QHash<QString, QString> items = FilingItems(ctx);
    if (!items.contains(QStringLiteral("0")) || !items.contains(QStringLiteral("1")))
        Refuse(QStringLiteral("The record filing needs the patient and the record line."));
    const QString patientText = items.value(QStringLiteral("0")).trimmed();
    bool ok = false;
    const qint64 patientId = patientText.toLongLong(&ok);
    if (!ok || patientId <= 0 || !FindPatient(ctx.Store, patientId))
        Refuse(QStringLiteral("Patient \"%1\" is not known to this server.").arg(patientText));

    accesslog::OpenRecord(ctx, patientId);
    try {
        recshared::FileToRecord(ctx, patientId, QStringLiteral("nothing was filed"), [&] {
            const auto stored = FindAcRecord(ctx.Store, patientId);
            const TRecordFiling f = ParseFiling(ctx, items, patientId, stored);
            FileRecord(ctx.Store, f, ctx.Session.UserId, recdate::Now());
        });
    } catch (const EStoreRefusal& e) {
        Refuse(QString::fromStdString(e.what()));
    }
    ctx.Session.Vars.insert(recshared::kCurrentPatient, QString::number(patientId));
    return {QStringLiteral("1")};
}

// Cancels the patient's appointments still booked in the clinic after today:
// on discharge, and before a visit's new next draw is booked. "0^reason" when
// the clinic is unknown or its parameters are not set up.
QStringList TErase(TCallContext& ctx) {
    const qint64 patientId = recshared::PatientParam(ctx, 0);
    const QString clinicText = ctx.Literal(1).trimmed();
    const auto clinic = clinicText.isEmpty() ? std::nullopt : FindClinicByKey(ctx.Store, clinicText);
    if (!clinic)
        return {QStringLiteral("0^Clinic \"%1\" is not defined on this server.").arg(clinicText)};
    if (!recshared::ClinicParametersSet(*clinic))
        return {QStringLiteral("0^The parameters of clinic %1 are not set up.").arg(clinic->Name)};
    const int cancelled =
        recshared::FileToRecord(ctx, patientId, QStringLiteral("no appointment was cancelled"), [&] {
            return CancelScheduledAppointments(ctx.Store, patientId, clinic->Id, recdate::Today().addDays(1));
        });
    return {QStringLiteral("1^%1 scheduled appointment(s) cancelled.").arg(cancelled)};
}

TRoutineDef Def(const char* name, TRoutineHandler h) {
    return TRoutineDef{R(name), std::move(h), true, R(rpc::AppContext), false};
}

const TRoutineRegistrar s_filing{
    Def(rpc::AddTop, AddTop),
    Def(rpc::TErase, TErase),
};
} // namespace
