// The formats of completing a visit as tables: wire numbers and dates under four
// workstation locales, the flowsheet entry line, the dosing check, the draw timing,
// the automatic comment and its counts, the completion filing, the visit type and
// encounter location, the lab order's date and the ordering-provider rule.
#include "mCompletion.h"
#include "uTestRegistry.h"

#include <QLocale>
#include <QtTest>

namespace {
// Feeds the functions of mCompletion.h with texts as a user would see them and compares the
// results with exact wire strings. The functions take and return plain values, so no store or
// server is involved. Tests that depend on number formats run once for each locale listed here,
// with a TLocaleRow making that locale the default for the length of the row. The later tests put
// the single parts together, first as the entry line, then as the numbered filing list.
const QStringList kLocales{"en_US", "en_GB", "de_DE", "C"};

// The locale's separators, and the locale made the default for the row so that
// nothing in the builders can lean on it unnoticed.
struct TLocaleRow {
    // The separators differ between the rows: English writes 2.5 and groups with a comma, German
    // writes 2,5 and groups with a point.
    explicit TLocaleRow(const QString& name) : Locale(name == "C" ? QLocale::c() : QLocale(name)) {
        QLocale::setDefault(Locale);
    }
    // Sets US English whatever the default was before. Being a destructor, it also runs when a
    // failed comparison returns early, so the next row does not inherit this one's locale.
    ~TLocaleRow() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    // The builders take a single QChar, so the first character of the locale's separator text is
    // used.
    QChar Decimal() const { return Locale.decimalPoint().at(0); }
    QChar Group() const { return Locale.groupSeparator().at(0); }
    // Formats a number as the workstation would show it, which makes it the input for the builders
    // and never the expected result.
    QString Shown(double v, int decimals) const { return Locale.toString(v, 'f', decimals); }
    QLocale Locale;
};

// An outside result with fixed lab details, drawn on 12 March 2024, which is 3240312 on the wire.
// Tests vary the INR, the hematocrit and whether the user accepted the result.
TOutsideLabValues Outside(const QString& inr, const QString& hct = QString(), bool accepted = true) {
    TOutsideLabValues o;
    o.Accepted = accepted;
    o.Inr = inr;
    o.Drawn = QDate(2024, 3, 12);
    o.Location = QStringLiteral("City Lab");
    o.Phone = QStringLiteral("(555)0100");
    o.Fax = QStringLiteral("555-0199x2");
    o.Hct = hct;
    return o;
}

// Each code and location has a text of its own, so a result taken from the wrong field cannot
// match by chance.
TClinicParameters Clinic() {
    TClinicParameters p;
    p.VisitCodePhoneSimple = QStringLiteral("PS");
    p.VisitCodePhoneComplex = QStringLiteral("PC");
    p.VisitCodeInitialOffice = QStringLiteral("IO");
    p.VisitCodeSubsequentOffice = QStringLiteral("SO");
    p.VisitCodeOrientationClass = QStringLiteral("OC");
    p.VisitCodeLetterSent = QStringLiteral("LS");
    p.EncounterLocations = {QStringLiteral("CLINIC"), QStringLiteral("PHONE"), QStringLiteral("NONCOUNT")};
    p.InrOrderItem = QStringLiteral("INR1");
    p.CbcOrderItem = QStringLiteral("CBC1");
    return p;
}
} // namespace

// The slots share no members; each builds its own values, and the _data slots supply the rows by
// name.
class TestCompletionFormats : public QObject {
    Q_OBJECT
private slots:
    // The year is written less 1700, followed by month and day in two digits each: 2024 gives 324
    // and so 3240314, 1999 gives 299 and so 2991231. An invalid date becomes empty text.
    void wireDate() {
        QCOMPARE(WireDate(QDate(2024, 3, 14)), QStringLiteral("3240314"));
        QCOMPARE(WireDate(QDate(1999, 12, 31)), QStringLiteral("2991231"));
        QCOMPARE(WireDate(QDate()), QString());
    }

