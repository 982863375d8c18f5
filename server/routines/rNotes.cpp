// Progress notes in the clinical document store: creating, cosigner choice,
// signature, deletion, and the link between a note and the consult it answers.
// A note is changed or deleted only by its author and only while unsigned; a
// signed note is final. Signature codes arrive scrambled and are checked against
// the stored hash; they are never kept or written anywhere. Wrong codes count
// towards a lockout of their own. Nothing is written to a note of a record that
// another user holds locked.
#include "rRecordShared.h"
#include "uObscure.h"
#include "uPieces.h"
#include "uRecordDates.h"
#include "uRoutines.h"
#include "uStoreClinical.h"
#include "uStoreUsers.h"

#include <QRegularExpression>
#include <algorithm>
#include <optional>

namespace {
QString R(const char* name) {
    return QString::fromLatin1(name);
}

// Throws, so a check that calls it needs no return after it. Problems that are part of a routine's
// reply protocol are returned as "0^", "1^" or "[ERROR]^" lines instead.
[[noreturn]] void Refuse(const QString& text) {
    throw ERoutineError(text);
}

// Zero means "no usable number": text that is not a number, an overflow, zero and negatives give
// 0, so callers test the result as a truth value. " 12 " gives 12; "12x" and "-3" give 0.
qint64 PositiveId(const QString& text) {
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    return ok && v > 0 ? v : 0;
}

// The part of a note row that the permission and state checks need; the note's text is not loaded.
// CosignerId and ConsultId are 0 when nobody or nothing is set, hence the tests for > 0 further
// down.
struct TNote {
    qint64 Id = 0, PatientId = 0, AuthorId = 0, CosignerId = 0, ConsultId = 0;
    QString Title, Status;
};

// A deleted note is found too, because deletion changes just the status. Callers that write must
// therefore test Status and not rely on the row being absent.
std::optional<TNote> FindNoteRow(TStore& store, qint64 id) {
    TStmt s =
        store.Prepare("SELECT id, patient_id, author_id, IFNULL(cosigner_id, 0), IFNULL(consult_id, 0), "
                      "title, status FROM notes WHERE id = ?1");
    s.Bind(1, id);
    if (!s.Step())
        return std::nullopt;
    // Filled by position: the order of the SELECT columns must stay the order of TNote's members.
    // The first five are numbers of one type, so swapping two of them would still compile.
    return TNote{s.Int(0), s.Int(1), s.Int(2), s.Int(3), s.Int(4), s.Text(5), s.Text(6)};
}

// UNCOSIGNED counts as signed: the author has signed and a cosigner is named on the note.
bool IsSigned(const TNote& n) {
    return n.Status == QLatin1String("SIGNED") || n.Status == QLatin1String("UNCOSIGNED");
}

// A user who may cosign: enabled and holding both the provider and the signing key.
bool MayCosign(TStore& store, qint64 userId) {
    // Whether the candidate is the note's own author is not tested here; each caller compares the
    // ids itself.
    const std::optional<TUserRow> u = FindUser(store, userId);
    return u && !u->Disabled && HasKey(store, userId, QStringLiteral("PROVIDER")) &&
           HasKey(store, userId, QStringLiteral("QWES"));
}

QString CosignerLine(const TUserRow& u) {
    return QString::number(u.Id) + QLatin1Char('^') + u.Name + QLatin1Char('^') + u.Title;
}

// Meant for a note already known not to be UNSIGNED: every status except DELETED gets the "signed"
// wording, so test the status before calling.
QString DeletedOrSigned(const TNote& n) {
    return n.Status == QLatin1String("DELETED") ? QStringLiteral("The note has been deleted.")
                                                : QStringLiteral("The note is signed and cannot be changed.");
}

// ---- "NTX CREATE RECORD" ----

// Note lines arrive under the subscripts "TEXT",n,0; they are stored in n's order.
QStringList NoteLines(const QVector<QPair<QString, QString>>& list) {
    // One to six digits keep the number within int, at most 999999. A subscript of another form
    // refuses the whole note rather than dropping a line silently.
    static const QRegularExpression sub(QStringLiteral("^\"TEXT\",([0-9]{1,6}),0$"));
    QVector<QPair<int, QString>> lines;
    for (const auto& item : list) {
        const QRegularExpressionMatch m = sub.match(item.first);
        if (!m.hasMatch())
            Refuse(QStringLiteral("The note text has an unexpected subscript \"%1\".").arg(item.first));
        lines.append({m.captured(1).toInt(), item.second});
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList out;
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0 && lines.at(i).first == lines.at(i - 1).first)
            Refuse(QStringLiteral("The note text has line %1 twice.").arg(lines.at(i).first));
        out.append(lines.at(i).second);
    }
    return out;
}

