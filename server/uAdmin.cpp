/*
 * Carries out the administration commands of tolvad on a database file named on the command line.
 * RunAdminCommand picks a handler by args[0]; the handler checks its arguments, opens the store,
 * looks up the user, patient or clinic it needs, does the work through the store functions and
 * prints the result to stdout. Bad input is thrown as an exception from wherever it is noticed and
 * becomes a message on stderr and an exit code in RunAdminCommand. Most handlers open the file
 * through OpenExisting; init-demo creates it, check opens it read only, and the filing loop opens
 * it directly.
 */
#include "uAdmin.h"

#include "uAdminRecords.h"
#include "uCodes.h"
#include "uDemo.h"
#include "uStoreAccess.h"
#include "uStoreClinical.h"
#include "uStoreTtr.h"

#include <QFileInfo>

#include <sqlite3.h>

#include <cstdio>
#include <iostream>
#include <string>

#ifndef _WIN32
#include <termios.h>
#include <unistd.h>
#endif

namespace {
// Refusals of bad input: a readable message and exit code 2.
class EAdminUsage : public std::runtime_error {
public:
    explicit EAdminUsage(const QString& m) : std::runtime_error(m.toStdString()) {}
};

// Printed by help-admin. The text is kept by hand apart from the dispatch in RunAdminCommand, so a
// new command needs an entry in both. It does not list test-filing-loop.
const char* const kAdminUsage =
    "administration:\n"
    "  tolvad init-demo FILE [--today YYYY-MM-DD]\n"
    "  tolvad add-user FILE \"LAST,FIRST\" [--title T] [--service S] [--initials I] [--division NUMBER]\n"
    "  tolvad disable-user FILE USER       tolvad enable-user FILE USER\n"
    "  tolvad set-codes FILE USER KIND...  (KIND: access, verify, esig; codes read from stdin, one a line)\n"
    "  tolvad grant-key FILE USER KEY      tolvad revoke-key FILE USER KEY\n"
    "  tolvad grant-option FILE USER OPTION\n"
    "  tolvad select-patient FILE USER PATIENT\n"
    "  tolvad list-patients FILE\n"
    "  tolvad list-orders FILE PATIENT      tolvad list-entries FILE PATIENT\n"
    "  tolvad list-notes FILE PATIENT [--text]\n"
    "  tolvad list-appointments FILE PATIENT\n"
    "  tolvad access-log FILE --patient PATIENT    tolvad access-log FILE --user USER\n"
    "  tolvad backup FILE DEST\n"
    "  tolvad check FILE\n"
    "  tolvad set-ttr-gap FILE CLINIC DAYS  (longest interval between INRs that time in range counts)\n"
    "USER is a user's number or exact name; PATIENT a patient's number or nine-digit identification "
    "number.\n";

// Flushes after each piece, because stdout to a pipe is otherwise held back in a buffer: a program
// waiting for the "filing" line of test-filing-loop would not see it.
void Out(const QString& s) {
    std::fputs(s.toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// The count includes the command name in args[0], so "backup FILE DEST" needs 3. Only too few
// arguments are refused here; surplus ones pass.
void Need(const QStringList& args, int count, const char* syntax) {
    if (args.size() < count)
        throw EAdminUsage(QStringLiteral("usage: tolvad %1").arg(QLatin1String(syntax)));
}

// An existing database: the admin commands never create one by a typing error.
std::unique_ptr<TStore> OpenExisting(const QString& file) {
    // isFile() is false for a directory as well as for a missing path, so both are refused before
    // SQLite gets the name.
    if (!QFileInfo(file).isFile())
        throw EAdminUsage(QStringLiteral("no database %1").arg(file));
    return std::make_unique<TStore>(file);
}

// Throws instead of returning an empty optional, so the handlers can use the row without a test.
// An ambiguous name is refused inside FindUserByNameOrId.
TUserRow User(TStore& store, const QString& nameOrId) {
    auto u = FindUserByNameOrId(store, nameOrId);
    if (!u)
        throw EAdminUsage(QStringLiteral("no user %1").arg(nameOrId));
    return *u;
}

// Nine digits are tried as the identification number first and as the patient's own number only
// when that finds nobody. "000000012" is thus looked up as an identification number, then as
// patient 12. Text that is not a number, zero and negative values end in the refusal.
TPatientRow Patient(TStore& store, const QString& text) {
    std::optional<TPatientRow> p;
    bool isNumber = false;
    const qint64 id = text.toLongLong(&isNumber);
    if (isNumber && text.size() == 9)
        p = FindPatientBySsn(store, text);
    if (!p && isNumber && id > 0)
        p = FindPatient(store, id);
    if (!p)
        throw EAdminUsage(QStringLiteral("no patient %1").arg(text));
    return *p;
}

// Option values of the form "--name value" after the positional arguments.
QString Option(const QStringList& args, const QString& name, int from) {
    // The first occurrence wins. An absent option gives a null string, which the callers test with
    // isEmpty(), so an option given with an empty value counts as absent.
    for (int i = from; i < args.size(); ++i)
        if (args[i] == name) {
            if (i + 1 >= args.size())
                throw EAdminUsage(QStringLiteral("%1 needs a value").arg(name));
            return args[i + 1];
        }
    return QString();
}

// Walks the arguments in pairs of name and value, so a value is not checked against the known
// names. A name at the very end without its value passes here and is refused by Option when the
// handler asks for it.
void RefuseUnknownOptions(const QStringList& args, int from, const QStringList& known) {
    for (int i = from; i < args.size(); ++i) {
        if (!known.contains(args[i]))
            throw EAdminUsage(QStringLiteral("unknown argument %1").arg(args[i]));
        ++i; // its value
    }
}

// One code from stdin; without echo when stdin is a terminal.
QString ReadCode(const QString& prompt) {
    std::string line;
#ifndef _WIN32
    // Prompts and the terminal settings apply only when a person types. With codes piped in,
    // nothing is prompted and the lines are simply read in order.
    const bool tty = isatty(STDIN_FILENO);
    termios saved{};
    if (tty) {
        // The prompt goes to stderr so that stdout carries results only.
        std::fprintf(stderr, "%s: ", prompt.toUtf8().constData());
        // The settings are kept whole and put back as they were, instead of switching ECHO on,
        // which might not have been its state before.
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= tcflag_t(~ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    const bool got = bool(std::getline(std::cin, line));
    // Restores the terminal before the test of `got` below: throwing first would leave the user's
    // shell without echo.
    if (tty) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        // The Enter key was not echoed either, so the cursor still stands on the prompt line.
        std::fputc('\n', stderr);
    }
#else
    const bool got = bool(std::getline(std::cin, line));
#endif
    // Reached at the end of input with nothing read. An empty line does count as read and goes on
    // as an empty code, for the form check to judge; a last line without a line break is accepted
    // too.
    if (!got)
        throw EAdminUsage(QStringLiteral("no %1 on standard input").arg(prompt));
    // Input with CRLF line ends leaves the '\r' in the line, where it would become part of the
    // code.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    QString code = QString::fromUtf8(line.c_str());
    std::fill(line.begin(), line.end(), '\0');
    return code;
}

// Writes a new demo database and prints the sign-on codes of its users. --today replaces the
// current date as the day handed to CreateDemoDatabase.
int InitDemo(const QStringList& args) {
    Need(args, 2, "init-demo FILE [--today YYYY-MM-DD]");
    RefuseUnknownOptions(args, 2, {QStringLiteral("--today")});
    QDate today = QDate::currentDate();
    const QString t = Option(args, QStringLiteral("--today"), 2);
    if (!t.isEmpty()) {
        today = QDate::fromString(t, Qt::ISODate);
        // fromString gives an invalid date for text that is not ISO or names no real day, such as
        // 2024-02-30.
        if (!today.isValid())
            throw EAdminUsage(QStringLiteral("--today needs a date YYYY-MM-DD, not %1").arg(t));
    }
    // Unlike OpenExisting this tests for anything at the path, a directory included, so an
    // existing database cannot be overwritten by a mistyped name.
    if (QFileInfo::exists(args[1]))
        throw EAdminUsage(
            QStringLiteral("%1 exists already; init-demo creates a new database only").arg(args[1]));
    CreateDemoDatabase(args[1], today);
    Out(QStringLiteral("Created the demo database %1.\nDemo users (access code / verify code / electronic "
                       "signature code):\n")
            .arg(args[1]));
    // The width -16 pads the name on the right to 16 characters, so the codes line up in a column.
    for (const TDemoUser& u : DemoUsers())
        Out(QStringLiteral("  %1  %2 / %3 / %4  - %5\n")
                .arg(u.Name, -16)
                .arg(u.Access, u.Verify, u.Esig, u.Shows));
    return 0;
}

int AddUserCmd(const QStringList& args) {
    Need(args, 3,
         "add-user FILE \"LAST,FIRST\" [--title T] [--service S] [--initials I] [--division NUMBER]");
    const QStringList known = {QStringLiteral("--title"), QStringLiteral("--service"),
                               QStringLiteral("--initials"), QStringLiteral("--division")};
    // Comes before the database is opened, so a mistyped option is reported without touching the
    // file.
    RefuseUnknownOptions(args, 3, known);
    auto store = OpenExisting(args[1]);
    TUserRow u;
    // Upper-cased before the check, so "smith,john" is accepted as SMITH,JOHN. The refusal below
    // quotes the text as it was typed.
    u.Name = args[2].trimmed().toUpper();
    u.Title = Option(args, QStringLiteral("--title"), 3);
    u.Service = Option(args, QStringLiteral("--service"), 3);
    u.Initials = Option(args, QStringLiteral("--initials"), 3).toUpper();
    const QString division = Option(args, QStringLiteral("--division"), 3);
    if (!IsValidPersonName(u.Name))
        throw EAdminUsage(QStringLiteral("the name must be LAST,FIRST in letters (got \"%1\")").arg(args[2]));
    // The search for the name and the insert share one transaction, so no other process can add
    // the same name between them. The division is looked up before AddUser: an unknown number ends
    // the command with no user filed.
    const qint64 id = store->InTransaction([&] {
        if (FindUserByNameOrId(*store, u.Name))
            throw EAdminUsage(QStringLiteral("a user named %1 exists already").arg(u.Name));
        std::optional<TDivisionRow> div;
        if (!division.isEmpty()) {
            div = FindDivisionByNumber(*store, division);
            if (!div)
                throw EAdminUsage(QStringLiteral("no division numbered %1").arg(division));
        }
        const qint64 newId = AddUser(*store, u, QDateTime::currentDateTime());
        // The division given here becomes the default one. Without --division the user starts with
        // no membership.
        if (div)
            AddUserDivision(*store, newId, div->Id, true);
        return newId;
    });
    // The number stands twice in the text, and one arg(id) fills both places. The file name goes
    // in last, so a "%2" inside it stays as it is.
    Out(QStringLiteral("Added user %1 (number %2). Set the codes with: tolvad set-codes %3 %2 access verify "
                       "esig\n")
            .arg(u.Name)
            .arg(id)
            .arg(args[1]));
    return 0;
}

// Serves both commands. The present state is not looked at, so disabling a disabled user reports
// the same result again.
int EnableUser(const QStringList& args, bool disable) {
    Need(args, 3, disable ? "disable-user FILE USER" : "enable-user FILE USER");
    auto store = OpenExisting(args[1]);
    const TUserRow u = User(*store, args[2]);
    SetUserDisabled(*store, u.Id, disable);
    Out(QStringLiteral("%1 is %2.\n")
            .arg(u.Name, disable ? QStringLiteral("disabled") : QStringLiteral("enabled")));
    return 0;
}

// The codes are read in the order in which the kinds are named: "set-codes FILE 5 verify access"
// takes the verify code from the first line and the access code from the second. Arguments and
// user are settled before the first code is asked for, so a mistake there costs no typing.
int SetCodes(const QStringList& args) {
    Need(args, 4, "set-codes FILE USER KIND... (KIND: access, verify, esig; codes read from stdin)");
    QStringList kinds;
    for (int i = 3; i < args.size(); ++i) {
        const QString k = args[i].toLower();
        if (k != QLatin1String("access") && k != QLatin1String("verify") && k != QLatin1String("esig"))
            throw EAdminUsage(QStringLiteral("unknown code kind %1 (access, verify or esig)").arg(args[i]));
        // A kind named twice would read two codes and leave the second in force, so it is refused.
        if (kinds.contains(k))
            throw EAdminUsage(QStringLiteral("%1 is named twice").arg(k));
        kinds << k;
    }
    auto store = OpenExisting(args[1]);
    const TUserRow u = User(*store, args[2]);
    QStringList codes;
    for (const QString& k : kinds)
        codes << ReadCode(k == QLatin1String("esig") ? QStringLiteral("electronic signature code")
                                                     : k + QStringLiteral(" code"));
    // Check every form first so that nothing is set when one code is refused.
    for (int i = 0; i < kinds.size(); ++i) {
        // Access and verify codes are checked in upper case because they are hashed that way; the
        // signature code is case-sensitive and is checked as typed.
        const QString& k = kinds[i];
        const QString why = k == QLatin1String("access")   ? CheckAccessCodeForm(codes[i].toUpper())
                            : k == QLatin1String("verify") ? CheckVerifyCodeForm(codes[i].toUpper())
                                                           : CheckSignatureCodeForm(codes[i]);
        if (!why.isEmpty())
            throw EAdminUsage(why);
    }
    // One transaction for the whole set, because a code of good form can still be refused here:
    // SetAccessCode rejects one that another user has. With "verify access" the verify code is
    // already written at that point and must not stay alone.
    store->InTransaction([&] {
        for (int i = 0; i < kinds.size(); ++i) {
            if (kinds[i] == QLatin1String("access"))
                SetAccessCode(*store, u.Id, codes[i]);
            else if (kinds[i] == QLatin1String("verify"))
                SetVerifyCode(*store, u.Id, codes[i], QDate::currentDate());
            else
                SetSignatureCode(*store, u.Id, codes[i]);
        }
    });
    Out(QStringLiteral("Set the %1 code(s) of %2.\n").arg(kinds.join(QStringLiteral(", ")), u.Name));
    return 0;
}

// Granting and revoking share the lookup and the upper-casing, so "grant-key FILE 5 abc" stores
// ABC and a revoke typed in lower case finds it. Revoking a key that is not held is an error with
// exit code 2, not a silent success.
int KeyCmd(const QStringList& args, bool grant) {
    Need(args, 4, grant ? "grant-key FILE USER KEY" : "revoke-key FILE USER KEY");
    auto store = OpenExisting(args[1]);
    const TUserRow u = User(*store, args[2]);
    const QString key = args[3].toUpper();
    if (grant) {
        GrantKey(*store, u.Id, key);
        Out(QStringLiteral("%1 holds the key %2.\n").arg(u.Name, key));
    } else if (RevokeKey(*store, u.Id, key)) {
        Out(QStringLiteral("Revoked the key %1 from %2.\n").arg(key, u.Name));
    } else {
        throw EAdminUsage(QStringLiteral("%1 does not hold the key %2").arg(u.Name, key));
    }
    return 0;
}

int GrantOptionCmd(const QStringList& args) {
    Need(args, 4, "grant-option FILE USER OPTION");
    auto store = OpenExisting(args[1]);
    const TUserRow u = User(*store, args[2]);
    // An option missing from the options table is refused by the store, which reaches the user as
    // exit code 2 like the refusals thrown here.
    GrantOption(*store, u.Id, args[3].toUpper());
    Out(QStringLiteral("%1 may use %2.\n").arg(u.Name, args[3].toUpper()));
    return 0;
}

int SetTtrGapCmd(const QStringList& args) {
    Need(args, 4, "set-ttr-gap FILE CLINIC DAYS");
    auto store = OpenExisting(args[1]);
    const std::optional<TClinicRow> c = FindClinicByKey(*store, args[2]);
    if (!c)
        throw EAdminUsage(QStringLiteral("no clinic %1").arg(args[2]));
    // toInt returns 0 for text it cannot read, so `ok` is what tells a typed "0" from "30d" or
    // "thirty". The range of the number is not judged here.
    bool ok = false;
    const int days = args[3].toInt(&ok);
    if (!ok)
        throw EAdminUsage(QStringLiteral("\"%1\" is not a number of days").arg(args[3]));
    SetTtrGapDays(*store, c->Id, days);
    Out(QStringLiteral("%1 counts intervals of up to %2 days between INRs.\n").arg(c->Name).arg(days));
    return 0;
}

// Sets the patient that SelectedPatient returns for this user, as if it had been chosen in the
// clinical record GUI.
int SelectPatientCmd(const QStringList& args) {
    Need(args, 4, "select-patient FILE USER PATIENT");
    auto store = OpenExisting(args[1]);
    const TUserRow u = User(*store, args[2]);
    const TPatientRow p = Patient(*store, args[3]);
    SelectPatient(*store, u.Id, p.Id, QDateTime::currentDateTime());
    Out(QStringLiteral("Selected %1 (number %2) for %3.\n").arg(p.Name).arg(p.Id).arg(u.Name));
    return 0;
}

// Prints a line per patient as number^name^masked identification number^state. The state is "not
// enrolled" without an anticoagulation record, otherwise "enrolled" or "discharged", followed by
// the holder's name when the record is locked.
int ListPatientsCmd(const QStringList& args) {
    Need(args, 2, "list-patients FILE");
    auto store = OpenExisting(args[1]);
    for (const TPatientRow& p : ListPatients(*store)) {
        QString state = QStringLiteral("not enrolled");
        if (auto r = FindAcRecord(*store, p.Id)) {
            state = r->Discharged ? QStringLiteral("discharged") : QStringLiteral("enrolled");
            if (r->LockUserId > 0)
                state += QStringLiteral(", locked by %1").arg(FindUser(*store, r->LockUserId)->Name);
        }
        // The last four digits only: enough to tell patients apart on a screen.
        Out(QStringLiteral("%1^%2^xxx-xx-%3^%4\n").arg(p.Id).arg(p.Name, p.Ssn.right(4), state));
    }
    return 0;
}

// Who opened a patient's record, or which records a user opened, oldest first:
// when ^ user number ^ user ^ patient number ^ patient ^ address ^ workstation ^ call.
int AccessLogCmd(const QStringList& args) {
    const char* syntax = "access-log FILE --patient PATIENT | --user USER";
    // One option with its value makes exactly four: access-log, FILE, --patient, PATIENT.
    Need(args, 4, syntax);
    RefuseUnknownOptions(args, 2, {QStringLiteral("--patient"), QStringLiteral("--user")});
    const QString patient = Option(args, QStringLiteral("--patient"), 2);
    const QString user = Option(args, QStringLiteral("--user"), 2);
    // The two sides are equal when both options are given or neither is, so this lets through
    // exactly one of them.
    if (patient.isEmpty() == user.isEmpty())
        throw EAdminUsage(QStringLiteral("usage: tolvad %1").arg(QLatin1String(syntax)));
    auto store = OpenExisting(args[1]);
    const QList<TRecordAccess> rows = patient.isEmpty()
                                          ? RecordAccessOfUser(*store, User(*store, user).Id)
                                          : RecordAccessOfPatient(*store, Patient(*store, patient).Id);
    // The workstation name is the client's own word: it may not make a line of its own.
    auto piece = [](const QString& t) {
        // Control characters, DEL and the separator '^' become '?': a workstation "A^B" prints as
        // "A?B". Readers can therefore split a line at '^' without the client adding a field.
        QString out;
        for (QChar c : t)
            out += (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QLatin1Char('^')) ? QChar('?') : c;
        return out;
    };
    // The patient name and the three cleaned texts go into one arg() call, which fills its places
    // in a single pass: a "%7" inside an address is printed, not replaced by the workstation.
    for (const TRecordAccess& a : rows)
        Out(QStringLiteral("%1^%2^%3^%4^%5^%6^%7^%8\n")
                .arg(a.OpenedAt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))
                .arg(a.UserId)
                .arg(a.UserName)
                .arg(a.PatientId)
                .arg(a.PatientName, piece(a.Address), piece(a.Workstation), piece(a.Routine)));
    return 0;
}

int BackupCmd(const QStringList& args) {
    Need(args, 3, "backup FILE DEST");
    // Refusing an existing path also matters for the clean-up below, which deletes DEST after a
    // failed copy: that file is then one this command made.
    if (QFileInfo::exists(args[2]))
        throw EAdminUsage(QStringLiteral("%1 exists already; choose a new file").arg(args[2]));
    auto store = OpenExisting(args[1]);
    sqlite3* dest = nullptr;
    const QByteArray d = args[2].toUtf8();
    if (sqlite3_open_v2(d.constData(), &dest, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        // SQLite usually returns a handle even when opening fails, and it holds the error text and
        // must be closed. It is null when no memory was left. The text is copied first because
        // closing frees it.
        const std::string msg = dest ? sqlite3_errmsg(dest) : "out of memory";
        sqlite3_close(dest);
        throw EStoreError("cannot create " + d.toStdString() + ": " + msg);
    }
    // The online backup copies a consistent snapshot while the server keeps filing.
    sqlite3_backup* b = sqlite3_backup_init(dest, "main", store->Db(), "main");
    // When the backup cannot start, the init call returns null and leaves its error in the
    // destination connection, not in the source.
    int rc = b ? SQLITE_OK : sqlite3_errcode(dest);
    if (b) {
        // Copies 256 pages a turn. For 1000 pages the first three steps return SQLITE_OK with 768
        // copied, and the fourth copies the last 232 and returns SQLITE_DONE. A busy or locked
        // database is tried again after 50 ms with no limit on the number of tries; another error
        // ends the loop.
        do {
            rc = sqlite3_backup_step(b, 256);
            if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
                sqlite3_sleep(50);
        } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
        sqlite3_backup_finish(b);
    }
    // Taken after the finish call and before the close, while the connection that owns the text
    // still exists.
    const std::string msg = sqlite3_errmsg(dest);
    sqlite3_close(dest);
    // Anything but SQLITE_DONE means an incomplete copy, which is removed so that nobody takes it
    // for a usable backup.
    if (rc != SQLITE_DONE) {
        std::remove(d.constData());
        throw EStoreError("backup failed: " + msg);
    }
    Out(QStringLiteral("Backed up %1 to %2.\n").arg(args[1], args[2]));
    return 0;
}

// Exit code 0 means no problems were found and 1 that some were, each printed on its own line. A
// missing file gives 2.
int CheckCmd(const QStringList& args) {
    Need(args, 2, "check FILE");
    // Repeats the test of OpenExisting, which cannot be used here because it opens the store in
    // the default mode.
    if (!QFileInfo(args[1]).isFile())
        throw EAdminUsage(QStringLiteral("no database %1").arg(args[1]));
    // Read only: a check never changes the file, and works on one that cannot be written.
    auto store = std::make_unique<TStore>(args[1], EStoreMode::ReadOnly);
    // Stays 0 when schema_version holds no row.
    qint64 version = 0;
    {
        // The inner blocks end the life of each statement before the next one is prepared.
        TStmt s = store->Prepare("SELECT version FROM schema_version");
        if (s.Step())
            version = s.Int(0);
    }
    QStringList problems;
    {
        // SQLite answers with the single row "ok" or with a row for each problem found, so every
        // other text is collected.
        TStmt s = store->Prepare("PRAGMA integrity_check");
        while (s.Step())
            if (s.Text(0) != QLatin1String("ok"))
                problems << s.Text(0);
    }
    {
        // The columns are the table, the rowid, the table referred to and the key's index. They
        // are read as 1, 0, 2 to suit the word order of the message.
        TStmt s = store->Prepare("PRAGMA foreign_key_check");
        while (s.Step())
            problems << QStringLiteral("row %1 of %2 refers to a missing row of %3")
                            .arg(s.Int(1))
                            .arg(s.Text(0), s.Text(2));
    }
    if (problems.isEmpty()) {
        // An older schema is not a problem: opening read only leaves the version as it is, so the
        // message says when it will change.
        if (version < StoreSchemaVersion())
            Out(QStringLiteral("%1: ok (schema version %2; tolvad brings it to %3 when it next opens it "
                               "for writing)\n")
                    .arg(args[1])
                    .arg(version)
                    .arg(StoreSchemaVersion()));
        else
            Out(QStringLiteral("%1: ok (schema version %2)\n").arg(args[1]).arg(version));
        return 0;
    }
    for (const QString& p : problems)
        Out(p + QLatin1Char('\n'));
    return 1;
}

// Files multi-row transactions until killed: each entry carries as many
// comments as its weekly_dose says, so a torn filing would show at once.
int TestFilingLoop(const QStringList& args) {
    // Has no normal end: the loop runs until the process is killed or a filing throws. It opens
    // FILE without the test of OpenExisting.
    Need(args, 2, "test-filing-loop FILE");
    TStore store(args[1]);
    const QDateTime now = QDateTime::currentDateTime();
    qint64 patient = 0;
    // A later run on the same file finds the patient of the earlier one and adds to it.
    if (auto found = FindPatientBySsn(store, QStringLiteral("666999999")))
        patient = found->Id;
    else {
        TPatientRow p;
        p.Name = QStringLiteral("FILING,TEST");
        p.Sex = QStringLiteral("F");
        p.Ssn = QStringLiteral("666999999");
        patient = AddPatient(store, p, now);
    }
    for (qint64 n = 0;; ++n) {
        store.InTransaction([&] {
            TFlowsheetEntry e;
            e.PatientId = patient;
            e.EntryDate = now.date();
            // Runs through 1 to 17: n = 0 gives 1 comment, n = 16 gives 17, n = 17 starts again at
            // 1. The same number goes into WeeklyDose, so a reader can compare it with the
            // comments on file.
            const int comments = 1 + int(n % 17);
            e.WeeklyDose = QString::number(comments);
            for (int c = 0; c < comments; ++c)
                e.Comments << QStringLiteral("comment %1 of %2").arg(c + 1).arg(comments);
            AddFlowsheetEntry(store, e, now);
            TLabResult r;
            r.PatientId = patient;
            r.Test = QStringLiteral("INR");
            r.TestName = QStringLiteral("INR");
            r.Collected = now;
            // Takes e.Id after AddFlowsheetEntry has run, so the order of the two filings matters.
            // The result's text names the entry filed with it.
            r.ValueText = QString::number(e.Id);
            AddLabResult(store, r, now);
        });
        // Printed once, after the first transaction has returned, so whoever waits for this line
        // knows that one filing is complete.
        if (n == 0)
            Out(QStringLiteral("filing\n"));
    }
}
} // namespace

// Returns the exit code of the command, or -1 when args name no administration command, which
// leaves them to the caller. 0 is success, 1 a failure or problems found by check, 2 refused
// input.
int RunAdminCommand(const QStringList& args) {
    if (args.isEmpty())
        return -1;
    const QString cmd = args[0];
    try {
        if (cmd == QLatin1String("init-demo"))
            return InitDemo(args);
        if (cmd == QLatin1String("add-user"))
            return AddUserCmd(args);
        if (cmd == QLatin1String("disable-user"))
            return EnableUser(args, true);
        if (cmd == QLatin1String("enable-user"))
            return EnableUser(args, false);
        if (cmd == QLatin1String("set-codes"))
            return SetCodes(args);
        if (cmd == QLatin1String("grant-key"))
            return KeyCmd(args, true);
        if (cmd == QLatin1String("revoke-key"))
            return KeyCmd(args, false);
        if (cmd == QLatin1String("grant-option"))
            return GrantOptionCmd(args);
        if (cmd == QLatin1String("select-patient"))
            return SelectPatientCmd(args);
        if (cmd == QLatin1String("list-patients"))
            return ListPatientsCmd(args);
        if (cmd == QLatin1String("access-log"))
            return AccessLogCmd(args);
        if (cmd == QLatin1String("backup"))
            return BackupCmd(args);
        if (cmd == QLatin1String("check"))
            return CheckCmd(args);
        if (cmd == QLatin1String("set-ttr-gap"))
            return SetTtrGapCmd(args);
        if (cmd == QLatin1String("test-filing-loop"))
            return TestFilingLoop(args);
        // RunPatientListing follows the same convention, so -1 from it means the command is not
        // one of its own and the search goes on. Being inside the try, its exceptions are reported
        // like the others.
        if (const int rc = RunPatientListing(args); rc != -1)
            return rc;
        if (cmd == QLatin1String("help-admin")) {
            std::fputs(kAdminUsage, stdout);
            return 0;
        }
    } catch (const EAdminUsage& e) {
        std::fprintf(stderr, "tolvad %s: %s\n", cmd.toUtf8().constData(), e.what());
        return 2;
    } catch (const EStoreRefusal& e) {
        // This handler must stand before the one for std::exception, since the first match is
        // taken: otherwise a refusal by the store would be reported as "failed" with exit code 1.
        std::fprintf(stderr, "tolvad %s: %s\n", cmd.toUtf8().constData(), e.what());
        return 2;
    } catch (const std::exception& e) {
        // What is left, such as a failed backup or a database error, is not a matter of wrong
        // input and gives 1.
        std::fprintf(stderr, "tolvad %s: failed: %s\n", cmd.toUtf8().constData(), e.what());
        return 1;
    }
    return -1;
}
