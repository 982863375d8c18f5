#pragma once
// Shared by the letter tests: the shipped report files, a PDF's text read back with
// pdftotext, and letter inputs of a known patient and clinic.
#include "mLetters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>

namespace letterfixture {

inline QString ShippedReports() {
    return QDir(QFileInfo(QStringLiteral(__FILE__)).absolutePath())
        .filePath(QStringLiteral("../../reports/"));
}

// The text layer of a PDF file; empty (and why in error) when it cannot be read.
inline QString PdfText(const QString& pdf, QString* error = nullptr) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("pdftotext (poppler-utils) could not read %1: %2 %3")
                         .arg(pdf, p.errorString(), QString::fromLocal8Bit(p.readAllStandardError()));
        return QString();
    }
    // Lines wrap where the layout wraps them; compare words, not lines. The fonts'
    // ligatures come back as their own characters.
    QString text = QString::fromUtf8(p.readAllStandardOutput());
    text.replace(QChar(0xFB00), QLatin1String("ff")).replace(QChar(0xFB01), QLatin1String("fi"));
    text.replace(QChar(0xFB02), QLatin1String("fl")).replace(QChar(0xFB03), QLatin1String("ffi"));
    text.replace(QChar(0xFB04), QLatin1String("ffl"));
    return text.simplified();
}

inline int PdfPages(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return int(p.readAllStandardOutput().count('\f'));
}

inline TLetterInputs Inputs(const QString& reportFolder) {
    TLetterInputs in;
    in.LetterName = QStringLiteral("Mr. JOHN Q DOE");
    in.Address = {QStringLiteral("12 Elm Street"), QStringLiteral("Apartment 4"), QString(),
                  QStringLiteral("EUGENE, OR 97401")};
    in.InrValue = QStringLiteral("2.4");
    in.InrDateText = QStringLiteral("6/10/2024");
    in.Tablets = {QStringLiteral("1"), QStringLiteral("1.5"),  QStringLiteral("1"), QStringLiteral("0.5"),
                  QStringLiteral("1"), QStringLiteral("2.25"), QStringLiteral("1")};
    in.Milligrams = {QStringLiteral("5"), QStringLiteral("7.5"),   QStringLiteral("5"), QStringLiteral("2.5"),
                     QStringLiteral("5"), QStringLiteral("11.25"), QStringLiteral("5")};
    in.PillStrength = QStringLiteral("5");
    in.NextAppDate = QDate(2024, 6, 26);
    in.ApptTime = QTime(14, 30);
    in.StoredNextDrawDate = QDate(2024, 6, 5);
    in.UserName = QStringLiteral("ANDERSEN,MARIA");
    TClinicParameters& c = in.Clinic;
    c.LetterHeading = QStringLiteral("TOLVA MEDICAL CENTER");
    c.ClinicAddress1 = QStringLiteral("Tolva Medical Center");
    c.ClinicAddress2 = QStringLiteral("1200 Harbor Road, Building 3");
    c.ClinicAddress3 = QStringLiteral("Springfield, OR 97477");
    c.ClinicFax = QStringLiteral("(541) 555-0101");
    c.LetterClinicName = QStringLiteral("Anticoagulation Clinic");
    c.ClinicPhone = QStringLiteral("(541) 555-0100");
    c.TollFreePhone = QStringLiteral("(800) 555-0199");
    c.LetterSigner = QStringLiteral("Maria Andersen, MD");
    c.LetterSignerTitle = QStringLiteral("Director, Anticoagulation Clinic");
    c.DrawTimeMode = QStringLiteral("3");
    c.ReportFolder = reportFolder;
    return in;
}

} // namespace letterfixture