// What one note may hold; beyond it the note is refused whole (see README).
constexpr int kMaxNoteLines = 5000;
// Counted with QString::size(), that is in UTF-16 units: a character outside the basic plane
// counts as two. Line breaks between the lines are not counted.
constexpr qsizetype kMaxNoteCharacters = 250000;

// Tab, carriage return and line feed count as control characters as well, so a text that passes is
// a single line.
bool HasControl(const QString& t) {
    for (const QChar c : t)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
}

// The lines as the other filers take text: printable, and within the size limit.
void CheckNoteText(const QStringList& lines) {
    qsizetype characters = 0;
    for (const QString& l : lines)
        characters += l.size();
    // Both limits are inclusive: 5000 lines pass and 5001 are refused. The message gives the
    // actual sizes so that the user knows how much to cut.
    if (lines.size() > kMaxNoteLines || characters > kMaxNoteCharacters)
        Refuse(QStringLiteral("The note is too long: a note may have at most %1 lines and %2 characters "
                              "(this one has %3 lines and %4 characters).")
                   .arg(kMaxNoteLines)
                   .arg(kMaxNoteCharacters)
                   .arg(lines.size())
                   .arg(characters));
    for (int i = 0; i < lines.size(); ++i)
        if (HasControl(lines.at(i)))
            Refuse(QStringLiteral("Line %1 of the note contains a control character.").arg(i + 1));
}

struct TVisit {
    QString Location, DateTime, Class;
};

// "location;date-time;class" as the note's visit: a location fit for one piece,
// a date-time in the server's internal form and the class A or T.
TVisit VisitParam(const QString& text) {
    // Empty parts are kept by split, so the count is exact: a location that itself holds a
    // semicolon makes four parts and is refused.
    const QStringList p = text.split(QLatin1Char(';'));
    if (p.size() != 3)
        Refuse(QStringLiteral("The visit \"%1\" is not location;date-time;class.").arg(text));
    TVisit v{p.at(0).trimmed(), p.at(1).trimmed(), p.at(2).trimmed()};
    // A caret would break the location into two pieces wherever it is sent in a caret-separated
    // line. An empty location passes, and 250 characters are still accepted.
    if (HasControl(v.Location) || v.Location.contains(QLatin1Char('^')) || v.Location.size() > 250)
        Refuse(QStringLiteral("The visit location of the note is not valid."));
    if (!IsServerDateText(v.DateTime))
        Refuse(QStringLiteral("The visit date-time \"%1\" of the note is not valid.").arg(p.at(1)));
    // The comparison is case-sensitive: "a" is refused.
    if (v.Class != QLatin1String("A") && v.Class != QLatin1String("T"))
        Refuse(QStringLiteral("The visit class \"%1\" of the note is not valid.").arg(p.at(2)));
    return v;
}

