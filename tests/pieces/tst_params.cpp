/*
 * Checks the parameter containers of an RPC broker: TMult, a list of subscript and value pairs,
 * and TParams, a list of records that each carry a type, a value and a TMult. The TMult tests
 * write pairs and read them back by subscript, by position and by stepping with Order, sorted and
 * unsorted. The TParams tests cover growth on access, index limits and copying. Reading an
 * undefined subscript throws an error whose message contains the list's name and, where there is
 * one, its owner and position, so several tests use that message to see whom a list belongs to.
 */
#include "uExceptions.h"
#include "uParams.h"
#include "uTestRegistry.h"

#include <QtTest>

namespace {
// Steps from First with Order until it returns an empty string, which marks the end. An entry with
// an empty subscript would therefore stop the walk early.
QStringList Subscripts(const TMult& m) {
    QStringList out;
    for (QString s = m.First(); !s.isEmpty(); s = m.Order(s, 1))
        out << s;
    return out;
}

// Turns the error into text that can be compared. If Get does not throw, the placeholder is
// returned, so the comparison fails and shows why.
QString UndefinedMessage(const TMult& m, const QString& sub) {
    try {
        m.Get(sub);
    } catch (const ETessalineError& e) {
        return e.Message();
    }
    return QStringLiteral("<no exception>");
}
} // namespace

class TestParams : public QObject {
    Q_OBJECT
private slots:
    void multWrites_data() {
        QTest::addColumn<bool>("sorted");
        QTest::addColumn<QStringList>("writes"); // "sub=value"
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QStringList>("values");
        QTest::newRow("insertion order") << false << QStringList{"b=1", "a=2", "c=3"}
                                         << QStringList{"b", "a", "c"} << QStringList{"1", "2", "3"};
        // The third write finds x already at position 0 and changes only its value, so two entries
        // remain.
        QTest::newRow("replace keeps first place")
            << false << QStringList{"x=1", "y=2", "x=9"} << QStringList{"x", "y"} << QStringList{"9", "2"};
        QTest::newRow("sorted insert") << true << QStringList{"b=1", "a=2", "c=3"}
                                       << QStringList{"a", "b", "c"} << QStringList{"2", "1", "3"};
        QTest::newRow("sorted replace")
            << true << QStringList{"b=1", "a=2", "b=7"} << QStringList{"a", "b"} << QStringList{"2", "7"};
        // "k=" splits into subscript k and an empty value. The entry still counts, and Get returns
        // the empty text instead of throwing.
        QTest::newRow("empty value stored")
            << false << QStringList{"k="} << QStringList{"k"} << QStringList{""};
    }
    void multWrites() {
        QFETCH(bool, sorted);
        QFETCH(QStringList, writes);
        QFETCH(QStringList, order);
        QFETCH(QStringList, values);
        TMult m;
        m.SetSorted(sorted);
        // The split is at the first '=', so a value may itself contain one.
        for (const QString& w : writes)
            m.Set(w.section('=', 0, 0), w.section('=', 1));
        QCOMPARE(Subscripts(m), order);
        QCOMPARE(int(m.Count()), order.size());
        // Lookup by subscript and lookup by position must agree for each entry, whether the list
        // is sorted or not.
        for (int i = 0; i < order.size(); ++i) {
            QCOMPARE(m.Get(order[i]), values[i]);
            QCOMPARE(m.Position(order[i]), i);
            QCOMPARE(m.Subscript(i), order[i]);
            QCOMPARE(m.ValueAt(i), values[i]);
        }
    }

    void sortingLater() {
        TMult m;
        m.Set("c", "1");
        m.Set("a", "2");
        // Turning sorting on reorders the entries already present, and a later Set inserts in
        // place: b lands at position 1, between a and c.
        m.SetSorted(true);
        QCOMPARE(Subscripts(m), (QStringList{"a", "c"}));
        m.Set("b", "3");
        QCOMPARE(Subscripts(m), (QStringList{"a", "b", "c"}));
        QCOMPARE(m.Get("c"), QString("1"));
        QCOMPARE(m.Position("b"), 1);
    }

