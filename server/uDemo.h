#pragma once
// The demonstration database of "tolvad init-demo": two clinics, demo users
// with fixed codes, and about forty patients with years of history, generated
// from a fixed seed so the same day always gives the same database.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class TStore;

struct TDemoUser {
    QString Name, Title, Access, Verify, Esig, Shows;
    QStringList Keys;
};

// The demo users and their codes (documentation, not secrets).
QList<TDemoUser> DemoUsers();

// Creates FILE with the demo data relative to today; refuses a file that exists.
// Throws EStoreError (EStoreRefusal for an existing file) on failure.
void CreateDemoDatabase(const QString& file, const QDate& today);

// The diagnosis lexicon of the demo (ICD-10-CM, ICD-9-CM and SNOMED CT entries).
void AddDemoLexicon(TStore& store);
