/*
 * Prints what is on file for one patient as caret-separated lines on standard output.
 * RunPatientListing checks the command and its arguments before it opens the database, resolves
 * the patient once, and passes the open store and the patient row to the one listing that fits the
 * command. The listings turn stored dates into US form with When, flatten free text with Field and
 * look up user names through a TNames cache. Bad input leaves as EStoreRefusal, while a finished
 * listing returns 0.
 */
#include "uAdminRecords.h"

#include "uStoreClinical.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>

#include <cstdio>
#include <memory>

namespace {
void Out(const QString& s) {
    std::fputs(s.toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// The file test comes first because constructing a TStore on a missing path makes a new database,
// as CreateDemoDatabase does. Without it a mistyped name would leave a stray file behind instead
// of a refusal.
std::unique_ptr<TStore> OpenExisting(const QString& file) {
    if (!QFileInfo(file).isFile())
        throw EStoreRefusal(QStringLiteral("no database %1").arg(file));
    return std::make_unique<TStore>(file);
}

// A nine-character number is tried as a social security number first and as a record id second; a
// number of another length goes straight to the id, so 42 is looked up as id 42. Text that is not
// a number matches neither and ends in the refusal.
TPatientRow Patient(TStore& store, const QString& text) {
    std::optional<TPatientRow> p;
    bool isNumber = false;
    const qint64 id = text.toLongLong(&isNumber);
    if (isNumber && text.size() == 9)
        p = FindPatientBySsn(store, text);
    if (!p && isNumber && id > 0)
        p = FindPatient(store, id);
    if (!p)
        throw EStoreRefusal(QStringLiteral("no patient %1").arg(text));
    return *p;
}

// A stored ISO date-time as "MM/DD/YYYY HH:MM" (the date alone at midnight).
QString When(const QString& iso) {
    if (iso.isEmpty())
        return QString();
    // Ten characters mean a bare date, which is given midnight so that both forms share the code
    // below. A text ending in T08:30:00 prints with 08:30, and one that cannot be parsed is
    // printed as stored rather than dropped.
    const QDateTime t = iso.size() == 10 ? QDateTime(QDate::fromString(iso, Qt::ISODate), QTime(0, 0))
                                         : QDateTime::fromString(iso, Qt::ISODate);
    if (!t.isValid())
        return iso;
    if (t.time() == QTime(0, 0))
        return t.date().toString(QStringLiteral("MM/dd/yyyy"));
    return t.toString(QStringLiteral("MM/dd/yyyy HH:mm"));
}

// A stored text as one caret piece of the listing.
QString Field(QString text) {
    // Carets and control characters such as tabs and line breaks become blanks one for one, so
    // stored text cannot add a piece or split a record over two lines.
    for (QChar& c : text)
        if (c == QLatin1Char('^') || c.unicode() < 0x20)
            c = QLatin1Char(' ');
    return text;
}

// Remembers names for the length of one listing, so a user who appears on many rows is queried
// once. An id without a user row is shown as its number, and that answer is cached too. Holds a
// reference, so the store must outlive it.
class TNames {
public:
    explicit TNames(TStore& store) : FStore(store) {}
    QString Of(qint64 userId) {
        if (userId <= 0)
            return QString();
        if (!FNames.contains(userId)) {
            const auto u = FindUser(FStore, userId);
            FNames.insert(userId, u ? u->Name : QString::number(userId));
        }
        return FNames.value(userId);
    }

private:
    TStore& FStore;
    QHash<qint64, QString> FNames;
};

// order ^ draw date and time ^ kind ^ order item ^ location ^ provider ^ entered by ^ status ^ placed
int ListOrders(TStore& store, const TPatientRow& p) {
    TNames names(store);
    TStmt s = store.Prepare("SELECT id, draw_date, draw_time, kind, order_item, location, provider_id, "
                            "IFNULL(entered_by, 0), status, created_at FROM lab_orders WHERE patient_id = ? "
                            "ORDER BY draw_date, id");
    s.Bind(1, p.Id);
    while (s.Step()) {
        const QString draw =
            When(s.Text(1)) + (s.Text(2).isEmpty() ? QString() : QLatin1Char(' ') + s.Text(2));
        Out(QStringList{QString::number(s.Int(0)), draw, s.Text(3), Field(s.Text(4)), Field(s.Text(5)),
                        names.Of(s.Int(6)), names.Of(s.Int(7)), s.Text(8), When(s.Text(9))}
                .join(QLatin1Char('^')) +
            QLatin1Char('\n'));
    }
    return 0;
}

// entry ^ date ^ INR ^ laboratory ^ weekly mg ^ status ^ filed by ^ encounter ^ filed ^ draw timing,
// then the entry's comment lines, letter lines and complications, indented.
int ListEntries(TStore& store, const TPatientRow& p) {
    TNames names(store);
    struct TRow {
        qint64 Id;
        QString Line;
    };
    // Entries are gathered first; the inner block ends their statement before the detail queries
    // of the second loop start.
    QList<TRow> rows;
    {
        TStmt s = store.Prepare(
            "SELECT id, entry_number, entry_date, inr_value, lab_location, weekly_dose, save_mode, deleted, "
            "IFNULL(entered_by, 0), encounter_datetime, filed_at, draw_timing FROM flowsheet_entries "
            "WHERE patient_id = ? ORDER BY entry_number");
        s.Bind(1, p.Id);
        while (s.Step()) {
            // The deleted flag is tested first, so a deleted entry that was only saved temporarily
            // shows as deleted, not as in progress.
            const QString status = s.Int(7) != 0                            ? QStringLiteral("deleted")
                                   : s.Text(6) == QLatin1String("TEMPSAVE") ? QStringLiteral("in progress")
                                                                            : QStringLiteral("complete");
            rows << TRow{s.Int(0), QStringList{QString::number(s.Int(1)), When(s.Text(2)), Field(s.Text(3)),
                                               Field(s.Text(4)), Field(s.Text(5)), status, names.Of(s.Int(8)),
                                               Field(s.Text(9)), When(s.Text(10)),
                                               QStringLiteral("draw timing %1").arg(s.Int(11))}
                                       .join(QLatin1Char('^'))};
        }
    }
    for (const TRow& r : rows) {
        Out(r.Line + QLatin1Char('\n'));
        {
            TStmt c = store.Prepare("SELECT text FROM flowsheet_comments WHERE entry_id = ? ORDER BY seq");
            c.Bind(1, r.Id);
            while (c.Step())
                Out(QStringLiteral("    ") + Field(c.Text(0)) + QLatin1Char('\n'));
        }
        {
            TStmt l = store.Prepare("SELECT text FROM visit_letters WHERE entry_id = ? ORDER BY seq");
            l.Bind(1, r.Id);
            while (l.Step())
                Out(QStringLiteral("    letter: ") + Field(l.Text(0)) + QLatin1Char('\n'));
        }
        // The carets of a complication text separate its parts and are printed as semicolons, so
        // "Minor bleed^Epistaxis" reads "Minor bleed; Epistaxis". Removed ones stay in the list
        // with a mark. The texts go into one arg call together, so a percent sign in a stored text
        // is not taken for a placeholder.
        TStmt k = store.Prepare(
            "SELECT event_date, score, text, removed FROM complications WHERE entry_id = ? ORDER BY id");
        k.Bind(1, r.Id);
        while (k.Step())
            Out(QStringLiteral("    complication %1 on %2%3: %4\n")
                    .arg(k.Int(1))
                    .arg(When(k.Text(0)), k.Int(3) ? QStringLiteral(" (removed)") : QString(),
                         k.Text(2).split(QLatin1Char('^')).join(QStringLiteral("; "))));
    }
    return 0;
}

// note ^ created ^ title ^ author ^ status ^ cosigner ^ location ^ encounter ^ lines
// (with --text the note's lines follow, indented).
int ListNotes(TStore& store, const TPatientRow& p, bool text) {
    TNames names(store);
    struct TRow {
        qint64 Id;
        QString Line;
    };
    QList<TRow> rows;
    {
        // The line count comes from a subquery, so a note without lines is still listed, with 0
        // lines.
        TStmt s = store.Prepare(
            "SELECT n.id, n.created_at, n.title, n.author_id, n.status, IFNULL(n.cosigner_id, 0), "
            "n.encounter_location, n.encounter_datetime, (SELECT count(*) FROM note_lines l WHERE l.note_id "
            "= n.id) "
            "FROM notes n WHERE n.patient_id = ? ORDER BY n.created_at, n.id");
        s.Bind(1, p.Id);
        while (s.Step())
            rows << TRow{s.Int(0),
                         QStringList{QString::number(s.Int(0)), When(s.Text(1)), Field(s.Text(2)),
                                     names.Of(s.Int(3)), s.Text(4), names.Of(s.Int(5)), Field(s.Text(6)),
                                     Field(s.Text(7)), QStringLiteral("%1 lines").arg(s.Int(8))}
                             .join(QLatin1Char('^'))};
    }
    for (const TRow& r : rows) {
        Out(r.Line + QLatin1Char('\n'));
        if (!text)
            continue;
        TStmt l = store.Prepare("SELECT text FROM note_lines WHERE note_id = ? ORDER BY seq");
        l.Bind(1, r.Id);
        while (l.Step())
            Out(QStringLiteral("    ") + Field(l.Text(0)) + QLatin1Char('\n'));
    }
    return 0;
}

// appointment ^ date and time ^ clinic ^ status
int ListAppointments(TStore& store, const TPatientRow& p) {
    // The join drops an appointment whose clinic row does not exist.
    TStmt s =
        store.Prepare("SELECT a.id, a.appt_at, c.name, a.status FROM appointments a "
                      "JOIN clinics c ON c.id = a.clinic_id WHERE a.patient_id = ? ORDER BY a.appt_at, a.id");
    s.Bind(1, p.Id);
    while (s.Step())
        Out(QStringList{QString::number(s.Int(0)), When(s.Text(1)), Field(s.Text(2)), s.Text(3)}.join(
                QLatin1Char('^')) +
            QLatin1Char('\n'));
    return 0;
}
} // namespace

int RunPatientListing(const QStringList& args) {
    const QString cmd = args.value(0);
    static const QStringList commands{QStringLiteral("list-orders"), QStringLiteral("list-entries"),
                                      QStringLiteral("list-notes"), QStringLiteral("list-appointments")};
    if (!commands.contains(cmd))
        return -1;
    const bool notes = cmd == QLatin1String("list-notes");
    if (args.size() < 3)
        throw EStoreRefusal(QStringLiteral("usage: tolvad %1 FILE PATIENT%2")
                                .arg(cmd, notes ? QStringLiteral(" [--text]") : QString()));
    bool text = false;
    // The option is accepted for list-notes alone; elsewhere it is refused like other extra
    // arguments, before the file is opened.
    for (int i = 3; i < args.size(); ++i) {
        if (notes && args[i] == QLatin1String("--text"))
            text = true;
        else
            throw EStoreRefusal(QStringLiteral("unknown argument %1").arg(args[i]));
    }
    auto store = OpenExisting(args[1]);
    const TPatientRow p = Patient(*store, args[2]);
    if (cmd == QLatin1String("list-orders"))
        return ListOrders(*store, p);
    if (cmd == QLatin1String("list-entries"))
        return ListEntries(*store, p);
    if (notes)
        return ListNotes(*store, p, text);
    // Reached only for list-appointments, since the list above has ruled out other words. A
    // command added to that list needs its own branch before this line, or it would print
    // appointments.
    return ListAppointments(*store, p);
}
