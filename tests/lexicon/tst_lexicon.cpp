// The diagnosis lexicon search dialog against the scripted broker server: the
// concept search with its fall-through to the diagnosis search, the ICD-10-CM
// search with entries opened on demand, the limits, and the chosen entry's text.
#include "fQEVLex.h"
#include "fTreeGridFrame.h"
#include "mTreeGrid.h"
#include "uMessageBoxScript.h"
#include "uPieces.h"
#include "uRoutines.h"
#include "uScriptedSession.h"
#include "uTestRegistry.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

namespace {
const QDateTime kNow(QDate(2024, 3, 14), QTime(10, 0));

// The dialog as the indication box opens it.
std::unique_ptr<TfrmQEVLex> Dialog(bool icd10) {
    auto d = std::make_unique<TfrmQEVLex>();
    d->SetLexApp(12);
    d->FDate = 3240314;
    d->FI10Active = icd10;
    d->FICDVersion = icd10 ? QStringLiteral("10D^ICD-10-CM") : QStringLiteral("ICD^ICD-9-CM");
    d->FExtend = true;
    d->FormShow();
    return d;
}

void Search(TfrmQEVLex& d, const QString& term) {
    d.txtSearch->setText(term);
    d.cmdSearch->click();
}

QStringList TopTexts(const TfrmQEVLex& d) {
    QStringList out;
    for (int i = 0; i < d.tgfLex->tv->topLevelItemCount(); ++i)
        out << d.tgfLex->tv->topLevelItem(i)->text(0);
    return out;
}

const QStringList kConcepts{"101^Bleeding^SNOMED CT^131148009^ICD-9-CM^459.0^^^101",
                            "102^Bleeding from nose^SNOMED CT^249366005^ICD-9-CM^784.7^^1^102"};
} // namespace

class TestLexicon : public QObject {
    Q_OBJECT
private slots:
    // Parent lines count the nodes already in the tree, placeholders included; levels sorted.
    void treeFromLines() {
        const std::vector<TLexTreeNode> t =
            BuildLexTree({"+^Persistent AF^ICD-10-CM^I48.1^^^^^7", "11^Zeta^ICD-10-CM^I48.19^^^^1^11",
                          "12^Alpha^ICD-10-CM^I48.11^^^^1^12", "13^Under placeholder^ICD-10-CM^X^^^^2^13",
                          "14^Bad parent^ICD-10-CM^Y^^^^99^14", "1^Concept^SNOMED CT^555^^427.31^^^77"});
        QCOMPARE(t.size(), size_t(3));
        QCOMPARE(t[0].Text, QStringLiteral("Bad parent"));
        QCOMPARE(t[2].Text, QStringLiteral("Persistent AF"));
        QCOMPARE(t[2].Children.size(), size_t(3)); // placeholder, Zeta, Alpha
        QCOMPARE(t[2].Children[0].Text, QStringLiteral("Alpha"));
        QCOMPARE(t[2].Children[0].ParentIndex, QStringLiteral("0"));
        const TLexTreeNode& placeholder = t[2].Children[1];
        QCOMPARE(placeholder.Text, QStringLiteral("Searching..."));
        QCOMPARE(placeholder.CodeSys, QStringLiteral("ICD-10-CM"));
        QVERIFY(placeholder.VUID.isEmpty() && placeholder.Code.isEmpty() && placeholder.CodeIEN.isEmpty());
        QCOMPARE(placeholder.Children.size(), size_t(1)); // line 2 is the placeholder
        // A concept's own code is its internal number.
        QCOMPARE(t[1].CodeIEN, QStringLiteral("555"));
        QCOMPARE(t[1].TargetCode, QStringLiteral("427.31"));
        QVERIFY(LexNoMatch({"-1^No matches found."}));
        QVERIFY(LexNoMatch({}));
    }