    // What the user typed and what the record load showed both reach the server with ".".
    void wireNumber_data() {
        QTest::addColumn<QString>("locale");
        for (const QString& l : kLocales)
            QTest::newRow(qPrintable(l)) << l;
    }
    // Text in the locale's form and text already using "." must give the same number. The hard
    // case is German, where "." is the group separator: "2.75" has two digits after it, so it
    // cannot be a thousands group and has to stay 2.75.
    void wireNumber() {
        QFETCH(QString, locale);
        const TLocaleRow row(locale);
        bool ok = false;
        QCOMPARE(WireNumber(row.Shown(2.5, 1), row.Decimal(), row.Group(), &ok), QStringLiteral("2.5"));
        QVERIFY(ok);
        QCOMPARE(WireNumber(row.Shown(37.25, 2), row.Decimal(), row.Group(), &ok), QStringLiteral("37.25"));
        // Group separators must drop out: English shows 1,050.50, German 1.050,50, and both become
        // 1050.50. The trailing zero stays, so the digits are carried over as shown and not
        // reformatted.
        QCOMPARE(WireNumber(row.Locale.toString(1050.5, 'f', 2), row.Decimal(), row.Group(), &ok),
                 QStringLiteral("1050.50"));
        QVERIFY(ok);
        // The server's own form, as the record load puts it in the header.
        QCOMPARE(WireNumber(QStringLiteral("2.75"), row.Decimal(), row.Group(), &ok), QStringLiteral("2.75"));
        QVERIFY(ok);
        QCOMPARE(WireNumber(QStringLiteral("5"), row.Decimal(), row.Group(), &ok), QStringLiteral("5"));
        // A lab value has no thousands: three decimals stay decimals.
        QCOMPARE(WireNumber(QStringLiteral("2.976"), row.Decimal(), QChar(), &ok), QStringLiteral("2.976"));
        QVERIFY(ok);
        // An empty field is valid and stays empty. Callers that need a number have to check for
        // that themselves, as the dose check does.
        QCOMPARE(WireNumber(QString(), row.Decimal(), row.Group(), &ok), QString());
        QVERIFY(ok);
        // Two points, a point without digits and an exponent are all refused, although an ordinary
        // number parser would take "1e3".
        for (const char* bad : {"abc", "2..5", ".", "1e3"}) {
            WireNumber(QLatin1String(bad), row.Decimal(), row.Group(), &ok);
            QVERIFY2(!ok, bad);
        }
    }

    // The INR is the outside one only while the header shows the accepted outside INR.
    void labLocation_data() {
        // The header's value and date are set beside the outside result. Only the first row
        // matches in every respect; each of the others breaks one condition and must give the
        // local lab.
        QTest::addColumn<QString>("headerValue");
        QTest::addColumn<QDate>("headerDate");
        QTest::addColumn<QString>("outsideInr");
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("piece");
        const QDate drawn(2024, 3, 12), earlier(2024, 3, 5);
        const QString outside = QStringLiteral("City Lab|(555)0100|555-0199x2");
        QTest::newRow("accepted outside INR") << "2.4" << drawn << "2.4"
                                              << "City Lab" << true << outside;
        QTest::newRow("no outside lab") << "2.4" << drawn << ""
                                        << "" << false << "KXMC";
        QTest::newRow("cancelled") << "2.4" << drawn << "2.4"
                                   << "City Lab" << false << "KXMC";
        // The outside lab was accepted, but for a hematocrit alone. The INR in the header is then
        // still the local one.
        QTest::newRow("HCT only") << "2.1" << earlier << ""
                                  << "City Lab" << true << "KXMC";
        QTest::newRow("older, header kept") << "2.1" << drawn.addDays(3) << "2.4"
                                            << "City Lab" << true << "KXMC";
        // Value, date and acceptance all match, yet without a location there is nothing to name,
        // so the local lab is filed.
        QTest::newRow("location cleared") << "2.4" << drawn << "2.4"
                                          << "" << true << "KXMC";
    }
    void labLocation() {
        QFETCH(QString, headerValue);
        QFETCH(QDate, headerDate);
        QFETCH(QString, outsideInr);
        QFETCH(QString, location);
        QFETCH(bool, accepted);
        QFETCH(QString, piece);
        // The helper always fills in a location, so the row's own one is put in afterwards.
        TOutsideLabValues o = Outside(outsideInr, QString(), accepted);
        o.Location = location;
        const TEntryInr header{headerValue, headerDate};
        // The choice is made in two steps, as a caller has to: first whether the INR is the
        // outside one, then the piece for it. The outside piece is location, phone and fax parted
        // by bars.
        QCOMPARE(InrIsOutsideResult(header, o) ? LabLocationPiece(o) : LocalLabLocation(), piece);
    }

