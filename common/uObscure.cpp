#include "uObscure.h"

#include <QRandomGenerator>

#include <array>
#include <mutex>

namespace {
constexpr int kRows = 20;
constexpr int kCodes = 95; // characters 32..126
constexpr int kWidth = 94; // all of them but the caret
// The caret is left out of every row, so a scrambled code never holds one and
// several scrambled codes can travel "^"-joined in one value.
constexpr ushort kLeftOut = '^';

struct TTable {
    QStringList Rows;
    // Position of each character (code - 32) in each row, -1 when absent.
    std::array<std::array<int, kCodes>, kRows> Pos{};
};

TTable Build(const QStringList& rows) {
    TTable t;
    t.Rows = rows;
    for (auto& row : t.Pos)
        row.fill(-1);
    for (int r = 0; r < kRows; ++r)
        for (int i = 0; i < kWidth; ++i)
            t.Pos[size_t(r)][size_t(rows[r][i].unicode() - 32)] = i;
    return t;
}

std::mutex& TableLock() {
    static std::mutex m;
    return m;
}

TTable& Current() {
    static TTable t = Build(DefaultObscureTable());
    return t;
}

bool ValidRows(const QStringList& rows) {
    if (rows.size() != kRows)
        return false;
    for (const QString& row : rows) {
        if (row.size() != kWidth)
            return false;
        std::array<bool, kCodes> seen{};
        for (QChar c : row) {
            const int code = c.unicode();
            if (code < 32 || code > 126 || code == kLeftOut || seen[size_t(code - 32)])
                return false;
            seen[size_t(code - 32)] = true;
        }
    }
    return true;
}

QString Map(const TTable& t, const QString& text, int from, int to) {
    QString out = text;
    for (QChar& c : out) {
        const int code = c.unicode();
        if (code < 32 || code > 126)
            continue;
        const int at = t.Pos[size_t(from)][size_t(code - 32)];
        if (at >= 0)
            c = t.Rows[to][at];
    }
    return out;
}
} // namespace

QStringList DefaultObscureTable() {
    // Fixed arrangements from a fixed seed: reproducible in both programs.
    QStringList rows;
    quint64 state = 0x5EED0F7E55A11E00ULL;
    auto next = [&state]() {
        state += 0x9E3779B97F4A7C15ULL;
        quint64 z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    };
    for (int r = 0; r < kRows; ++r) {
        QString row;
        for (int c = 32; c <= 126; ++c)
            if (c != kLeftOut)
                row += QChar(c);
        for (int i = kWidth - 1; i > 0; --i) {
            const int j = int(next() % quint64(i + 1));
            const QChar tmp = row[i];
            row[i] = row[j];
            row[j] = tmp;
        }
        rows << row;
    }
    return rows;
}

QStringList ObscureTable() {
    std::lock_guard<std::mutex> g(TableLock());
    return Current().Rows;
}

bool SetObscureTable(const QStringList& rows) {
    if (!ValidRows(rows))
        return false;
    std::lock_guard<std::mutex> g(TableLock());
    Current() = Build(rows);
    return true;
}

QString ObscureTextWithRows(const QString& Text, int a, int b) {
    // Equal rows would send the code in the clear; rows outside the table have no mapping.
    if (a < 0 || a >= kRows || b < 0 || b >= kRows || a == b)
        return QString();
    std::lock_guard<std::mutex> g(TableLock());
    return QChar(a + 32) + Map(Current(), Text, a, b) + QChar(b + 32);
}

QString ObscureText(const QString& Text) {
    // A fresh draw per call from the system generator; b differs from a.
    QRandomGenerator* rng = QRandomGenerator::system();
    const int a = int(rng->bounded(kRows));
    int b = a;
    while (b == a)
        b = int(rng->bounded(kRows));
    return ObscureTextWithRows(Text, a, b);
}

QString UnobscureText(const QString& Text) {
    if (Text.size() < 2)
        return QString();
    const int a = Text.front().unicode() - 32;
    const int b = Text.back().unicode() - 32;
    if (a < 0 || a >= kRows || b < 0 || b >= kRows || a == b)
        return QString();
    std::lock_guard<std::mutex> g(TableLock());
    return Map(Current(), Text.mid(1, Text.size() - 2), b, a);
}