// Takes the patient (0), title (1), text lines (5) and visit (6); the author is the signed-on
// user, not a parameter. The checks come before the insert, so a refused call files nothing. No
// cosigner is set here: that is done through UpdateRecord before signing. The reply is the new
// note's number.
QStringList CreateRecord(TCallContext& ctx) {
    const qint64 patientId = PositiveId(ctx.Literal(0));
    if (!patientId || !FindPatient(ctx.Store, patientId))
        Refuse(QStringLiteral("The patient \"%1\" is not known.").arg(ctx.Literal(0)));
    // Runs once the patient is known to exist but before title, text and visit are checked, so a
    // call refused for one of those has already passed this point.
    accesslog::OpenRecord(ctx, patientId);
    const QString title = ctx.Literal(1).trimmed();
    {
        // The block ends the statement's life before the filing further down starts.
        TStmt s = ctx.Store.Prepare("SELECT 1 FROM note_titles WHERE name = ?1");
        s.Bind(1, title);
        if (title.isEmpty() || !s.Step())
            Refuse(QStringLiteral("The note title \"%1\" is not known.").arg(title));
    }
    // A missing list parameter is treated like an empty one and refused below. A list of blank
    // lines does count as text, because the number of lines is tested and not their content.
    const QStringList lines = ctx.Count() > 5 ? NoteLines(ctx.List(5)) : QStringList();
    if (lines.isEmpty())
        Refuse(QStringLiteral("The note has no text."));
    CheckNoteText(lines);
    const TVisit visit = VisitParam(ctx.Literal(6));
    TNoteRow n;
    n.PatientId = patientId;
    n.AuthorId = ctx.Session.UserId;
    n.Title = title;
    n.EncounterLocation = visit.Location;
    n.EncounterDateTime = visit.DateTime;
    n.EncounterClass = visit.Class;
    n.Lines = lines;
    // The insert is passed as a callback, so the shared filing code decides whether it runs; the
    // quoted words are its wording for a refusal. The lambda captures by reference, so n must stay
    // alive until this call returns.
    const qint64 id = recshared::FileToRecord(ctx, patientId, QStringLiteral("the note was not filed"),
                                              [&] { return AddNote(ctx.Store, n, recdate::Now()); });
    return {QString::number(id)};
}

// ---- cosigners ----

// A note of this title by this author is signed only with a cosigner named.
bool NeedsCosigner(TStore& store, const QString& title, qint64 userId) {
    // Two conditions must hold: the title asks for a cosignature and the user lacks the QWES key.
    // A title that is not in the table gives false.
    TStmt s = store.Prepare("SELECT requires_cosignature FROM note_titles WHERE name = ?1");
    TStmtScope scope{s};
    s.Bind(1, title);
    const bool titleNeeds = s.Step() && s.Int(0) != 0;
    // The row's value has been taken into titleNeeds, so the statement can be released before
    // HasKey queries the store.
    s.Reset();
    return titleNeeds && !HasKey(store, userId, QStringLiteral("QWES"));
}

// Answers for the user in parameter 2, or for the signed-on user when that parameter is empty,
// invalid or names nobody. SignRefusal applies the same rule again, so this answer is advice to
// the client and not the enforcement.
QStringList RequiresCosignature(TCallContext& ctx) {
    const QString title = ctx.Literal(0).trimmed();
    const qint64 asked = PositiveId(ctx.Literal(2));
    const qint64 userId = asked && FindUser(ctx.Store, asked) ? asked : ctx.Session.UserId;
    return {NeedsCosigner(ctx.Store, title, userId) ? QStringLiteral("1") : QStringLiteral("0")};
}

// The cosigner the user named last on a note, while that person may still cosign.
QStringList DefaultCosigner(TCallContext& ctx) {
    // "Last" goes by updated_at, which changing, signing and deleting a note also set: an older
    // note touched today comes before one created yesterday. The id decides between equal times.
    TStmt s =
        ctx.Store.Prepare("SELECT cosigner_id FROM notes WHERE author_id = ?1 AND cosigner_id IS NOT NULL "
                          "ORDER BY updated_at DESC, id DESC LIMIT 1");
    s.Bind(1, ctx.Session.UserId);
    if (s.Step()) {
        const qint64 id = s.Int(0);
        // The id must be read before the reset, which gives up the current row.
        s.Reset();
        // When the last cosigner no longer qualifies, no earlier one is tried and the reply is a
        // single empty line.
        if (id != ctx.Session.UserId && MayCosign(ctx.Store, id))
            if (const std::optional<TUserRow> u = FindUser(ctx.Store, id))
                return {QString::number(u->Id) + QLatin1Char('^') + u->Name};
    }
    return {QString()};
}

// Names from the given text on (direction 1) or before it (-1), at most 44, never the caller.
QStringList Cosigners(TCallContext& ctx) {
    // Names are compared in upper case. From "LEE", direction 1 includes LEE itself and what
    // follows, while -1 leaves LEE out, so the two directions do not overlap. A direction other
    // than "-1" counts as forward.
    const QString from = ctx.Literal(0).toUpper();
    const bool backward = ctx.Literal(1).trimmed() == QLatin1String("-1");
    QList<TUserRow> users;
    for (const TUserRow& u : ListUsers(ctx.Store))
        if (u.Id != ctx.Session.UserId && MayCosign(ctx.Store, u.Id) &&
            (backward ? u.Name.toUpper() < from : u.Name.toUpper() >= from))
            users.append(u);
    std::sort(users.begin(), users.end(),
              [](const TUserRow& a, const TUserRow& b) { return a.Name < b.Name; });
    // The reversal must come before the cut at 44: going backward, the names nearest to the
    // starting text are kept, not the first ones of the alphabet.
    if (backward)
        std::reverse(users.begin(), users.end());
    QStringList out;
    for (const TUserRow& u : users) {
        if (out.size() == 44)
            break;
        out.append(CosignerLine(u));
    }
    return out;
}

