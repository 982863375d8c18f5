#pragma once
// The server calls of the diagnosis lexicon search. Errors of the call layer
// (EBrokerError) pass on to the caller.
#include <QString>
#include <QStringList>

// The code set a lexicon application searches: "ICD" for diagnoses (12), "CHP"
// for procedures (13), empty for any other.
QString LexiconCodeSet(int LexApp);
// "QWWLEX GETFREQ": how many entries the term matches (0 when the answer is not a number).
int LexiconMatchCount(const QString& Term);
// The entries the term finds: "QWWLEX GETI10DX" for the extended diagnosis search
// with ICD-10-CM in force, else "QWWQEV4 LEX".
void SearchLexicon(QStringList& List, const QString& Term, int LexApp, bool I10Active, bool Extend,
                   double Date);
// "QWWQEV LEXCODE": the code an entry stands for (piece 1 of the answer).
QString LexiconCodeForEntry(const QString& VUID, int LexApp, double Date);
