// A complication report filed on its own ("PLOV3 COMPENT"): the bleeding and
// thrombotic items ticked, the comment lines and the entering stamp, with the
// score that sums them up. It shows with the flowsheet entry of its day.
#include "rRecordShared.h"
#include "uRecordDates.h"
#include "uRoutines.h"
#include "uStoreFiling.h"

#include <QRegularExpression>
#include <QSet>

namespace {
QString R(const char* name) {
    return QString::fromLatin1(name);
}

[[noreturn]] void Refuse(const QString& text) {
    throw ERoutineError(text);
}

// The major bleeding items a report may name; "Other" is counted without an item.
const QStringList& MajorItems() {
    static const QStringList items{
        QStringLiteral("MB:Death"),
        QStringLiteral("MB:Bleed into critical area or organ"),
        QStringLiteral("MB:Resulting in hospitalization"),
        QStringLiteral("MB:Drop in hemoglobin of 2gm/dl or more"),
        QStringLiteral("MB:Requiring transfusion of 2 or more units"),
    };
    return items;
}

struct TScore {
    int Major = 0; // 0 to 6
    bool Minor = false, Thrombotic = false;
};

// 1 per major box (at most 6), 10 for a minor bleed, 100 for a thrombotic event.
TScore ReadScore(const QString& text) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,3}$"));
    const QString t = text.trimmed();
    const int value = t.toInt();
    const TScore s{value % 10, (value / 10) % 10 == 1, value / 100 == 1};
    if (!digits.match(t).hasMatch() || value <= 0 || s.Major > 6 || (value / 10) % 10 > 1 || value / 100 > 1)
        Refuse(QStringLiteral("The complication score \"%1\" is not valid.").arg(text));
    return s;
}

// The report's items must be the ones the score counts, and it must end with
// the entering stamp: what is filed is what was ticked.
void CheckText(const QString& text, const TScore& score) {
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            Refuse(QStringLiteral("The complication text contains a control character."));
    const QStringList pieces = text.split(QLatin1Char('^'));
    static const QRegularExpression stamp(QStringLiteral("^ {9}entered: \\S+ -\\S*$"));
    if (!stamp.match(pieces.last()).hasMatch())
        Refuse(QStringLiteral("The complication text does not end with its entering stamp."));
    QSet<QString> majors;
    int minor = 0, thrombotic = 0;
    for (int i = 0; i + 1 < pieces.size(); ++i) {
        const QString& p = pieces.at(i);
        if (p.isEmpty() || p.startsWith(QLatin1String("C:")))
            continue;
        if (MajorItems().contains(p)) {
            if (majors.contains(p))
                Refuse(QStringLiteral("The complication text names \"%1\" twice.").arg(p));
            majors.insert(p);
        } else if (p == QLatin1String("Minor Bleed")) {
            ++minor;
        } else if (p == QLatin1String("Thrombotic event")) {
            ++thrombotic;
        } else {
            Refuse(QStringLiteral("The complication text has an unknown item \"%1\".").arg(p));
        }
    }
    // Each major box counts 1; "Other" is the one box that names no item.
    const bool majorsMatch = score.Major == majors.size() || score.Major == majors.size() + 1;
    if (!majorsMatch || minor != (score.Minor ? 1 : 0) || thrombotic != (score.Thrombotic ? 1 : 0))
        Refuse(QStringLiteral("The complication text does not match its score."));
}

// Parameters: patient, filing user, score, text, date of the event.
QStringList CompEnt(TCallContext& ctx) {
    if (ctx.Session.UserId <= 0)
        Refuse(QStringLiteral("No user is signed on."));
    const qint64 patientId = recshared::PatientParam(ctx, 0);
    // The report is filed under the signed-on user only: a user number sent along
    // cannot file it in another clinician's name.
    const QString userText = ctx.Literal(1).trimmed();
    if (userText != QString::number(ctx.Session.UserId))
        Refuse(QStringLiteral("The complication can be filed only by the signed-on user."));
    const TScore score = ReadScore(ctx.Literal(2));
    const int scoreValue = ctx.Literal(2).trimmed().toInt();
    const QString text = ctx.Literal(3);
    CheckText(text, score);
    const QString dateText = ctx.Literal(4).trimmed();
    const std::optional<QDate> date = recdate::FromClient(dateText);
    if (!date)
        Refuse(QStringLiteral("The date of the complication \"%1\" is not a date.").arg(dateText));
    if (*date > recdate::Today())
        Refuse(QStringLiteral("The date of the complication may not be in the future."));

    try {
        recshared::FileToRecord(ctx, patientId, QStringLiteral("the complication was not filed"), [&] {
            if (!FindAcRecord(ctx.Store, patientId))
                Refuse(QStringLiteral("The patient is not in the anticoagulation file."));
            AddComplication(ctx.Store, patientId, 0, *date, scoreValue, text, ctx.Session.UserId,
                            recdate::Now());
        });
    } catch (const EStoreRefusal& e) {
        Refuse(QString::fromStdString(e.what()));
    }
    return {QStringLiteral("1")};
}

TRoutineDef Def(const char* name, TRoutineHandler h) {
    return TRoutineDef{R(name), std::move(h), true, R(rpc::AppContext), false};
}

const TRoutineRegistrar s_complications{
    Def(rpc::CompEnt, CompEnt),
};
} // namespace