    void hematocritItem_data() {
        QTest::addColumn<QString>("locale");
        for (const QString& l : kLocales)
            QTest::newRow(qPrintable(l)) << l;
    }
    void hematocritItem() {
        QFETCH(QString, locale);
        const TLocaleRow row(locale);
        // German shows 35,5 here, so the point in the expected item proves that the value was
        // converted.
        const QString hct = row.Shown(35.5, 1);
        QCOMPARE(HematocritItem(Outside(QString(), hct), row.Decimal()),
                 QStringLiteral("35.5|3240312|City Lab"));
        // An accepted outside result without a hematocrit gives an empty item, not one with only a
        // date and place.
        QCOMPARE(HematocritItem(Outside("2.4"), row.Decimal()), QString());
        // A result the user cancelled (or never accepted) files no hematocrit.
        QCOMPARE(HematocritItem(Outside(QString(), hct, false), row.Decimal()), QString());
    }

    // Days and total as each locale shows them; the filing reads the same everywhere.
    void doseSchedule_data() {
        // total and totalDecimals describe what the screen shows, not what is right. An empty
        // filedTotal doubles as the sign that the row must be refused.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QVector<double>>("days");
        QTest::addColumn<double>("total");
        QTest::addColumn<int>("totalDecimals");
        QTest::addColumn<bool>("recordTotal");
        QTest::addColumn<QString>("filedTotal"); // empty: refused
        QTest::addColumn<QString>("filedDays");
        const QVector<double> plain{5, 5, 5, 5, 5, 5, 5};
        // Four days of 5 and three of 7.5 make 20 + 22.5 = 42.5.
        const QVector<double> halves{5, 7.5, 5, 7.5, 5, 7.5, 5};
        // Six times 1.25 plus 2.55 is 10.05, which a screen with one decimal shows as 10.1.
        const QVector<double> odd{1.25, 1.25, 1.25, 1.25, 1.25, 1.25, 2.55};
        for (const QString& l : kLocales) {
            QTest::newRow(qPrintable(l + " agrees")) << l << halves << 42.5 << 1 << true << "42.5"
                                                     << "5|7.50|5|7.50|5|7.50|5";
            // The shown 10.1 is accepted as a rounding of 10.05, and the exact sum is filed in its
            // place.
            QTest::newRow(qPrintable(l + " shown rounded")) << l << odd << 10.1 << 1 << true << "10.05"
                                                            << "1.25|1.25|1.25|1.25|1.25|1.25|2.55";
            // Seven times 5 is 35, too far from the shown 40 to be rounding, so the schedule is
            // refused.
            QTest::newRow(qPrintable(l + " disagrees")) << l << plain << 40.0 << 2 << true << ""
                                                        << "";
            // With the total switched off, the shown zero is not compared with the sum of 35, and
            // "---" is filed for it.
            QTest::newRow(qPrintable(l + " no total")) << l << plain << 0.0 << 2 << false << "---"
                                                       << "5|5|5|5|5|5|5";
        }
    }
    void doseSchedule() {
        QFETCH(QString, locale);
        QFETCH(QVector<double>, days);
        QFETCH(double, total);
        QFETCH(int, totalDecimals);
        QFETCH(bool, recordTotal);
        QFETCH(QString, filedTotal);
        QFETCH(QString, filedDays);
        const TLocaleRow row(locale);
        TDoseTexts d;
        for (int i = 0; i < 7; ++i) {
            const double v = days[i];
            // Whole doses are shown without decimals and others with two, so 7.5 arrives as 7.50
            // or 7,50 and is filed as 7.50.
            d.DailyMg[size_t(i)] = row.Shown(v, v == int(v) ? 0 : 2);
        }
        d.TotalMg = row.Shown(total, totalDecimals);
        d.RecordTotal = recordTotal;
        const TDoseCheck c = CheckDoseSchedule(d, row.Decimal(), row.Group());
        QCOMPARE(c.Ok, !filedTotal.isEmpty());
        // A refused schedule has only its message to check; the totals and days are compared for
        // accepted rows alone.
        if (filedTotal.isEmpty()) {
            QVERIFY(c.Problem.contains(QLatin1String("does not agree")));
            return;
        }
        QCOMPARE(c.WeeklyTotal, filedTotal);
        QCOMPARE(c.DailyMg.join('|'), filedDays);
    }