    // ICD-9-CM: concepts first, nested under their parent; choosing one answers the
    // target code first and the concept code in the text.
    void conceptSearchAndChoice() {
        TScriptedSession env(kNow);
        env.Reply(rpc::LexFrequency, {"2"});
        env.Reply(rpc::Lex, kConcepts);
        auto d = Dialog(false);
        Search(*d, QStringLiteral("bleeding from nose"));
        QCOMPARE(d->lblStatus->text(), QStringLiteral("2 matches found."));
        QCOMPARE(TopTexts(*d), QStringList{"Bleeding"});
        QVERIFY(!d->lblSelect->isHidden());
        QVERIFY(!d->cmdExtendedSearch->isHidden() && d->cmdExtendedSearch->isEnabled());
        QCOMPARE(d->cmdExtendedSearch->toolTip(), QStringLiteral("Search ICD-9-CM Diagnoses..."));
        // The typed term in capitals selects the entry of that text.
        QVERIFY(d->cmdOK->isEnabled() && d->cmdOK->isDefault());
        QCOMPARE(d->tgfLex->SelectedNode()->Text, QStringLiteral("Bleeding from nose"));
        QCOMPARE(d->tgfLex->mmoCode->toPlainText(), QStringLiteral("249366005"));
        QCOMPARE(d->tgfLex->pnlCodeSys->text(), QStringLiteral("SNOMED CT:  "));
        QCOMPARE(d->tgfLex->mmoTargetCode->toPlainText(), QStringLiteral("784.7"));
        QVERIFY(d->tgfLex->ShowTargetCode());
        QVERIFY(env.Calls(rpc::LexFrequency).front().contains("BLEEDING FROM NOSE"));
        const QByteArray call = env.Calls(rpc::Lex).front();
        QVERIFY(call.contains("BLEEDING FROM NOSE") && call.contains("ICD") && call.contains("3240314"));
        d->cmdOK->click();
        QCOMPARE(d->result(), int(QDialog::Accepted));
        QCOMPARE(d->FCode,
                 QStringLiteral("784.7^Bleeding from nose (SNOMED CT 249366005)^249366005^SNOMED CT"));
        // Typing again clears the list and takes the extended-search button away.
        d->txtSearch->setText(QStringLiteral("x"));
        QCOMPARE(d->tgfLex->tv->topLevelItemCount(), 0);
        QVERIFY(d->cmdExtendedSearch->isHidden() && d->cmdSearch->isDefault());
    }

    // No concept: the diagnosis search runs by itself and reports when it finds nothing too.
    void fallThroughToDiagnoses() {
        TScriptedSession env(kNow);
        env.Reply(rpc::LexFrequency, {"0"});
        env.Reply(rpc::Lex, {"-1^No matches found."});
        auto d = Dialog(false);
        Search(*d, QStringLiteral("zebra"));
        QCOMPARE(env.Calls(rpc::Lex).size(), 2);
        QVERIFY(env.Calls(rpc::Lex).at(1).contains("ZEBRA"));
        QCOMPARE(d->lblStatus->text(), QStringLiteral("0 matches found by ICD-9-CM Diagnoses Search."));
        QVERIFY(d->lblSelect->isHidden() && !d->cmdOK->isEnabled() && !d->tgfLex->tv->isEnabled());
        QVERIFY(d->cmdExtendedSearch->isHidden());
        QVERIFY(!d->FExtend);
    }

    // ICD-10-CM: every search is the ICD-10-CM one, without the target row; a "+"
    // entry is fetched again on every opening and cannot be chosen.
    void icd10AndOpening() {
        TScriptedSession env(kNow);
        env.Reply(rpc::LexFrequency, {"2"});
        env.Reply(rpc::LexIcd10, {"+^Atrial fibrillation and flutter^ICD-10-CM^I48^^^^^5",
                                  "9^Atrial fib^ICD-10-CM^I48.91^^^^^9"});
        auto d = Dialog(true);
        Search(*d, QStringLiteral("atrial"));
        QCOMPARE(env.Calls(rpc::LexIcd10).size(), 1);
        QVERIFY(env.Calls(rpc::Lex).isEmpty());
        QCOMPARE(d->lblStatus->text(), QStringLiteral("2 matches found by ICD-10-CM Diagnoses Search."));
        QVERIFY(!d->tgfLex->ShowTargetCode());
        QVERIFY(d->cmdExtendedSearch->isHidden());
        QTreeWidgetItem* cat = d->tgfLex->tv->topLevelItem(1);
        QCOMPARE(cat->text(0), QStringLiteral("Atrial fibrillation and flutter"));
        QCOMPARE(cat->child(0)->text(0), QStringLiteral("Searching..."));
        d->tgfLex->tv->setCurrentItem(cat);
        QVERIFY(!d->cmdOK->isEnabled());
        d->cmdOK->click(); // disabled: nothing happens
        QVERIFY(d->FCode.isEmpty());
        for (int round = 0; round < 2; ++round) {
            env.Reply(rpc::LexIcd10,
                      {"4^Zeta flutter^ICD-10-CM^I48.4^^^^^4", "+^Chronic^ICD-10-CM^I48.2^^^^^6"});
            cat->setExpanded(true);
            QCOMPARE(cat->childCount(), 2);
            QCOMPARE(cat->child(0)->text(0), QStringLiteral("Chronic"));
            QCOMPARE(cat->child(0)->child(0)->text(0), QStringLiteral("Searching..."));
            cat->setExpanded(false);
        }
        QCOMPARE(env.Calls(rpc::LexIcd10).size(), 3);
        QVERIFY(env.Calls(rpc::LexIcd10).at(2).contains("I48"));
        d->tgfLex->tv->setCurrentItem(cat->child(1));
        d->cmdOK->click();
        QCOMPARE(d->FCode, QStringLiteral("I48.4^Zeta flutter^4^ICD-10-CM"));
    }

