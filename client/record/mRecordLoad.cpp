/*
 * Applies small rules to texts of the record load, without any shared state; number texts that
 * cannot be read give a fixed fallback.
 */
#include "mRecordLoad.h"

int PatientCheckAnswer(const QString& firstLine) {
    bool ok = false;
    const int v = firstLine.trimmed().toInt(&ok);
    return ok ? v : 999;
}

bool IsHemoglobinTest(const QString& testName) {
    // Upper case first, so that "Hgb" matches too.
    const QString t = testName.toUpper();
    return t.contains(QLatin1String("HGB")) || t.contains(QLatin1String("HEMOGLOBIN"));
}

QString ReminderMessageFor(const QString& patientName, const QStringList& reminderLines) {
    QString text;
    for (const QString& line : reminderLines)
        text += QLatin1Char(' ') + line;
    return QStringLiteral("Anticoagulation Reminder message for ") + patientName + QStringLiteral(": ") +
           QStringLiteral("\r\n") + text;
}

int DrawTimingCodeFor(const QString& text) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

QStringList WithoutTrailingEmpty(QStringList lines) {
    // Only the end is cut: "a", "", "b", "" keeps its inner empty line.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}