    // One bad day refuses the whole schedule. The total of 35 fits seven fives, so the changed day
    // is the only thing at fault.
    void doseDayNotANumber() {
        TDoseTexts d;
        for (auto& day : d.DailyMg)
            day = QStringLiteral("5");
        d.DailyMg[3] = QStringLiteral(".");
        d.TotalMg = QStringLiteral("35");
        TDoseCheck c = CheckDoseSchedule(d, QLatin1Char('.'), QLatin1Char(','));
        QVERIFY(!c.Ok);
        // Index 3 is reported as Wednesday, so the days count from Sunday at index 0.
        QVERIFY(c.Problem.contains(QLatin1String("Wednesday")));
        d.DailyMg[3] = QStringLiteral("-5");
        QVERIFY(!CheckDoseSchedule(d, QLatin1Char('.'), QLatin1Char(',')).Ok);
        // An empty day is refused here, although WireNumber accepts empty text: a schedule needs a
        // dose for each of the seven days.
        d.DailyMg[3] = QString();
        QVERIFY(!CheckDoseSchedule(d, QLatin1Char('.'), QLatin1Char(',')).Ok);
    }

    // The code grows with the distance from the scheduled day: 0 on the day, 1 for one day either
    // way, 2 beyond that. Early and late are treated alike.
    void drawTiming_data() {
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("code");
        QTest::newRow("on the day") << 0 << 0;
        QTest::newRow("one day later") << 1 << 1;
        QTest::newRow("one day early") << -1 << 1;
        QTest::newRow("three days later") << 3 << 2;
        QTest::newRow("two weeks early") << -14 << 2;
    }
    void drawTiming() {
        QFETCH(int, offset);
        QFETCH(int, code);
        const QDate scheduled(2024, 3, 14);
        QCOMPARE(DrawTimingFromDays(scheduled, scheduled.addDays(offset)), code);
        // Without a scheduled date there is no distance to measure, and the answer is the same
        // code as for a draw far off.
        QCOMPARE(DrawTimingFromDays(QDate(), scheduled), 2);
    }

