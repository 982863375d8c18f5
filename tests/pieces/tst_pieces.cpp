/*
 * Checks the text helpers that cut, build and read caret-delimited text, server dates, numbers and
 * line lists. Qt Test runs a slot once for each row of its "_data" partner; QFETCH then reads the
 * columns by name, so a column and its variable must be spelled alike. The slots pass no results
 * to one another, but serverDateOnCommaLocale changes the locale held by
 * TWorkstationFormats::Instance() and sets it to US English before it compares. The .moc include
 * at the end supplies the meta-object code for the class declared here.
 */
#include "uHelpers.h"
#include "uTestRegistry.h"

#include "uFormats.h"

#include <QtTest>

class TestPieces : public QObject {
    Q_OBJECT
private slots:
    // Pieces count from 1, and a number below 1 is read as 1, so 0 and -3 both give "A" from
    // "A^B^C". A number past the last piece gives an empty text rather than an error.
    void piece_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QChar>("delim");
        QTest::addColumn<int>("num");
        QTest::addColumn<QString>("expected");
        // The column type is QChar, and a row value must have exactly the type of its column; a
        // bare '^' would be a char and stop the run at an assertion.
        const QChar c('^');
        QTest::newRow("first") << "A^B^C" << c << 1 << "A";
        QTest::newRow("second") << "A^B^C" << c << 2 << "B";
        QTest::newRow("third") << "A^B^C" << c << 3 << "C";
        QTest::newRow("past end") << "A^B^C" << c << 4 << "";
        QTest::newRow("zero is first") << "A^B^C" << c << 0 << "A";
        QTest::newRow("negative is first") << "A^B^C" << c << -3 << "A";
        QTest::newRow("empty middle") << "A^^C" << c << 2 << "";
        QTest::newRow("empty text") << "" << c << 1 << "";
        QTest::newRow("empty text, later piece") << "" << c << 3 << "";
        QTest::newRow("trailing delimiter") << "A^" << c << 2 << "";
        QTest::newRow("leading delimiter") << "^B" << c << 1 << "";
        QTest::newRow("semicolon") << "host;9200;x" << QChar(';') << 2 << "9200";
        QTest::newRow("other delimiter ignored") << "a;b^c" << c << 1 << "a;b";
        // The NUL is joined on as a QChar because a C string literal would end there. Piece takes
        // the text as finished at that point: "A^B" has two pieces, so the third is empty although
        // "^C" follows.
        QTest::newRow("stops at nul") << QString("A^B") + QChar(0) + "^C" << c << 3 << "";
        QTest::newRow("nul ends the piece") << QString("A^B") + QChar(0) + "x^C" << c << 2 << "B";
    }
    void piece() {
        QFETCH(QString, text);
        QFETCH(QChar, delim);
        QFETCH(int, num);
        QFETCH(QString, expected);
        QCOMPARE(Piece(text, delim, num), expected);
    }

    // A range keeps the delimiters between its fields even where the fields are missing: 2 to 3 of
    // "a" gives "^", and 1 to 3 of an empty text gives "^^". A first beyond last gives nothing at
    // all.
    void pieces_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<QString>("expected");
        QTest::newRow("middle two") << "1^2^3^4" << 2 << 3 << "2^3";
        QTest::newRow("all") << "1^2^3^4" << 1 << 4 << "1^2^3^4";
        QTest::newRow("one") << "1^2^3^4" << 4 << 4 << "4";
        QTest::newRow("past end of single field") << "a" << 2 << 3 << "^";
        QTest::newRow("running past the end") << "a^b" << 2 << 3 << "b^";
        QTest::newRow("first after last") << "1^2^3" << 3 << 2 << "";
        QTest::newRow("empty text") << "" << 1 << 3 << "^^";
    }
    void pieces() {
        QFETCH(QString, text);
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(QString, expected);
        QCOMPARE(Pieces(text, '^', first, last), expected);
    }

    void setPiece_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("num");
        QTest::addColumn<QString>("expected");
        QTest::newRow("replace") << "a^b^c" << 2 << "a^X^c";
        // Piece 3 of a one-piece text needs two delimiters before it, so "a" grows to "a^^X"; the
        // empty piece 2 holds the place.
        QTest::newRow("lengthen") << "a" << 3 << "a^^X";
        QTest::newRow("empty text") << "" << 1 << "X";
    }
    void setPiece() {
        QFETCH(QString, text);
        QFETCH(int, num);
        QFETCH(QString, expected);
        QCOMPARE(SetPiece(text, '^', num, "X"), expected);
        // Reads the written piece back by the same number, so SetPiece and Piece must count alike,
        // also after padding.
        QCOMPARE(Piece(SetPiece(text, '^', num, "X"), '^', num), QString("X"));
    }

    void isServerDateText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");
        QTest::addColumn<double>("value");
        QTest::newRow("seven digits") << "3240101" << true << 3240101.0;
        QTest::newRow("date and time") << "3240101.1230" << true << 3240101.123;
        QTest::newRow("date and point") << "3240101." << true << 3240101.0;
        QTest::newRow("six digits") << "324010" << false << -1.0;
        QTest::newRow("digit then letter") << "3240101a" << false << -1.0;
        QTest::newRow("point then letter") << "3240101.a" << false << -1.0;
        QTest::newRow("letter inside date") << "32401x1" << false << -1.0;
        QTest::newRow("empty") << "" << false << -1.0;
        QTest::newRow("month/day/year") << "01/01/2024" << false << -1.0;
        // Passes the form test but is no number: not a date value.
        QTest::newRow("junk after time digit") << "3240101.1x" << true << -1.0;
    }
    void isServerDateText() {
        QFETCH(QString, text);
        QFETCH(bool, expected);
        QFETCH(double, value);
        QCOMPARE(IsServerDateText(text), expected);
        // QCOMPARE on doubles allows a tiny relative difference, so the value need not match
        // 3240101.123 bit for bit. Both results are checked because a text may pass the form test
        // and still give -1.0.
        QCOMPARE(ServerDateFromText(text), value);
    }

    // The server's point is a decimal point on every workstation, also where the
    // locale uses it to group thousands; the workstation's own forms are not the server's.
    void serverDateOnCommaLocale() {
        // This locale is shared state. The four results go into locals and the locale is set back
        // before the first QCOMPARE, because a failing QCOMPARE leaves the slot at once and would
        // let the German setting reach the slots that run later.
        TWorkstationFormats::Instance().SetLocale(QLocale(QLocale::German, QLocale::Germany));
        const double v = ServerDateFromText("3240101.1230");
        const double n = StrToFloatDefault("2.5", 999);
        // German reads "2,5" as 2.5 and, below, "1.234,5" as 1234.5; both must give the default
        // 999 instead.
        const double comma = StrToFloatDefault("2,5", 999);
        const double g = StrToFloatDefault("1.234,5", 999);
        TWorkstationFormats::Instance().SetLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(v, 3240101.123);
        QCOMPARE(n, 2.5);
        QCOMPARE(comma, 999.0);
        QCOMPARE(g, 999.0);
    }

    void strToFloatDefault_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("def");
        QTest::addColumn<double>("expected");
        QTest::newRow("decimal") << "2.5" << 999.0 << 2.5;
        QTest::newRow("integer") << "3" << 999.0 << 3.0;
        QTest::newRow("negative") << "-1.25" << 5.0 << -1.25;
        QTest::newRow("leading point") << ".5" << 5.0 << 0.5;
        QTest::newRow("spaces around") << " 4.0 " << 999.0 << 4.0;
        // The server never groups thousands: a grouped text is not one of its numbers.
        QTest::newRow("grouped thousands") << "1,234.5" << 999.0 << 999.0;
        QTest::newRow("two groups") << "1,234,567" << 999.0 << 999.0;
        QTest::newRow("exponent") << "1e2" << 999.0 << 100.0;
        QTest::newRow("empty") << "" << 999.0 << 999.0;
        QTest::newRow("letters") << "abc" << 999.0 << 999.0;
        QTest::newRow("trailing letters") << "2.5x" << -1.0 << -1.0;
        QTest::newRow("two points") << "1.2.3" << 999.0 << 999.0;
        // A comma that groups nothing is no number here: never read as 25.
        QTest::newRow("comma as decimal") << "2,5" << 999.0 << 999.0;
        QTest::newRow("group of four") << "1,2345" << 999.0 << 999.0;
        QTest::newRow("comma after point") << "1.234,5" << 999.0 << 999.0;
        QTest::newRow("sign only") << "-" << 5.0 << 5.0;
        QTest::newRow("point only") << "." << 5.0 << 5.0;
        QTest::newRow("exponent without digits") << "1e" << 5.0 << 5.0;
        QTest::newRow("infinity word") << "inf" << 5.0 << 5.0;
    }
    void strToFloatDefault() {
        QFETCH(QString, text);
        QFETCH(double, def);
        QFETCH(double, expected);
        QCOMPARE(StrToFloatDefault(text, def), expected);
    }

    void textForServer_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("expected");
        // Stops are counted from the start of the text: "a" fills column 0, so the tab becomes 7
        // spaces up to column 8. A tab already on a stop, as after eight letters, becomes a full
        // 8.
        QTest::newRow("tab to next stop") << "a\tb" << 8 << "a       b";
        QTest::newRow("tab on a stop adds a full stop") << "abcdefgh\tx" << 8 << "abcdefgh        x";
        QTest::newRow("tab width one") << "a\tb" << 1 << "a b";
        QTest::newRow("tab width four") << "ab\tc" << 4 << "ab  c";
        // CR and LF each become a space, then a run of spaces at the end shrinks to one. Inside
        // the text, as in the next row, both spaces stay.
        QTest::newRow("cr lf collapse at end") << "x\r\n" << 8 << "x ";
        QTest::newRow("cr lf inside") << "x\r\ny" << 8 << "x  y";
        QTest::newRow("three trailing spaces") << "abc   " << 8 << "abc ";
        QTest::newRow("no-break space") << QString("a") + QChar(160) + "b" << 8 << "a b";
        QTest::newRow("controls dropped")
            << QString("a") + QChar(1) + QChar(11) + QChar(12) + QChar(27) + "b" << 8 << "ab";
        QTest::newRow("nul dropped") << QString("a") + QChar(0) + "b" << 8 << "ab";
        QTest::newRow("128..159 questioned") << QString("a") + QChar(0x80) + QChar(0x9F) << 8 << "a??";
        QTest::newRow("latin-1 kept")
            << QString::fromUtf8("caf\xC3\xA9 \xC3\xBF") << 8 << QString::fromUtf8("caf\xC3\xA9 \xC3\xBF");
        QTest::newRow("caret kept") << "a^b" << 8 << "a^b";
        // Classified by the low eight bits of the code.
        QTest::newRow("wide char as line feed") << QString("a") + QChar(0x010A) + "b" << 8 << "a b";
        // The low byte 0x41 is a printable letter, so the character stays, and stays whole: 0x0141
        // is not narrowed to 0x41.
        QTest::newRow("wide char kept") << QString("a") + QChar(0x0141) << 8 << QString("a") + QChar(0x0141);
        QTest::newRow("wide char dropped") << QString("a") + QChar(0x0101) + "b" << 8 << "ab";
        QTest::newRow("empty") << "" << 8 << "";
        QTest::newRow("only spaces") << "   " << 8 << " ";
    }
    void textForServer() {
        QFETCH(QString, text);
        QFETCH(int, tab);
        QFETCH(QString, expected);
        QCOMPARE(TextForServer(text, tab), expected);
    }

    void countOccurrences_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sub");
        QTest::addColumn<int>("expected");
        // After a match the search goes on behind it: in "^^^" the first two carets are used up
        // and one is left, so the count is 1, not 2.
        QTest::newRow("non-overlapping") << "^^^"
                                         << "^^" << 1;
        QTest::newRow("two pairs") << "^^^^"
                                   << "^^" << 2;
        QTest::newRow("single char") << "a^b^c"
                                     << "^" << 2;
        QTest::newRow("none") << "abc"
                              << "x" << 0;
        // An empty sub could match at every position; by rule it counts 0.
        QTest::newRow("empty sub") << "abc"
                                   << "" << 0;
        QTest::newRow("empty text") << ""
                                    << "a" << 0;
        QTest::newRow("sub longer than text") << "ab"
                                              << "abc" << 0;
        QTest::newRow("words") << "abcabcab"
                               << "abc" << 2;
    }
    void countOccurrences() {
        QFETCH(QString, text);
        QFETCH(QString, sub);
        QFETCH(int, expected);
        QCOMPARE(CountOccurrences(text, sub), expected);
    }

    void stripNulls() {
        QCOMPARE(StripNulls(QString("a") + QChar(0) + "b" + QChar(0)), QString("ab"));
        QCOMPARE(StripNulls(""), QString(""));
    }

    void assignAndAddLines() {
        QStringList src{"one", "two"};
        QStringList dst{"old"};
        AssignLines(&src, nullptr); // no destination: nothing happens, no crash
        AssignLines(&src, &dst);
        QCOMPARE(dst, src);
        // A null source counts as an empty list and clears the destination, unlike a null
        // destination, which is skipped.
        AssignLines(nullptr, &dst);
        QVERIFY(dst.isEmpty());

        QStringList d2{"a"};
        AddLines(QStringList{}, d2);
        QCOMPARE(d2, QStringList{"a"});
        AddLines(src, d2);
        // The extra parentheses keep the macro from splitting its arguments at the commas in the
        // braces.
        QCOMPARE(d2, (QStringList{"a", "one", "two"}));
        // With one list as source and target, a loop over the live list would meet its own new
        // lines; 3 lines must become exactly 6.
        AddLines(d2, d2); // adding a list to itself doubles it once
        QCOMPARE(d2.size(), 6);
    }
};
TESSALINE_TEST(TestPieces)
#include "tst_pieces.moc"