// ---- "NTX UPDATE RECORD": author and cosigner (1202, 1208), visit location (1205, 1211) ----

QStringList UpdateRecord(TCallContext& ctx) {
    const qint64 noteId = PositiveId(ctx.Literal(0));
    // The checks and the update share one filing transaction, so the author, status and lock that
    // were tested are those in force when the row is written.
    return InFiling(ctx.Store, [&]() -> QStringList {
        const std::optional<TNote> note = noteId ? FindNoteRow(ctx.Store, noteId) : std::nullopt;
        if (!note)
            return {QStringLiteral("0^The note does not exist.")};
        if (note->AuthorId != ctx.Session.UserId)
            return {QStringLiteral("0^Only the author may change this note.")};
        if (note->Status != QLatin1String("UNSIGNED"))
            return {QStringLiteral("0^") + DeletedOrSigned(*note)};
        const QString locked =
            recshared::RecordLockRefusal(ctx, note->PatientId, QStringLiteral("the note was not changed"));
        if (!locked.isEmpty())
            return {QStringLiteral("0^") + locked};
        // Starts from the stored cosigner, so a call that does not send 1208 writes the same one
        // back. The loop below only collects values; nothing is written until each item has
        // passed, so one bad item leaves the note as it was.
        qint64 cosigner = note->CosignerId;
        // Stays unset when neither location field is sent; it is then bound as NULL, and the
        // IFNULL in the update keeps the stored location.
        std::optional<QString> location;
        // Stands in for a missing list. Such a call is valid: it changes nothing but updated_at.
        const QVector<QPair<QString, QString>> empty;
        for (const auto& item : ctx.Count() > 1 ? ctx.List(1) : empty) {
            const QString field = item.first;
            const QString value = item.second.trimmed();
            if (field == QLatin1String("(1202)")) {
                // The author field is accepted as a confirmation of the present author and is
                // never written.
                if (PositiveId(value) != note->AuthorId)
                    return {QStringLiteral("0^The author of a note cannot be changed.")};
            } else if (field == QLatin1String("(1208)")) {
                const qint64 id = PositiveId(value);
                // An empty or invalid number gives 0 and is refused, so a cosigner can be replaced
                // here but not removed.
                if (!id || id == note->AuthorId || !MayCosign(ctx.Store, id))
                    return {QStringLiteral("0^The co-signer \"%1\" may not cosign this note.").arg(value)};
                cosigner = id;
            } else if (field == QLatin1String("(1205)") || field == QLatin1String("(1211)")) {
                // Both fields feed the same column; if both are sent, the later one in the list
                // wins.
                location = value;
            } else {
                return {QStringLiteral("0^The field %1 cannot be changed here.").arg(field)};
            }
        }
        TStmt s = ctx.Store.Prepare("UPDATE notes SET cosigner_id = ?2, encounter_location = "
                                    "IFNULL(?3, encounter_location), updated_at = ?4 WHERE id = ?1");
        s.Bind(1, noteId);
        // Zero is TNote's form of "no cosigner" and has to go back as NULL: DefaultCosigner picks
        // its row with IS NOT NULL and would otherwise find a cosigner numbered 0.
        if (cosigner > 0)
            s.Bind(2, cosigner);
        else
            s.BindNull(2);
        if (location)
            s.Bind(3, *location);
        else
            s.BindNull(3);
        s.Bind(4, IsoDateTime(recdate::Now()));
        s.Run();
        return {QString::number(noteId)};
    });
}

// ---- signature ----

// The code as the user typed it; a null text when it did not arrive scrambled.
QString SignatureCode(const QString& scrambled) {
    return UnobscureText(scrambled);
}