    void entryLine_data() {
        QTest::addColumn<QString>("locale");
        for (const QString& l : kLocales)
            QTest::newRow(qPrintable(l)) << l;
    }
    // The 13 pieces, with an outside lab and a "---" total, then a missed appointment:
    // the same text under every locale.
    void entryLine() {
        QFETCH(QString, locale);
        const TLocaleRow row(locale);
        TEntryLineValues v;
        v.EntryDate = QDate(2024, 3, 12);
        v.Inr = QStringLiteral("2.4");
        v.LabLocation = LabLocationPiece(Outside("2.4"));
        // Written in its shortest form: 2.5 stays 2.5, and the 5 further down is filed without
        // decimals.
        v.PillStrength = 2.5f;
        v.WeeklyTotal = QStringLiteral("---");
        v.DailyMg = QStringList{"5", "7.5", "5", "7.5", "5", "7.5", "5"};
        // A tab in typed text is turned into spaces, five of them here, so no control character
        // reaches the line.
        v.PatientNotice = QStringLiteral("Eat\tgreens");
        v.EncounterDateTime = QStringLiteral("3240314.1000");
        v.UserId = QStringLiteral("12345");
        v.Indication = QStringLiteral("Atrial fibrillation");
        v.Goal = QStringLiteral("2-3");
        v.DrawTimingCode = 2;
        QCOMPARE(
            BuildEntryLine(v),
            QStringLiteral("3240312^^2.4^City Lab|(555)0100|555-0199x2^2.5^---^5|7.5|5|7.5|5|7.5|5^Eat     "
                           "greens^3240314.1000^12345^Atrial fibrillation^2-3^2"));
        // Twelve carets part thirteen pieces. A caret more or less would shift everything after
        // it, since the pieces are known only by position.
        QCOMPARE(BuildEntryLine(v).count('^'), 12);

        // Missed appointment: no INR, the cleared INR's date, code 3, the clinic's lab.
        v.EntryDate = QDate(2024, 2, 28);
        // The fields not set again, such as the user, the indication and the goal, carry over from
        // the first line.
        v.Inr.clear();
        v.LabLocation = LocalLabLocation();
        v.PillStrength = 5;
        v.WeeklyTotal = QStringLiteral("35");
        v.DailyMg = QStringList{"5", "5", "5", "5", "5", "5", "5"};
        v.PatientNotice.clear();
        v.DrawTimingCode = 3;
        QCOMPARE(BuildEntryLine(v),
                 QStringLiteral("3240228^^^KXMC^5^35^5|5|5|5|5|5|5^^3240314.1000^12345^Atrial "
                                "fibrillation^2-3^3"));
    }

    // The rows show an order of precedence. Discharge and temporary save each replace the whole
    // comment with one line; otherwise the lines for a complex patient, the next draw and the
    // callback are added as they apply.
    void automaticComment_data() {
        QTest::addColumn<bool>("discharged");
        QTest::addColumn<bool>("temp");
        QTest::addColumn<bool>("complex");
        QTest::addColumn<int>("timing");
        QTest::addColumn<bool>("callback");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("next draw") << false << false << false << 0 << false
                                   << QStringList{"Next draw: 03/28/24 -AB"};
        // Timing code 3 is the missed appointment and changes the wording. Code 1 in the next row
        // leaves it as usual.
        QTest::newRow("missed") << false << false << false << 3 << false
                                << QStringList{"Missed Appt; return: 03/28/24 -AB"};
        // The initials close the last line only, so the callback takes them over from the
        // next-draw line.
        QTest::newRow("complex with callback")
            << false << false << true << 1 << true
            << QStringList{"COMPLEX PATIENT", "Next draw: 03/28/24", "Callback: 03/29/2024 -AB"};
        // Complex and callback are both set but give no lines while the entry is unfinished. The
        // initials appear in lower case here, unlike in the other comments.
        QTest::newRow("temporary save")
            << false << true << true << 0 << true << QStringList{"ENTRY IN PROGRESS - ab"};
        QTest::newRow("discharged") << true << false << true << 0 << true
                                    << QStringList{"Patient d/c'd from clinic - AB"};
    }
    void automaticComment() {
        QFETCH(bool, discharged);
        QFETCH(bool, temp);
        QFETCH(bool, complex);
        QFETCH(int, timing);
        QFETCH(bool, callback);
        QFETCH(QStringList, lines);
        TAutoCommentValues v;
        v.Discharged = discharged;
        v.TempSave = temp;
        v.Complex = complex;
        v.DrawTimingCode = timing;
        // This text goes into the comment just as it is. The callback date is worked out from
        // DrawDate, one day on: 28 March gives 03/29/2024.
        v.NextDrawText = QStringLiteral("03/28/24");
        v.Callback = callback;
        v.DrawDate = QDate(2024, 3, 28);
        v.UserInitials = QStringLiteral("AB");
        QCOMPARE(AutomaticCommentLines(v), lines);
    }

