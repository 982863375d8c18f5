#pragma once
// The server calls of the progress note machinery: cosigners, creating, updating,
// signing and deleting a note, and resolving a consult with it. Codes go out
// scrambled. Errors of the call layer (EBrokerError) pass on to the caller; each
// call answers the first line of its reply unless said otherwise.
#include <QString>
#include <QStringList>

namespace notecalls {
// "QWWTPP GETCOS": the users whose names follow `from`, one caret line each.
QStringList Cosigners(const QString& from);
// "QWWTPP GETDCOS": the user's default cosigner (id^name), empty when none.
QString DefaultCosigner();
// "NTX REQUIRES COSIGNATURE": "1" when the title needs a cosigner for the user.
QString RequiresCosignature(const QString& title, const QString& userId);
// "NTX CREATE RECORD" with the lines under "TEXT",n,0 and the visit as
// location;date-time;class. The answer is the new note's number.
QString CreateNote(const QString& patientId, const QString& title, const QStringList& lines,
                   const QString& visit);
// "NTX UPDATE RECORD" of the given fields.
QString UpdateNote(const QString& noteId, const QStringList& fields, const QStringList& values);
// "NTX SIGN RECORD": "0" when signed, else 0^why.
QString SignNote(const QString& noteId, const QString& code);
// "PLOV SIGCHECK": true when the code is the user's electronic signature.
bool SignatureCodeValid(const QString& code);
// "NTX DELETE RECORD": 1^why when the note may not be deleted.
QString DeleteNote(const QString& noteId);
// "PLOVX CONSULT": the patient's pending consults of the service (all lines; "0" when none).
QStringList PendingConsults(const QString& patientId, const QString& service);
// "FBQ GETS ENTRY DATA" of the note's consult link (field 1405 of file 8925).
QString NoteConsultLink(const QString& noteId);
// "FBQ FILER": links the note to the consult.
QString LinkNoteToConsult(const QString& noteId, const QString& consult);
// "PLOV CONCOMP": "1" when the consult was completed with the note.
QString CompleteConsult(const QString& consult, const QString& noteId, const QString& userId);
// The note text list's subscripts: one "TEXT",n,0 per line.
QStringList NoteTextSubscripts(int count);
} // namespace notecalls