// Wrong also covers a code that did not arrive readable, an unknown user and a user with no stored
// signature hash.
enum class ESignature { Right, Wrong, Locked };

// Checks the signed-on user's code. Each check takes one attempt first, so that
// guesses in parallel cannot test more codes than the lockout allows.
ESignature CheckSignature(TCallContext& ctx, const QString& scrambled) {
    const QString code = SignatureCode(scrambled);
    const std::optional<TUserRow> user = FindUser(ctx.Store, ctx.Session.UserId);
    // These cases end before an attempt is taken, since there is nothing to compare.
    if (code.isEmpty() || !user || user->EsigHash.isEmpty())
        return ESignature::Wrong;
    // One time serves for both taking the attempt and recording the failure, so the two are judged
    // at the same moment.
    const QDateTime now = QDateTime::currentDateTime();
    // Comes before the comparison, so during a lockout even the right code gets Locked.
    if (!TakeCodeAttempt(ctx.Store, user->Id, ECodeGuess::Signature, now))
        return ESignature::Locked;
    // When recording this failure reports a lock, the user is told so at once instead of after the
    // next try.
    if (!CheckSignatureCode(*user, code))
        return RecordCodeFailure(ctx.Store, user->Id, ECodeGuess::Signature, now) ? ESignature::Locked
                                                                                  : ESignature::Wrong;
    // A right code wipes the earlier failures, so occasional typing errors do not add up to a
    // lockout.
    ClearCodeFailures(ctx.Store, user->Id, ECodeGuess::Signature);
    return ESignature::Right;
}

// The text is built from the server's parameter, with 20 passed as the default. A value of 1 gives
// "1 minute", 20 gives "20 minutes".
QString SignatureLockedText(TStore& store) {
    const int minutes = ServerParamInt(store, QStringLiteral("LOCKOUT MINUTES"), 20);
    return QStringLiteral("Too many wrong electronic signature codes: signing is locked for %1 minute%2.")
        .arg(minutes)
        .arg(minutes == 1 ? QString() : QStringLiteral("s"));
}

// Wrong and Locked both come back as "0". A call here uses the same counter as SignRecord: a wrong
// code counts as a failure, and a right one clears them.
QStringList SigCheck(TCallContext& ctx) {
    return {CheckSignature(ctx, ctx.Literal(0)) == ESignature::Right ? QStringLiteral("1")
                                                                     : QStringLiteral("0")};
}

// Why the note cannot be signed now; empty when it can.
QString SignRefusal(TCallContext& ctx, const std::optional<TNote>& note) {
    // Must come first, since the tests after it read the note's fields.
    if (!note)
        return QStringLiteral("The note does not exist.");
    if (note->AuthorId != ctx.Session.UserId)
        return QStringLiteral("Only the author may sign this note.");
    if (note->Status != QLatin1String("UNSIGNED"))
        return DeletedOrSigned(*note);
    const QString locked =
        recshared::RecordLockRefusal(ctx, note->PatientId, QStringLiteral("the note was not signed"));
    if (!locked.isEmpty())
        return locked;
    // Evaluated at signing time and not remembered from creation, so a change to the title's rule
    // or to the author's keys in between takes effect.
    if (note->CosignerId <= 0 && NeedsCosigner(ctx.Store, note->Title, note->AuthorId))
        return QStringLiteral("This note needs a cosigner; choose one before signing it.");
    return QString();
}

