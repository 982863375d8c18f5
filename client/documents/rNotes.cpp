/*
 * Wraps the note, signature and consult calls, one remote call per function. Apart from the
 * signature check, which gives a yes or no, replies are handed back as received, so callers must
 * judge success themselves. Broker errors are not caught here.
 */
#include "rNotes.h"

#include "uCallLayer.h"
#include "uObscure.h"
#include "uParams.h"
#include "uRoutines.h"

namespace {
QString R(const char* name) {
    return QString::fromLatin1(name);
}

// A list parameter with the given subscripts and values, in that order.
TRpcValue ListParam(const QStringList& subscripts, const QStringList& values) {
    return TRpcValue::Fill([subscripts, values](TParamRecord& p) {
        p.PType = TParamType::list;
        // Subscripts and values pair by position, and the subscripts set the count: a value
        // missing at the end is sent as an empty string, and surplus values are ignored.
        for (int i = 0; i < subscripts.size(); ++i)
            p.Mult.Set(subscripts.at(i), values.value(i));
    });
}

QString FirstLine() {
    return CallResults().value(0);
}
} // namespace

namespace notecalls {

QStringList NoteTextSubscripts(int count) {
    QStringList out;
    // Numbering starts at 1 and the quotes belong to the subscript, so two lines give "TEXT",1,0
    // and "TEXT",2,0.
    for (int n = 1; n <= count; ++n)
        out.append(QStringLiteral("\"TEXT\",%1,0").arg(n));
    return out;
}

QStringList Cosigners(const QString& from) {
    CallRemote(R(rpc::GetCosigners), {from, 1, QString()});
    return CallResults();
}

QString DefaultCosigner() {
    return CallRemoteString(R(rpc::GetDefaultCosigner));
}

QString RequiresCosignature(const QString& title, const QString& userId) {
    return CallRemoteString(R(rpc::RequiresCosignature), {title, 0, userId});
}

QString CreateNote(const QString& patientId, const QString& title, const QStringList& lines,
                   const QString& visit) {
    // Parameters go by position: the three empty strings must stay so that the text and the visit
    // keep their places.
    CallRemote(R(rpc::CreateRecord), {patientId, title, QString(), QString(), QString(),
                                      ListParam(NoteTextSubscripts(int(lines.size())), lines), visit});
    return FirstLine();
}

QString UpdateNote(const QString& noteId, const QStringList& fields, const QStringList& values) {
    CallRemote(R(rpc::UpdateRecord), {noteId, ListParam(fields, values)});
    return FirstLine();
}

QString SignNote(const QString& noteId, const QString& code) {
    // The conversion happens here and in SignatureCodeValid, so callers pass the code as typed;
    // converting it beforehand would apply it twice.
    CallRemote(R(rpc::SignRecord), {noteId, ObscureText(code)});
    return FirstLine();
}

bool SignatureCodeValid(const QString& code) {
    return CallRemoteString(R(rpc::SigCheck), {ObscureText(code)}) == QLatin1String("1");
}

QString DeleteNote(const QString& noteId) {
    CallRemote(R(rpc::DeleteRecord), {noteId});
    return FirstLine();
}

QStringList PendingConsults(const QString& patientId, const QString& service) {
    CallRemote(R(rpc::Consult), {patientId, service});
    return CallResults();
}

QString NoteConsultLink(const QString& noteId) {
    // The two lists must stay in step, since each subscript takes the value at the same position;
    // noteId belongs to "IENS".
    CallRemote(R(rpc::GetsEntryData),
               {ListParam({QStringLiteral("\"FIELDS\""), QStringLiteral("\"FILE\""),
                           QStringLiteral("\"FLAGS\""), QStringLiteral("\"IENS\"")},
                          {QStringLiteral("1405"), QStringLiteral("8925"), QStringLiteral("I"), noteId})});
    return FirstLine();
}

QString LinkNoteToConsult(const QString& noteId, const QString& consult) {
    // Note 77 and consult 12 are sent as "8925^1405^77^12;JXV(123,".
    CallRemote(R(rpc::Filer),
               {QStringLiteral("EDIT"),
                ListParam({QStringLiteral("(1)")}, {QStringLiteral("8925^1405^") + noteId + QLatin1Char('^') +
                                                    consult + QStringLiteral(";JXV(123,")})});
    return FirstLine();
}

QString CompleteConsult(const QString& consult, const QString& noteId, const QString& userId) {
    return CallRemoteString(R(rpc::ConComp), {consult, noteId, userId});
}

} // namespace notecalls
