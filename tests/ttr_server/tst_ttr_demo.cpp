// The time-in-range figures of every demo patient against a recomputation of
// its own from the stored rows: each day of each interval between two results
// sampled at many points, the goal of that day looked up afresh.
#include "uDemo.h"
#include "uPieces.h"
#include "uRecordDates.h"
#include "uSignedOnClient.h"
#include "uStore.h"
#include "uStoreUsers.h"
#include "uTestRegistry.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <optional>

namespace {
// The one "today" for the demo data, the pinned clock and the recount's window; these have to
// agree for the figures to match.
const QDate kToday(2024, 3, 14);

struct TRow {
    QDate Day;
    QString Inr, Goal;
};

// Reads a stored result as a number, dropping leading signs: ">8.0" gives 8 and "<1.0" gives 1. A
// blank or a text such as "HEMOLYZED" gives no value, so it cannot pass for an INR of 0.
std::optional<double> InrNumber(QString text) {
    text = text.trimmed();
    while (text.startsWith('<') || text.startsWith('>') || text.startsWith('='))
        text = text.mid(1).trimmed();
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok && !text.isEmpty() ? std::optional<double>(v) : std::nullopt;
}

// "2.0-3.0" gives the pair 2 and 3. A text without exactly one hyphen, with a part that is no
// number, or with the bounds reversed gives nothing, and the caller then tries the record's goal.
std::optional<std::pair<double, double>> GoalOf(const QString& text) {
    const QStringList parts = text.split('-');
    if (parts.size() != 2)
        return std::nullopt;
    bool a = false, b = false;
    const double lo = parts.at(0).trimmed().toDouble(&a), hi = parts.at(1).trimmed().toDouble(&b);
    if (!a || !b || lo > hi)
        return std::nullopt;
    return std::make_pair(lo, hi);
}

struct TRecount {
    int Days = 0;
    double InRange = 0;
};

// Day by day over [from, until): the interval around the day, its length against
// the gap, the goal of the newest finished visit on or before the day.
TRecount Recount(const QList<TRow>& rows, const QString& recordGoal, int gap, const QDate& from,
                 const QDate& until) {
    // Keeps the order of the rows, which must come sorted by date and then entry number: the first
    // and last elements serve as the limits of the loop below.
    QList<std::pair<QDate, double>> inrs;
    for (const TRow& r : rows)
        if (const auto v = InrNumber(r.Inr))
            inrs << std::make_pair(r.Day, *v);
    TRecount out;
    if (inrs.size() < 2)
        return out;
    constexpr int kSamples = 200;
    // Starting no earlier than the first result and stopping before the last one means that a
    // result exists on either side of d, so j and j + 1 below are valid indexes.
    for (QDate d = std::max(from, inrs.first().first); d < until && d < inrs.last().first; d = d.addDays(1)) {
        int j = -1; // the last result on or before d
        // Later matches overwrite earlier ones, so of several results on one day the last starts
        // the interval. The next result is then dated after d, which makes the length at least 1.
        for (int i = 0; i < inrs.size(); ++i)
            if (inrs.at(i).first <= d)
                j = i;
        const auto& a = inrs.at(j);
        const auto& b = inrs.at(j + 1);
        const qint64 length = a.first.daysTo(b.first);
        if (length > gap)
            continue;
        QString goalText;
        // Looks through all the rows, also those without an INR, since a visit can change the goal
        // without a result.
        for (const TRow& r : rows)
            if (r.Day <= d)
                goalText = r.Goal;
        auto goal = GoalOf(goalText);
        if (!goal)
            goal = GoalOf(recordGoal);
        if (!goal)
            continue;
        // Reached only when the interval is short enough and a goal is known, so the other days
        // count neither in the total nor in the range.
        ++out.Days;
        int in = 0;
        for (int k = 0; k < kSamples; ++k) {
            // Samples lie in the middle of 200 equal slices of the day, and t is measured from the
            // interval's first result. For 2.5 to 3.5 over 30 days, day 15 starts at 3.0, so none
            // of its samples is inside 2.0-3.0.
            const double t = a.first.daysTo(d) + (k + 0.5) / kSamples;
            const double v = a.second + (b.second - a.second) * t / double(length);
            if (v >= goal->first && v <= goal->second)
                ++in;
        }
        out.InRange += double(in) / kSamples;
    }
    return out;
}
} // namespace