    void limits_data() {
        QTest::addColumn<QString>("count");
        QTest::addColumn<bool>("listed");
        QTest::newRow("5000 listed") << "5000" << true;
        QTest::newRow("5001 refused") << "5001" << false;
    }
    void limits() {
        QFETCH(QString, count);
        QFETCH(bool, listed);
        TScriptedSession env(kNow);
        env.Reply(rpc::LexFrequency, {count});
        env.Reply(rpc::Lex, kConcepts);
        auto d = Dialog(false);
        TMessageBoxScript boxes;
        if (!listed)
            boxes.Expect(
                QStringLiteral("Refine Search"), mb::IDOK,
                QStringLiteral("Your search 'BLEEDING' matched 5001 records, too many to display.\r\n"
                               "\r\nSuggestions:\r\n    *   Refine your search by adding more words\r\n"
                               "    *   Try different keywords"));
        Search(*d, QStringLiteral("bleeding"));
        VERIFY_BOXES(boxes);
        QCOMPARE(env.Calls(rpc::Lex).size(), listed ? 1 : 0);
        QCOMPARE(d->tgfLex->tv->topLevelItemCount(), listed ? 1 : 0);
        if (!listed)
            QVERIFY(d->lblStatus->text().isEmpty());
    }

    void emptyTerm() {
        TScriptedSession env(kNow);
        auto d = Dialog(false);
        TMessageBoxScript boxes;
        boxes.Expect(QStringLiteral("Information"), mb::IDOK,
                     QStringLiteral("Enter a term to search for, then click \"SEARCH\""));
        d->cmdSearch->click();
        VERIFY_BOXES(boxes);
        QVERIFY(env.Calls(rpc::LexFrequency).isEmpty());
    }

    // A code as the term never offers the extended search.
    void numericTerm() {
        TScriptedSession env(kNow);
        env.Reply(rpc::LexFrequency, {"1"});
        env.Reply(rpc::Lex, {"1^Atrial fibrillation^SNOMED CT^49436004^ICD-9-CM^427.31^^^1"});
        auto d = Dialog(false);
        Search(*d, QStringLiteral("427.31"));
        QCOMPARE(d->tgfLex->tv->topLevelItemCount(), 1);
        QVERIFY(d->cmdExtendedSearch->isHidden());
        QVERIFY(!d->cmdOK->isEnabled()); // no entry has the code as its text
    }

    // The entry without a code asks the server for it; one the server has no code for is not returned.
    void entryWithoutCode() {
        TScriptedSession env(kNow);
        env.Reply(rpc::LexFrequency, {"1"});
        env.Reply(rpc::Lex, {"77^Clot^OTHER^^^^^^77"});
        env.Reply(rpc::LexCode, {"-1^No code for this entry."});
        auto d = Dialog(false);
        Search(*d, QStringLiteral("clot"));
        QVERIFY(d->cmdOK->isEnabled());
        TMessageBoxScript boxes;
        boxes.Expect(QStringLiteral("Lookup Diagnosis"), mb::IDOK, QStringLiteral("No code was found"));
        d->cmdOK->click();
        VERIFY_BOXES(boxes);
        QVERIFY(d->FCode.isEmpty());
        env.Reply(rpc::LexCode, {"453.9^Other venous embolism"});
        d->cmdOK->click();
        QCOMPARE(d->FCode, QStringLiteral("453.9^Clot"));
        QVERIFY(env.Calls(rpc::LexCode).back().contains("77"));
    }
};

TESSALINE_TEST(TestLexicon)
#include "tst_lexicon.moc"