    void order_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("direction");
        QTest::addColumn<QString>("expected");
        // List a, b, c.
        QTest::newRow("empty start forward is first") << "" << 1 << "a";
        QTest::newRow("empty start backward is last") << "" << -1 << "c";
        // With an empty start, zero behaves like a backward step. From a real subscript, as in the
        // "zero direction" row, it leads nowhere.
        QTest::newRow("empty start zero is last") << "" << 0 << "c";
        QTest::newRow("next") << "a" << 1 << "b";
        QTest::newRow("previous") << "c" << -1 << "b";
        QTest::newRow("end reached") << "c" << 1 << "";
        QTest::newRow("start reached") << "a" << -1 << "";
        QTest::newRow("zero direction") << "b" << 0 << "";
        QTest::newRow("absent start") << "zz" << 1 << "";
        // Only the sign of the direction matters: 5 from a gives b and does not run off the end.
        QTest::newRow("large step is one") << "a" << 5 << "b";
    }
    void order() {
        QFETCH(QString, start);
        QFETCH(int, direction);
        QFETCH(QString, expected);
        TMult m;
        m.Set("a", "1");
        m.Set("b", "2");
        m.Set("c", "3");
        QCOMPARE(m.Order(start, direction), expected);
    }

    void emptyMult() {
        TMult m;
        QCOMPARE(int(m.Count()), 0);
        QCOMPARE(m.First(), QString());
        QCOMPARE(m.Last(), QString());
        QCOMPARE(m.Order("", 1), QString());
        QCOMPARE(m.Position("a"), -1);
        // Positions outside the list give an empty string, unlike Get, which throws for an unknown
        // subscript.
        QCOMPARE(m.Subscript(0), QString());
        QCOMPARE(m.Subscript(-1), QString());
        QCOMPARE(m.ValueAt(3), QString());
    }

    void assign() {
        TMult src;
        src.Set("z", "1");
        src.Set("a", "2");
        // The target gets a name and an entry of its own, to show that Assign replaces the
        // contents but keeps the name.
        TMult dst(QStringLiteral("Target"));
        dst.Set("old", "x");
        dst.Assign(src);
        QCOMPARE(Subscripts(dst), (QStringList{"z", "a"}));
        QCOMPARE(dst.Get("a"), QString("2"));
        QCOMPARE(dst.Name(), QString("Target")); // the name is the target's own
        QCOMPARE(dst.Position("old"), -1);

        // This would lose the entries if Assign cleared the target before reading the source.
        dst.Assign(dst); // assigning to itself keeps the contents
        QCOMPARE(int(dst.Count()), 2);

        // A plain string list is stored under the subscripts "0", "1", "2", and the empty string
        // keeps its place.
        dst.Assign(QStringList{"first", "", "third"});
        QCOMPARE(Subscripts(dst), (QStringList{"0", "1", "2"}));
        QCOMPARE(dst.Get("0"), QString("first"));
        QCOMPARE(dst.Get("1"), QString(""));
        QCOMPARE(dst.Get("2"), QString("third"));

        dst.Assign(QStringList{});
        QCOMPARE(int(dst.Count()), 0);
    }

    void undefinedMessage() {
        // A list without a name reports itself as TMult_instance.
        TMult plain;
        QCOMPARE(UndefinedMessage(plain, "x"), QString("TMult_instance[x]\r\nis undefined"));
        TMult named(QStringLiteral("Keys"));
        QCOMPARE(UndefinedMessage(named, "7"), QString("Keys[7]\r\nis undefined"));

        // Without an owner name being set, a record's list reports only its own name, with no
        // position.
        TParams unowned;
        QCOMPARE(UndefinedMessage(unowned.Param(0).Mult, "x"), QString("Mult[x]\r\nis undefined"));

        TParams params;
        // Setting an empty owner name is different from setting none: the message then has the
        // full path, starting with TRPCBroker_instance.
        params.SetOwnerName(QString());
        QCOMPARE(UndefinedMessage(params.Param(2).Mult, "x"),
                 QString("TRPCBroker_instance.Param[2].Mult[x]\r\nis undefined"));

        // Naming the broker later renames records already made.
        TParams named2;
        // Record 1 is created before the owner is named and record 4 after it; both must report
        // the new name.
        named2.Param(1);
        named2.SetOwnerName(QStringLiteral("SharedBroker"));
        QCOMPARE(UndefinedMessage(named2.Param(1).Mult, "k"),
                 QString("SharedBroker.Param[1].Mult[k]\r\nis undefined"));
        QCOMPARE(UndefinedMessage(named2.Param(4).Mult, "k"),
                 QString("SharedBroker.Param[4].Mult[k]\r\nis undefined"));
        // An emptied list keeps its owner.
        named2.Clear();
        QCOMPARE(UndefinedMessage(named2.Param(0).Mult, "k"),
                 QString("SharedBroker.Param[0].Mult[k]\r\nis undefined"));
    }

    void paramPositions() {
        TParams p;
        QCOMPARE(int(p.Count()), 0);
        QVERIFY(p.At(0) == nullptr);
        // Asking for position 2 of an empty list makes the count 3. The reference is kept so that
        // later checks can compare the record's address.
        TParamRecord& r = p.Param(2);
        QCOMPARE(int(p.Count()), 3);
        QCOMPARE(r.PType, TParamType::undefined);
        QVERIFY(r.Value.isEmpty());
        QCOMPARE(int(r.Mult.Count()), 0);
        QCOMPARE(r.Mult.Name(), QString("Mult"));
        // For positions skipped over, At may return null or an undefined record; the test accepts
        // both, so callers of At must check for null.
        for (int i = 0; i < 2; ++i) {
            const TParamRecord* untouched = p.At(i);
            QVERIFY(!untouched || untouched->PType == TParamType::undefined);
        }
        QCOMPARE(p.Param(0).PType, TParamType::undefined);
        QCOMPARE(int(p.Count()), 3); // touching an existing position does not lengthen
        // The index operator reaches the same record as Param, so the value written here is read
        // back below.
        p[1].Value = "x";
        QCOMPARE(p.Param(1).Value, QString("x"));
        QVERIFY(&p.Param(2) == &r); // records stay put as the list grows
        p.Param(10);
        // Growing from 3 to 11 positions must not move existing records, as callers may hold
        // references to them. Clear ends that.
        QVERIFY(&p.Param(2) == &r);
        p.Clear();
        QCOMPARE(int(p.Count()), 0);
    }

    void paramBounds() {
        TParams p;
        QVERIFY_THROWS_EXCEPTION(ETessalineError, p.Param(-1));
        QVERIFY_THROWS_EXCEPTION(ETessalineError, p.Param(0xFFFF));
        // A refused index must not lengthen the list.
        QCOMPARE(int(p.Count()), 0);
    }

    void paramsAssign() {
        TParams src;
        src.Param(0).Value = "123";
        src.Param(0).PType = TParamType::literal;
        // Position 1 is left out on purpose, so that the copy has to carry a gap as well.
        src.Param(2).PType = TParamType::list;
        src.Param(2).Mult.Set("b", "1");
        src.Param(2).Mult.Set("a", "2");

        TParams dst;
        dst.SetOwnerName(QStringLiteral("Broker1"));
        // The target starts with six positions; after Assign it must have the source's three.
        dst.Param(5).Value = "gone";
        dst.Assign(src);
        QCOMPARE(int(dst.Count()), 3);
        QCOMPARE(dst.Param(0).Value, QString("123"));
        QCOMPARE(dst.Param(0).PType, TParamType::literal);
        QCOMPARE(dst.Param(1).PType, TParamType::undefined);
        QCOMPARE(dst.Param(2).PType, TParamType::list);
        QCOMPARE(Subscripts(dst.Param(2).Mult), (QStringList{"b", "a"}));
        // The copied list names Broker1, the target's owner, since the source had no owner name to
        // pass on.
        QCOMPARE(UndefinedMessage(dst.Param(2).Mult, "z"),
                 QString("Broker1.Param[2].Mult[z]\r\nis undefined"));

        // A deep copy: changing the source later does not reach the copy.
        src.Param(2).Mult.Set("b", "changed");
        src.Param(0).Value = "456";
        QCOMPARE(dst.Param(2).Mult.Get("b"), QString("1"));
        QCOMPARE(dst.Param(0).Value, QString("123"));

        // This copy is made after the source was changed, so it sees "changed" where dst still has
        // "1".
        TParams copy(src);
        QCOMPARE(copy.Param(2).Mult.Get("b"), QString("changed"));
        // Assigning a list to itself must keep all three positions.
        copy = copy;
        QCOMPARE(int(copy.Count()), 3);
    }

    void typeDigits() {
        QCOMPARE(ParamTypeDigit(TParamType::literal), '0');
        QCOMPARE(ParamTypeDigit(TParamType::reference), '1');
        QCOMPARE(ParamTypeDigit(TParamType::list), '2');
        QCOMPARE(ParamTypeDigit(TParamType::global), '3');
        QCOMPARE(ParamTypeDigit(TParamType::empty), '4');
        QCOMPARE(ParamTypeDigit(TParamType::stream), '5');
        // The undefined type has no digit and gives the zero character, which is not the digit '0'
        // used for literal.
        QCOMPARE(ParamTypeDigit(TParamType::undefined), '\0');
    }
};
TESSALINE_TEST(TestParams)
#include "tst_params.moc"