// "0" when signed; otherwise "1^" and why, the note unchanged. The code is
// checked outside the filing transaction: its hash is slow and must not hold
// the store's write lock, and a guess stays counted whatever the filing does.
QStringList SignRecord(TCallContext& ctx) {
    const qint64 noteId = PositiveId(ctx.Literal(0));
    // Reads the row afresh at each call; the second use, inside the transaction, must not work
    // with the first result.
    auto find = [&] { return noteId ? FindNoteRow(ctx.Store, noteId) : std::nullopt; };
    // This first pass keeps a note that cannot be signed from costing the user a signature
    // attempt.
    if (const QString why = SignRefusal(ctx, find()); !why.isEmpty())
        return {QStringLiteral("1^") + why};
    switch (CheckSignature(ctx, ctx.Literal(1))) {
    case ESignature::Right:
        break;
    case ESignature::Wrong:
        return {QStringLiteral("1^The electronic signature code is not correct.")};
    case ESignature::Locked:
        return {QStringLiteral("1^") + SignatureLockedText(ctx.Store)};
    }
    return InFiling(ctx.Store, [&]() -> QStringList {
        // The tests are repeated because the note may have been changed, signed, deleted or locked
        // while the code was being checked. The first pass holds no transaction, so this second
        // one is what protects the write.
        const std::optional<TNote> note = find();
        if (const QString why = SignRefusal(ctx, note); !why.isEmpty())
            return {QStringLiteral("1^") + why};
        const QString now = IsoDateTime(recdate::Now());
        TStmt s = ctx.Store.Prepare(
            "UPDATE notes SET status = ?2, signed_by = ?3, signed_at = ?4, updated_at = ?4 WHERE id = ?1");
        s.Bind(1, noteId);
        // A named cosigner leaves the note UNCOSIGNED even when the title did not require one.
        s.Bind(2, note->CosignerId > 0 ? QStringLiteral("UNCOSIGNED") : QStringLiteral("SIGNED"));
        s.Bind(3, ctx.Session.UserId);
        // Parameter 4 fills both signed_at and updated_at, so the two times are equal after
        // signing.
        s.Bind(4, now);
        s.Run();
        return {QStringLiteral("0")};
    });
}

// "0" when deleted; "1^" and why when not (a signed note is never deleted).
QStringList DeleteRecord(TCallContext& ctx) {
    const qint64 noteId = PositiveId(ctx.Literal(0));
    return InFiling(ctx.Store, [&]() -> QStringList {
        const std::optional<TNote> note = noteId ? FindNoteRow(ctx.Store, noteId) : std::nullopt;
        if (!note)
            return {QStringLiteral("1^The note does not exist.")};
        if (note->AuthorId != ctx.Session.UserId)
            return {QStringLiteral("1^Only the author may delete this note.")};
        if (note->Status != QLatin1String("UNSIGNED"))
            return {QStringLiteral("1^") + DeletedOrSigned(*note)};
        const QString locked =
            recshared::RecordLockRefusal(ctx, note->PatientId, QStringLiteral("the note was not deleted"));
        if (!locked.isEmpty())
            return {QStringLiteral("1^") + locked};
        // The row and its text stay in the table; only the status and the time change. Later calls
        // still find the note and answer that it has been deleted.
        TStmt s = ctx.Store.Prepare("UPDATE notes SET status = 'DELETED', updated_at = ?2 WHERE id = ?1");
        s.Bind(1, noteId);
        s.Bind(2, IsoDateTime(recdate::Now()));
        s.Run();
        return {QStringLiteral("0")};
    });
}

// ---- consults ----

// Pending consults of the patient for the service: date^number^service - reason; "0" when none.
QStringList PendingConsults(TCallContext& ctx) {
    const qint64 patientId = PositiveId(ctx.Literal(0));
    if (patientId && FindPatient(ctx.Store, patientId))
        accesslog::OpenRecord(ctx, patientId);
    // The service must equal the stored name exactly, apart from blanks around the parameter. The
    // oldest request comes first.
    TStmt s =
        ctx.Store.Prepare("SELECT id, requested_at, service, reason FROM consults WHERE patient_id = ?1 "
                          "AND service = ?2 AND status = 'PENDING' ORDER BY requested_at, id");
    s.Bind(1, patientId);
    s.Bind(2, ctx.Literal(1).trimmed());
    QStringList out;
    while (s.Step()) {
        // The first ten characters are the date part of the ISO time: "2024-03-05T10:15" is shown
        // as 03/05/2024.
        const QDate day = QDate::fromString(s.Text(1).left(10), Qt::ISODate);
        out.append(day.toString(QStringLiteral("MM/dd/yyyy")) + QLatin1Char('^') + QString::number(s.Int(0)) +
                   QLatin1Char('^') + s.Text(2) + QStringLiteral(" - ") + s.Text(3));
    }
    if (out.isEmpty())
        out.append(QStringLiteral("0"));
    return out;
}

// A missing parameter and a missing subscript both give an empty text, which the callers' own
// checks then refuse. If a subscript occurs twice, the first one counts.
QString ListValue(TCallContext& ctx, int param, const QString& subscript) {
    if (ctx.Count() <= param)
        return QString();
    for (const auto& item : ctx.List(param))
        if (item.first == subscript)
            return item.second;
    return QString();
}