class TestTtrDemo : public QObject {
    Q_OBJECT
    QTemporaryDir FSettings;
    // Held by pointer because the server may be created only after the settings paths and the
    // clock have been set, and has to be gone before the clock is released.
    std::unique_ptr<TTolvadInProcess> FServer;

private slots:
    void initTestCase() {
        // Points both settings scopes at a temporary folder before the server is created, so that
        // on Unix the machine's own settings do not affect the test.
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, FSettings.path() + "/system");
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FSettings.path() + "/user");
        recdate::SetNowForTests(QDateTime(kToday, QTime(9, 0)));
        TServerOptions options;
        options.LogCalls = false;
        FServer = std::make_unique<TTolvadInProcess>(options);
        try {
            // The database file has to be filled before the server starts on it; its path is known
            // as soon as the server object exists.
            CreateDemoDatabase(FServer->DbPath(), kToday);
            // Sign-on checks the verify code against the real clock, not the demo's day.
            TStore store(FServer->DbPath());
            SetVerifyExpires(store, FindUserByAccessCode(store, QStringLiteral("CLIN1234"))->Id,
                             QDate::currentDate().addYears(1));
            FServer->Start();
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
    }
    void cleanupTestCase() {
        // Destroying the server stops it and waits for it, so no call is still running when the
        // clock is released on the next line.
        FServer.reset();
        recdate::SetNowForTests(QDateTime());
    }

    void everyPatientMatchesARecount() {
        try {
            // The comparison is a method of its own so that an exception from the client or the
            // store is reported here as a failure with its text.
            Compare();
        } catch (const EBrokerError& e) {
            QFAIL(qPrintable(e.Message()));
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
    }

private:
    void Compare() {
        TClient c(*FServer, QStringLiteral("CLIN1234;CLIN1234!"));
        TStore store(FServer->DbPath());
        QList<std::tuple<qint64, QString, int>> patients;
        {
            // Reads the whole list first; the block ends the statement before the queries for each
            // patient begin.
            TStmt s = store.Prepare("SELECT a.patient_id, a.inr_goal, c.ttr_gap_days FROM ac_records a "
                                    "JOIN clinics c ON c.id = a.clinic_id ORDER BY a.patient_id");
            while (s.Step())
                patients << std::make_tuple(s.Int(0), s.Text(1), int(s.Int(2)));
        }
        QVERIFY(patients.size() > 20);
        int figures = 0, partial = 0;
        for (const auto& [id, recordGoal, gap] : patients) {
            QCOMPARE(gap, 56); // the demo clinics keep the default
            QList<TRow> rows;
            // The conditions and the order have to match what the server counts: finished entries
            // that are not deleted, by date and then by entry number. Recount() relies on that
            // order.
            TStmt s = store.Prepare("SELECT entry_date, inr_value, inr_goal FROM flowsheet_entries "
                                    "WHERE patient_id = ? AND deleted = 0 AND save_mode = 'SAVE' "
                                    "ORDER BY entry_date, entry_number");
            s.Bind(1, id);
            while (s.Step())
                rows << TRow{recdate::FromIso(s.Text(0).left(10)), s.Text(1), s.Text(2)};

            const QStringList reply = c.Call(rpc::TslTtr, {QString::number(id)});
            QCOMPARE(reply.size(), 3);
            QCOMPARE(reply.at(2), QStringLiteral("GAP^56"));
            // The year runs from 14 March 2023 up to but not including 14 March 2024. The second
            // window is merely wide enough to hold every result, as Recount() limits itself to the
            // days between the first and the last.
            const TRecount year = Recount(rows, recordGoal, gap, kToday.addYears(-1), kToday);
            const TRecount all = Recount(rows, recordGoal, gap, QDate(1900, 1, 1), QDate(9999, 1, 1));
            for (const auto& [line, recount] :
                 {std::make_pair(reply.at(0), year), std::make_pair(reply.at(1), all)}) {
                const QString what = QString::number(id) + ": " + line;
                QCOMPARE(Piece(line, 3).toInt(), recount.Days);
                // Without counted days the percent must be blank, and the division below would
                // have no divisor.
                if (recount.Days == 0) {
                    QVERIFY2(Piece(line, 2).isEmpty(), qPrintable(what));
                    continue;
                }
                const double expected = 100.0 * recount.InRange / recount.Days;
                // The reply has one decimal, which alone can differ by 0.05 from the exact value;
                // the remaining 0.01 is room for the sampling.
                QVERIFY2(qAbs(Piece(line, 2).toDouble() - expected) <= 0.06, qPrintable(what));
                ++figures;
                // Counts the figures strictly between 0 and 100. A plain 0 or 100 could match even
                // if the crossing of a bound were calculated wrongly.
                partial += expected > 0 && expected < 100;
            }
        }
        // The demo is varied enough for the comparison to mean something.
        QVERIFY(figures > 40);
        QVERIFY(partial > 30);
    }
};

TESSALINE_TEST(TestTtrDemo)
#include "tst_ttr_demo.moc"
