#pragma once
// Scrambling of codes on the wire: each character found in one row of the
// code table is replaced by the character at the same place in another row;
// the two row numbers travel as the first and last character. Client and server
// hold the same table (a setting; the same default ships with both).
#include <QString>
#include <QStringList>

// Scrambles Text with two different randomly chosen rows.
QString ObscureText(const QString& Text);
// The inverse: reads the rows from the framing characters and maps back.
// Returns a null QString when Text is not a scrambled text (too short, bad rows).
QString UnobscureText(const QString& Text);
// Scrambles with the given rows (0..19, different); a null QString for any other rows.
QString ObscureTextWithRows(const QString& Text, int a, int b);

// The table in force: 20 rows, each an arrangement of the 94 characters 32..126
// other than "^" (left out so scrambled codes can be joined with carets).
QStringList ObscureTable();
// Replaces the table; refuses (returns false, table unchanged) unless it has 20
// rows that are each an arrangement of the 94 characters.
bool SetObscureTable(const QStringList& rows);
// The table that ships with both programs.
QStringList DefaultObscureTable();