// One closing comma is dropped: "57," gives 57. A value with several parts such as "57,3," still
// holds a comma after that and gives 0.
qint64 NoteFromIens(const QString& iens) {
    QString t = iens.trimmed();
    if (t.endsWith(QLatin1Char(',')))
        t.chop(1);
    return PositiveId(t);
}

// The consult a note answers (file 8925, field 1405): file^note^field^value.
QStringList GetsEntryData(TCallContext& ctx) {
    // The quotation marks are part of the subscript as it arrives and have to be matched too.
    const QString file = ListValue(ctx, 0, QStringLiteral("\"FILE\""));
    const QString field = ListValue(ctx, 0, QStringLiteral("\"FIELDS\""));
    if (file != QLatin1String("8925") || field != QLatin1String("1405"))
        Refuse(QStringLiteral("Only the consult reference (#1405) of a note can be read here."));
    const qint64 noteId = NoteFromIens(ListValue(ctx, 0, QStringLiteral("\"IENS\"")));
    const std::optional<TNote> note = noteId ? FindNoteRow(ctx.Store, noteId) : std::nullopt;
    if (!note)
        Refuse(QStringLiteral("The note does not exist."));
    // The same form Filer accepts: consult 42 is sent as "42;JXV(123,". For a note without a
    // consult the last piece is empty, which is a valid answer and not an error.
    const QString value =
        note->ConsultId > 0 ? QString::number(note->ConsultId) + QStringLiteral(";JXV(123,") : QString();
    return {QStringLiteral("8925^%1^1405^%2").arg(noteId).arg(value)};
}

// Note is filled whenever the row was found, even if Problem then refuses the link.
struct TLinkCheck {
    std::optional<TNote> Note;
    QString Problem; // empty when the link may be made
};

// The note must be the caller's own, signed, not yet linked elsewhere, and of the
// consult's patient; the consult must still be pending.
TLinkCheck CheckLink(TCallContext& ctx, qint64 noteId, qint64 consultId) {
    // Filer and ConComp both call this inside their filing transaction, so what it finds still
    // holds when they write. The first problem met is the one reported.
    TLinkCheck c;
    c.Note = noteId ? FindNoteRow(ctx.Store, noteId) : std::nullopt;
    if (!c.Note) {
        c.Problem = QStringLiteral("The note does not exist.");
        return c;
    }
    // A note already linked to this same consult passes. That lets a client file the reference
    // with Filer first and complete the consult with ConComp afterwards.
    if (c.Note->AuthorId != ctx.Session.UserId)
        c.Problem = QStringLiteral("Only the author may link this note to a consult.");
    else if (!IsSigned(*c.Note))
        c.Problem = QStringLiteral("Only a signed note can complete a consult.");
    else if (c.Note->ConsultId > 0 && c.Note->ConsultId != consultId)
        c.Problem = QStringLiteral("The note is already linked to another consult.");
    else
        c.Problem = recshared::RecordLockRefusal(ctx, c.Note->PatientId,
                                                 QStringLiteral("the consult was not linked"));
    if (!c.Problem.isEmpty())
        return c;
    TStmt s = ctx.Store.Prepare("SELECT patient_id, status FROM consults WHERE id = ?1");
    s.Bind(1, consultId);
    // The number is tested before stepping, and the columns are read only in the branches where a
    // row was found.
    if (!consultId || !s.Step())
        c.Problem = QStringLiteral("The consult does not exist.");
    else if (s.Int(0) != c.Note->PatientId)
        c.Problem = QStringLiteral("The consult is for another patient.");
    else if (s.Text(1) != QLatin1String("PENDING"))
        c.Problem = QStringLiteral("The consult is no longer pending.");
    return c;
}

// Makes no checks of its own, so CheckLink must have passed first. It leaves updated_at alone, so
// linking does not affect which cosigner DefaultCosigner offers.
void LinkNote(TStore& store, qint64 noteId, qint64 consultId) {
    TStmt s = store.Prepare("UPDATE notes SET consult_id = ?2 WHERE id = ?1");
    s.Bind(1, noteId);
    s.Bind(2, consultId);
    s.Run();
}