    // Two typed lines, a complex patient with a callback: N = 5; the letter lines follow.
    void completionList() {
        TAutoCommentValues a;
        a.Complex = true;
        a.Callback = true;
        a.NextDrawText = QStringLiteral("03/28/24");
        a.DrawDate = QDate(2024, 3, 28);
        a.UserInitials = QStringLiteral("AB");
        TCompletionValues v;
        v.PatientId = QStringLiteral("100");
        v.EntryLine = QStringLiteral("LINE");
        v.SaveMode = QStringLiteral("SAVE");
        v.NoDrawDays = QStringLiteral("35");
        // Only the part before the semicolon is filed, so item 3 contains EAST.
        v.ClinicKey = QStringLiteral("EAST;9");
        v.HematocritItem = QStringLiteral("35.5|3240312|City Lab");
        v.ComplicationScore = 11;
        v.ComplicationDate = QDate(2024, 3, 10);
        v.ComplicationText = QStringLiteral("MB:Death^Minor Bleed^");
        // The typed lines come first and the automatic ones after them: 2 + 3 = 5, the count that
        // item 5 must hold.
        v.Comments = QStringList{"first", "sec\tond"} + AutomaticCommentLines(a);
        v.LetterLines = QStringList{"Dear Ms. One,", "Take 5 mg."};
        const TFilingList list = CompletionList(v);
        QStringList subs, values;
        for (const auto& [s, value] : list) {
            subs << s;
            values << value;
        }
        // Subscripts run on without a gap. After the count in item 5 come comments 6 to 10, the
        // letter count in 11 and the letter in 12 and 13, so a reader needs the first count to
        // find the second.
        QCOMPARE(subs,
                 (QStringList{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13"}));
        QCOMPARE(values, (QStringList{"100", "LINE", "SAVE", "35^EAST^^35.5|3240312|City Lab",
                                      "11|3240310^MB:Death^Minor Bleed^", "5", "first", "sec     ond",
                                      "COMPLEX PATIENT", "Next draw: 03/28/24", "Callback: 03/29/2024 -AB",
                                      "2", "Dear Ms. One,", "Take 5 mg."}));

        // Zero no-draw days are filed as an empty piece, not as "0".
        v.NoDrawDays = QStringLiteral("0");
        v.HematocritItem.clear();
        // A score of zero empties item 4 altogether, though the complication date and text are
        // still set from above.
        v.ComplicationScore = 0;
        v.Comments.clear();
        v.LetterLines.clear();
        const TFilingList bare = CompletionList(v);
        // Items 0 to 4 and the two counts are always sent. With no comments the letter count moves
        // up from item 11 to item 6.
        QCOMPARE(bare.size(), 7);
        QCOMPARE(bare.at(3).second, QStringLiteral("^EAST^^"));
        QCOMPARE(bare.at(4).second, QString());
        QCOMPARE(bare.at(5).second, QStringLiteral("0"));
        QCOMPARE(bare.at(6), (QPair<QString, QString>{"6", "0"}));
    }

    // Each letter in buttons stands for one pressed choice. code is what DeriveVisitType must
    // give; cls and location are what SetEClinic must give.
    void visitType_data() {
        QTest::addColumn<QString>("buttons");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("cls");
        QTest::addColumn<QString>("location");
        QTest::newRow("phone simple") << "S"
                                      << "PS"
                                      << "T"
                                      << "PHONE";
        QTest::newRow("phone complex") << "C"
                                       << "PC"
                                       << "T"
                                       << "PHONE";
        QTest::newRow("initial office") << "I"
                                        << "IO"
                                        << "A"
                                        << "CLINIC";
        QTest::newRow("subsequent office") << "Q"
                                           << "SO"
                                           << "A"
                                           << "CLINIC";
        QTest::newRow("orientation class") << "O"
                                           << "OC"
                                           << "A"
                                           << "CLINIC";
        QTest::newRow("letter") << "L"
                                << "LS"
                                << "T"
                                << "PHONE";
        QTest::newRow("nothing") << ""
                                 << ""
                                 << "A"
                                 << "CLINIC";
        // Two choices at once: the code follows the letter, while the telephone class and place
        // hold for either of them.
        QTest::newRow("later wins") << "SL"
                                    << "LS"
                                    << "T"
                                    << "PHONE";
        // "Not filed" overrides the office visit chosen with it: the code becomes "0" and the
        // place the non-count one, while the class stays that of an office visit.
        QTest::newRow("not filed") << "QN"
                                   << "0"
                                   << "A"
                                   << "NONCOUNT";
    }
    void visitType() {
        QFETCH(QString, buttons);
        QFETCH(QString, code);
        QFETCH(QString, cls);
        QFETCH(QString, location);
        TVisitTypeChoice c;
        c.PhoneS = buttons.contains('S');
        c.PhoneC = buttons.contains('C');
        c.OVisit = buttons.contains('I');
        c.Soffice = buttons.contains('Q');
        c.Oclass = buttons.contains('O');
        c.Letter = buttons.contains('L');
        c.None = buttons.contains('N');
        // The old values work as markers: a field that a function should leave alone must still
        // show them afterwards.
        const TVisitCoding start{QStringLiteral("old"), QStringLiteral("A"), QStringLiteral("old place")};
        const TVisitCoding derived = DeriveVisitType(c, Clinic(), start);
        QCOMPARE(derived.VisitTypeCode, code);
        // Only a telephone visit sets the class here; the location is SetEClinic's.
        QCOMPARE(derived.EncounterClass, (c.PhoneS || c.PhoneC) ? QStringLiteral("T") : QStringLiteral("A"));
        QCOMPARE(derived.EncounterLocation, QStringLiteral("old place"));
        // Starts from start again and not from derived, so the second function is tested without
        // help from the first. It sets class and location and leaves the code alone, which is why
        // a letter gets class T only here.
        const TVisitCoding placed = SetEClinic(c, Clinic(), start);
        QCOMPARE(placed.EncounterLocation, location);
        QCOMPARE(placed.EncounterClass, cls);
        QCOMPARE(placed.VisitTypeCode, QStringLiteral("old"));
    }

    // The flag decides whether the time is added after "@"; without it the time argument is
    // ignored.
    void labOrderDateTime() {
        const QDate d(2024, 3, 28);
        QCOMPARE(LabOrderDateTime(d, false, QTime(8, 30)), QStringLiteral("3240328"));
        QCOMPARE(LabOrderDateTime(d, true, QTime(8, 30)), QStringLiteral("3240328@08:30"));
        // An afternoon time keeps its hour: 17:30 is not 5:30 in the morning.
        QCOMPARE(LabOrderDateTime(d, true, QTime(17, 30)), QStringLiteral("3240328@17:30"));
        QCOMPARE(OrderItemFor("INR", Clinic()), QStringLiteral("INR1"));
        QCOMPARE(OrderItemFor("CBC", Clinic()), QStringLiteral("CBC1"));
        // A test the clinic has no order item for gives empty text, not some default item.
        QCOMPARE(OrderItemFor("HCT", Clinic()), QString());
    }

    // The answer is "0" for a holder of QWES, or of QWELSE and PROVIDER together, and "1" for
    // everyone else. The rows with only one key of the pair show that neither is enough alone.
    void orderProvider_data() {
        QTest::addColumn<bool>("qwes");
        QTest::addColumn<bool>("qwelse");
        QTest::addColumn<bool>("provider");
        QTest::addColumn<QString>("answer");
        QTest::newRow("QWES alone") << true << false << false << "0";
        QTest::newRow("QWES and the rest") << true << true << true << "0";
        QTest::newRow("QWELSE and PROVIDER") << false << true << true << "0";
        QTest::newRow("no QWELSE") << false << false << true << "1";
        QTest::newRow("QWELSE without PROVIDER") << false << true << false << "1";
        QTest::newRow("no keys") << false << false << false << "1";
    }
    void orderProvider() {
        QFETCH(bool, qwes);
        QFETCH(bool, qwelse);
        QFETCH(bool, provider);
        QFETCH(QString, answer);
        QCOMPARE(OrderProviderAnswer(qwes, qwelse, provider), answer);
    }
};

TESSALINE_TEST(TestCompletionFormats)
#include "tst_completion_formats.moc"