// Files the consult reference of a note: "(1)" = 8925^1405^note^consult;JXV(123,
QStringList Filer(TCallContext& ctx) {
    if (ctx.Literal(0).trimmed().toUpper() != QLatin1String("EDIT"))
        Refuse(QStringLiteral("Only EDIT is supported."));
    const QStringList p = ListValue(ctx, 1, QStringLiteral("(1)")).split(QLatin1Char('^'));
    static const QRegularExpression ref(QStringLiteral("^([0-9]+);JXV\\(123,$"));
    // value(3) gives an empty text when there are fewer pieces, so the match can run before the
    // count is tested below. "8925^1405^57^42;JXV(123," yields note 57 and consult 42.
    const QRegularExpressionMatch m = ref.match(p.value(3));
    if (p.size() != 4 || p.at(0) != QLatin1String("8925") || p.at(1) != QLatin1String("1405") ||
        !m.hasMatch())
        return {QStringLiteral("[ERROR]^Only the consult reference (#1405) of a note can be filed here.")};
    const qint64 noteId = PositiveId(p.at(2));
    // Digits too long for the number type give 0, which CheckLink reports as a consult that does
    // not exist.
    const qint64 consultId = PositiveId(m.captured(1));
    return InFiling(ctx.Store, [&]() -> QStringList {
        const TLinkCheck c = CheckLink(ctx, noteId, consultId);
        if (!c.Problem.isEmpty())
            return {QStringLiteral("[ERROR]^") + c.Problem};
        // Only the note is changed: the consult stays PENDING until ConComp completes it.
        LinkNote(ctx.Store, noteId, consultId);
        return {QStringLiteral("[Data]")};
    });
}

// Completes the consult with the note: "1", or "0^" and why.
QStringList ConComp(TCallContext& ctx) {
    const qint64 consultId = PositiveId(ctx.Literal(0));
    const qint64 noteId = PositiveId(ctx.Literal(1));
    // Checked before the transaction opens. A missing or invalid number gives 0 and is refused as
    // well.
    if (PositiveId(ctx.Literal(2)) != ctx.Session.UserId)
        return {QStringLiteral("0^A consult is completed only in the signed-on user's name.")};
    return InFiling(ctx.Store, [&]() -> QStringList {
        const TLinkCheck c = CheckLink(ctx, noteId, consultId);
        if (!c.Problem.isEmpty())
            return {QStringLiteral("0^") + c.Problem};
        // The link on the note and the completion of the consult are written in one transaction,
        // so the two rows refer to each other together or not at all.
        LinkNote(ctx.Store, noteId, consultId);
        // The status condition repeats what CheckLink has tested, so this statement by itself
        // cannot overwrite an earlier completion.
        TStmt s =
            ctx.Store.Prepare("UPDATE consults SET status = 'COMPLETE', note_id = ?2, completed_by = ?3, "
                              "completed_at = ?4 WHERE id = ?1 AND status = 'PENDING'");
        s.Bind(1, consultId);
        s.Bind(2, noteId);
        s.Bind(3, ctx.Session.UserId);
        s.Bind(4, IsoDateTime(recdate::Now()));
        s.Run();
        return {QStringLiteral("1")};
    });
}

// The last argument is set for the two routines whose parameters carry a signature code; a new
// routine that receives one needs it too.
TRoutineDef Def(const char* name, TRoutineHandler h, bool sensitive = false) {
    return TRoutineDef{R(name), std::move(h), true, R(rpc::AppContext), sensitive};
}

// Nothing refers to this object: constructing it at program start is what hands the handlers over.
// A new routine has to be added to this list to be reachable.
const TRoutineRegistrar s_notes{
    Def(rpc::CreateRecord, CreateRecord),
    Def(rpc::RequiresCosignature, RequiresCosignature),
    Def(rpc::GetDefaultCosigner, DefaultCosigner),
    Def(rpc::GetCosigners, Cosigners),
    Def(rpc::UpdateRecord, UpdateRecord),
    Def(rpc::SigCheck, SigCheck, true),
    Def(rpc::SignRecord, SignRecord, true),
    Def(rpc::DeleteRecord, DeleteRecord),
    Def(rpc::Consult, PendingConsults),
    Def(rpc::GetsEntryData, GetsEntryData),
    Def(rpc::Filer, Filer),
    Def(rpc::ConComp, ConComp),
};
} // namespace
