// The demo's diagnosis lexicon: codes that matter in an anticoagulation
// clinic, with their hierarchy and, for SNOMED CT concepts, the ICD-9-CM code
// each maps to.
#include "uDemo.h"

#include "uStoreClinical.h"

#include <QHash>

namespace {
// One row of the table below, held as plain C strings so that the table can be a constant array.
// AddDemoLexicon turns each row into a TLexConcept. Parent and Target follow different rules: a
// parent is resolved to a stored id and must therefore be stored already, while a target is kept
// as a code and may come later.
struct TLexRow {
    // Must be one of the constants I10, I9 or SCT itself, not merely equal text, because
    // AddDemoLexicon compares the pointers.
    const char* System;
    const char* Code;
    const char* Display;
    // Looked up among the codes of the same system stored so far. A code that is not found gives
    // parent id 0 without an error, the same as a row at the top, so a misspelt parent silently
    // takes the row out of its hierarchy.
    const char* Parent; // code in the same system, "" at the top
    // A mapping goes one system at a time: SNOMED CT 49436004 names 427.31, and the row of 427.31
    // in turn names I48.91.
    const char* Target; // ICD-9-CM for SNOMED CT concepts, ICD-10-CM for ICD-9-CM codes
    // Stored inverted, as Selectable. I48.1 is a heading because I48.11 and I48.19 refine it,
    // while I48.0 has no finer code and can be chosen.
    bool Heading;       // a category that is not itself a billable code
};

// These three pointers also serve as tags for the system. A row that spelled out the text again
// instead of using the constant might not compare equal, and would then be filed with the SNOMED
// CT concepts.
const char* const I10 = "ICD-10-CM";
const char* const I9 = "ICD-9-CM";
const char* const SCT = "SNOMED CT";

// The order of rows matters: they are stored from top to bottom, and a parent is found only if its
// row stands above. I48 comes before I48.1, which comes before I48.11. Targets have no such rule,
// so 453.40 can name I82.409 although that code is not in this table and is generated by
// AddLimbCodes afterwards.
const TLexRow kRows[] = {
    // ICD-10-CM: atrial fibrillation and flutter
    {I10, "I48", "Atrial fibrillation and flutter", "", "", true},
    {I10, "I48.0", "Paroxysmal atrial fibrillation", "I48", "", false},
    {I10, "I48.1", "Persistent atrial fibrillation", "I48", "", true},
    {I10, "I48.11", "Longstanding persistent atrial fibrillation", "I48.1", "", false},
    {I10, "I48.19", "Other persistent atrial fibrillation", "I48.1", "", false},
    {I10, "I48.2", "Chronic atrial fibrillation", "I48", "", true},
    {I10, "I48.20", "Chronic atrial fibrillation, unspecified", "I48.2", "", false},
    {I10, "I48.21", "Permanent atrial fibrillation", "I48.2", "", false},
    {I10, "I48.3", "Typical atrial flutter", "I48", "", false},
    {I10, "I48.4", "Atypical atrial flutter", "I48", "", false},
    {I10, "I48.9", "Unspecified atrial fibrillation and atrial flutter", "I48", "", true},
    {I10, "I48.91", "Unspecified atrial fibrillation", "I48.9", "", false},
    {I10, "I48.92", "Unspecified atrial flutter", "I48.9", "", false},
    // pulmonary embolism
    {I10, "I26", "Pulmonary embolism", "", "", true},
    {I10, "I26.0", "Pulmonary embolism with acute cor pulmonale", "I26", "", true},
    {I10, "I26.01", "Septic pulmonary embolism with acute cor pulmonale", "I26.0", "", false},
    {I10, "I26.02", "Saddle embolus of pulmonary artery with acute cor pulmonale", "I26.0", "", false},
    {I10, "I26.09", "Other pulmonary embolism with acute cor pulmonale", "I26.0", "", false},
    {I10, "I26.9", "Pulmonary embolism without acute cor pulmonale", "I26", "", true},
    {I10, "I26.90", "Septic pulmonary embolism without acute cor pulmonale", "I26.9", "", false},
    {I10, "I26.92", "Saddle embolus of pulmonary artery without acute cor pulmonale", "I26.9", "", false},
    {I10, "I26.93", "Single subsegmental pulmonary embolism without acute cor pulmonale", "I26.9", "", false},
    {I10, "I26.94", "Multiple subsegmental pulmonary emboli without acute cor pulmonale", "I26.9", "", false},
    {I10, "I26.99", "Other pulmonary embolism without acute cor pulmonale", "I26.9", "", false},
    {I10, "I27.82", "Chronic pulmonary embolism", "", "", false},
    // other venous embolism and thrombosis (the limb codes are generated below)
    {I10, "I82", "Other venous embolism and thrombosis", "", "", true},
    {I10, "I82.0", "Budd-Chiari syndrome", "I82", "", false},
    {I10, "I82.1", "Thrombophlebitis migrans", "I82", "", false},
    {I10, "I82.3", "Embolism and thrombosis of renal vein", "I82", "", false},
    {I10, "I82.4", "Acute embolism and thrombosis of deep veins of lower extremity", "I82", "", true},
    {I10, "I82.5", "Chronic embolism and thrombosis of deep veins of lower extremity", "I82", "", true},
    {I10, "I82.90", "Acute embolism and thrombosis of unspecified vein", "I82", "", false},
    {I10, "I82.91", "Chronic embolism and thrombosis of unspecified vein", "I82", "", false},
    // valves, devices, long-term drug use, history
    {I10, "Z95.2", "Presence of prosthetic heart valve", "", "", false},
    {I10, "Z95.3", "Presence of xenogenic heart valve", "", "", false},
    {I10, "Z95.4", "Presence of other heart-valve replacement", "", "", false},
    {I10, "Z95.0", "Presence of cardiac pacemaker", "", "", false},
    {I10, "Z95.1", "Presence of aortocoronary bypass graft", "", "", false},
    {I10, "Z79.01", "Long term (current) use of anticoagulants", "", "", false},
    {I10, "Z79.02", "Long term (current) use of antithrombotics/antiplatelets", "", "", false},
    {I10, "Z79.82", "Long term (current) use of aspirin", "", "", false},
    {I10, "Z51.81", "Encounter for therapeutic drug level monitoring", "", "", false},
    {I10, "Z86.711", "Personal history of pulmonary embolism", "", "", false},
    {I10, "Z86.718", "Personal history of other venous thrombosis and embolism", "", "", false},
    {I10, "Z86.73",
     "Personal history of transient ischemic attack (TIA), and cerebral infarction without "
     "residual deficits",
     "", "", false},
    // thrombophilia and coagulation
    {I10, "D68.5", "Primary thrombophilia", "", "", true},
    {I10, "D68.51", "Activated protein C resistance", "D68.5", "", false},
    {I10, "D68.52", "Prothrombin gene mutation", "D68.5", "", false},
    {I10, "D68.59", "Other primary thrombophilia", "D68.5", "", false},
    {I10, "D68.6", "Other thrombophilia", "", "", true},
    {I10, "D68.61", "Antiphospholipid syndrome", "D68.6", "", false},
    {I10, "D68.62", "Lupus anticoagulant syndrome", "D68.6", "", false},
    {I10, "D68.69", "Other thrombophilia", "D68.6", "", false},
    {I10, "D68.32", "Hemorrhagic disorder due to extrinsic circulating anticoagulants", "", "", false},
    {I10, "R79.1", "Abnormal coagulation profile", "", "", false},
    {I10, "T45.515A", "Adverse effect of anticoagulants, initial encounter", "", "", false},
    {I10, "T45.511A", "Poisoning by anticoagulants, accidental (unintentional), initial encounter", "", "",
     false},
    // stroke, heart disease, arterial embolism
    {I10, "I63.40", "Cerebral infarction due to embolism of unspecified cerebral artery", "", "", false},
    {I10, "I63.9", "Cerebral infarction, unspecified", "", "", false},
    {I10, "G45.9", "Transient cerebral ischemic attack, unspecified", "", "", false},
    {I10, "I21.9", "Acute myocardial infarction, unspecified", "", "", false},
    {I10, "I25.2", "Old myocardial infarction", "", "", false},
    {I10, "I50.9", "Heart failure, unspecified", "", "", false},
    {I10, "I42.0", "Dilated cardiomyopathy", "", "", false},
    {I10, "I51.3", "Intracardiac thrombosis, not elsewhere classified", "", "", false},
    {I10, "I05.0", "Rheumatic mitral stenosis", "", "", false},
    {I10, "I05.2", "Rheumatic mitral stenosis with insufficiency", "", "", false},
    {I10, "I34.0", "Nonrheumatic mitral (valve) insufficiency", "", "", false},
    {I10, "I35.0", "Nonrheumatic aortic (valve) stenosis", "", "", false},
    {I10, "I74.2", "Embolism and thrombosis of arteries of the upper extremities", "", "", false},
    {I10, "I74.3", "Embolism and thrombosis of arteries of the lower extremities", "", "", false},
    {I10, "I74.9", "Embolism and thrombosis of unspecified artery", "", "", false},
    // bleeding
    {I10, "K92.2", "Gastrointestinal hemorrhage, unspecified", "", "", false},
    {I10, "R04.0", "Epistaxis", "", "", false},
    {I10, "R31.9", "Hematuria, unspecified", "", "", false},
    {I10, "I61.9", "Nontraumatic intracerebral hemorrhage, unspecified", "", "", false},
    {I10, "R58", "Hemorrhage, not elsewhere classified", "", "", false},
    {I10, "D62", "Acute posthemorrhagic anemia", "", "", false},

    // ICD-9-CM
    {I9, "427.31", "Atrial fibrillation", "", "I48.91", false},
    {I9, "427.32", "Atrial flutter", "", "I48.92", false},
    {I9, "415.1", "Pulmonary embolism and infarction", "", "", true},
    {I9, "415.11", "Iatrogenic pulmonary embolism and infarction", "415.1", "", false},
    {I9, "415.12", "Septic pulmonary embolism", "415.1", "", false},
    {I9, "415.13", "Saddle embolus of pulmonary artery", "415.1", "", false},
    {I9, "415.19", "Other pulmonary embolism and infarction", "415.1", "I26.99", false},
    {I9, "416.2", "Chronic pulmonary embolism", "", "I27.82", false},
    {I9, "453.0", "Budd-Chiari syndrome", "", "I82.0", false},
    {I9, "453.2", "Other venous embolism and thrombosis of inferior vena cava", "", "", false},
    {I9, "453.3", "Other venous embolism and thrombosis of renal vein", "", "I82.3", false},
    {I9, "453.4", "Acute venous embolism and thrombosis of deep vessels of lower extremity", "", "", true},
    {I9, "453.40", "Acute venous embolism and thrombosis of unspecified deep vessels of lower extremity",
     "453.4", "I82.409", false},
    {I9, "453.41", "Acute venous embolism and thrombosis of deep vessels of proximal lower extremity",
     "453.4", "", false},
    {I9, "453.42", "Acute venous embolism and thrombosis of deep vessels of distal lower extremity", "453.4",
     "", false},
    {I9, "453.5", "Chronic venous embolism and thrombosis of deep vessels of lower extremity", "", "", true},
    {I9, "453.50", "Chronic venous embolism and thrombosis of unspecified deep vessels of lower extremity",
     "453.5", "I82.509", false},
    {I9, "453.51", "Chronic venous embolism and thrombosis of deep vessels of proximal lower extremity",
     "453.5", "", false},
    {I9, "453.52", "Chronic venous embolism and thrombosis of deep vessels of distal lower extremity",
     "453.5", "", false},
    {I9, "453.9", "Other venous embolism and thrombosis of unspecified site", "", "", false},
    {I9, "V43.3", "Heart valve replaced by other means", "", "Z95.2", false},
    {I9, "V42.2", "Heart valve replaced by transplant", "", "Z95.3", false},
    {I9, "V58.61", "Long-term (current) use of anticoagulants", "", "Z79.01", false},
    {I9, "V58.83", "Encounter for therapeutic drug monitoring", "", "Z51.81", false},
    {I9, "V12.51", "Personal history of venous thrombosis and embolism", "", "Z86.718", false},
    {I9, "V12.55", "Personal history of pulmonary embolism", "", "Z86.711", false},
    {I9, "V12.54",
     "Personal history of transient ischemic attack (TIA), and cerebral infarction without "
     "residual deficits",
     "", "Z86.73", false},
    {I9, "289.81", "Primary hypercoagulable state", "", "D68.59", false},
    {I9, "289.82", "Secondary hypercoagulable state", "", "D68.69", false},
    {I9, "790.92", "Abnormal coagulation profile", "", "R79.1", false},
    {I9, "434.11", "Cerebral embolism with cerebral infarction", "", "I63.40", false},
    {I9, "434.91", "Cerebral artery occlusion, unspecified with cerebral infarction", "", "I63.9", false},
    {I9, "435.9", "Unspecified transient cerebral ischemia", "", "G45.9", false},
    {I9, "412", "Old myocardial infarction", "", "I25.2", false},
    {I9, "428.0", "Congestive heart failure, unspecified", "", "I50.9", false},
    {I9, "394.0", "Mitral stenosis", "", "I05.0", false},
    {I9, "394.2", "Mitral stenosis with insufficiency", "", "I05.2", false},
    {I9, "424.0", "Mitral valve disorders", "", "I34.0", false},
    {I9, "424.1", "Aortic valve disorders", "", "I35.0", false},
    {I9, "444.21", "Arterial embolism and thrombosis of upper extremity", "", "I74.2", false},
    {I9, "444.22", "Arterial embolism and thrombosis of lower extremity", "", "I74.3", false},
    {I9, "444.9", "Embolism and thrombosis of unspecified artery", "", "I74.9", false},
    {I9, "578.9", "Hemorrhage of gastrointestinal tract, unspecified", "", "K92.2", false},
    {I9, "784.7", "Epistaxis", "", "R04.0", false},
    {I9, "599.70", "Hematuria, unspecified", "", "R31.9", false},
    {I9, "431", "Intracerebral hemorrhage", "", "I61.9", false},
    {I9, "459.0", "Hemorrhage, unspecified", "", "R58", false},
    {I9, "285.1", "Acute posthemorrhagic anemia", "", "D62", false},
    {I9, "964.2", "Poisoning by anticoagulants", "", "", false},
    {I9, "E934.2", "Anticoagulants causing adverse effects in therapeutic use", "", "", false},

    // SNOMED CT concepts with their ICD-9-CM targets
    {SCT, "49436004", "Atrial fibrillation", "", "427.31", false},
    {SCT, "5370000", "Atrial flutter", "", "427.32", false},
    {SCT, "59282003", "Pulmonary embolism", "", "415.19", false},
    {SCT, "128053003", "Deep venous thrombosis", "", "453.40", false},
    {SCT, "230690007", "Cerebrovascular accident", "", "434.91", false},
    {SCT, "266257000", "Transient ischemic attack", "", "435.9", false},
    {SCT, "22298006", "Myocardial infarction", "", "410.90", false},
    {SCT, "84114007", "Heart failure", "", "428.9", false},
    {SCT, "131148009", "Bleeding", "", "459.0", false},
    {SCT, "249366005", "Bleeding from nose", "131148009", "784.7", false},
    {SCT, "34436003", "Blood in urine", "131148009", "599.70", false},
    {SCT, "74474003", "Gastrointestinal hemorrhage", "131148009", "578.9", false},
};

// One site for which AddLimbCodes generates a heading and its side codes. Code extends the code
// prefix and Vein supplies the wording, whose ending also decides how side and limb are worded.
struct TLimbSite {
    // Appended to the prefix as it stands: prefix I82.4 with site 1 gives I82.41.
    char Code;
    // AddLimbCodes fills the %1 with an empty text each time and puts the words for side and limb
    // before or after the result.
    const char* Vein; // with %s for the side
};

// ICD-10-CM limb DVT codes follow one pattern: site digit, then laterality
// (1 right, 2 left, 3 bilateral, 9 unspecified).
void AddLimbCodes(TStore& store, QHash<QString, qint64>& ids, const QString& parentCode, const char* prefix,
                  const char* acuity, const std::vector<TLimbSite>& sites, const char* limb) {
    // Each site yields five concepts, one heading and four side codes. The heading has to be
    // stored first because the four take its id as their parent. A list of six sites thus adds
    // thirty concepts per call.
    for (const TLimbSite& s : sites) {
        // The new code grows from the prefix, not from the parent code, and the two can differ:
        // with parent I82, prefix I82.6 and site 2 the heading is I82.62, placed directly under
        // I82.
        const QString site = QString::fromLatin1(prefix) + QLatin1Char(s.Code);
        const QString vein = QString::fromLatin1(s.Vein);
        // Tested on the raw text, while the %1 is still in it. "deep veins of%1" is true and needs
        // a limb to be complete; "femoral vein%1" is false, names its vein in full and never uses
        // the limb argument.
        const bool ofLimb = vein.endsWith(QLatin1String(" of%1")); // "... of right lower extremity"
        TLexConcept head;
        head.CodeSystem = QString::fromLatin1(I10);
        head.Code = site;
        // Complete for a vein that names itself, as in "Acute embolism and thrombosis of femoral
        // vein". For a site that needs its limb this text would stop after "of", so it is replaced
        // below.
        head.Display = QStringLiteral("%1 embolism and thrombosis of %2")
                           .arg(QLatin1String(acuity), vein.arg(QString()).simplified());
        // Builds the text again with the limb at its end: "Acute embolism and thrombosis of
        // unspecified deep veins of lower extremity". The side is left out, since the heading
        // stands for all four.
        if (ofLimb)
            head.Display =
                QStringLiteral("%1 embolism and thrombosis of %2 %3")
                    .arg(QLatin1String(acuity), vein.arg(QString()).simplified(), QLatin1String(limb));
        // The caller must have put parentCode into ids beforehand; otherwise value() gives 0 and
        // the whole group ends up without a parent.
        head.ParentId = ids.value(parentCode);
        // The heading lacks its side digit and so is not a code to choose. The side codes below
        // leave Selectable at the default of TLexConcept.
        head.Selectable = false;
        // The id has to be in the map before the loop over the sides, which looks it up under the
        // heading's code.
        ids.insert(site, AddLexConcept(store, head));
        // The digit becomes the last character of the code and the word goes into the display
        // text. Site I82.41 gives I82.411, I82.412, I82.413 and I82.419.
        const struct {
            char Digit;
            const char* Side;
        } sides[] = {{'1', "right"}, {'2', "left"}, {'3', "bilateral"}, {'9', "unspecified"}};
        for (const auto& side : sides) {
            TLexConcept c;
            c.CodeSystem = QString::fromLatin1(I10);
            c.Code = site + QLatin1Char(side.Digit);
            // Not used for digit 3, where "bilateral" follows the name after a comma instead of
            // standing before it.
            const QString sideText = QString::fromLatin1(side.Side);
            QString where;
            // The place of the side depends on the wording: between vein and limb where a limb is
            // needed, otherwise in front of the vein, as in "left femoral vein". Both forms put
            // "bilateral" last, as in "femoral vein, bilateral".
            if (ofLimb) {
                // "unspecified deep veins of right lower extremity", "... of lower extremity, bilateral"
                if (side.Digit == '3')
                    where = vein.arg(QString()).simplified() + QLatin1Char(' ') + QLatin1String(limb) +
                            QStringLiteral(", bilateral");
                else
                    where = vein.arg(QString()).simplified() + QLatin1Char(' ') + sideText +
                            QLatin1Char(' ') + QLatin1String(limb);
            } else if (side.Digit == '3') {
                where = vein.arg(QString()).simplified() + QStringLiteral(", bilateral");
            } else {
                where = sideText + QLatin1Char(' ') + vein.arg(QString()).simplified();
            }
            // For Acute, site 1 of the lower list and digit 2, code I82.412 reads "Acute embolism
            // and thrombosis of left femoral vein".
            c.Display = QStringLiteral("%1 embolism and thrombosis of %2").arg(QLatin1String(acuity), where);
            c.ParentId = ids.value(site);
            // The side codes enter the map as well, although none of the calls below uses one as a
            // parent.
            ids.insert(c.Code, AddLexConcept(store, c));
        }
    }
}
} // namespace

// Stores the table first and generates the limb codes after it, because the generated headings
// hang under I82, I82.4 and I82.5, which are table rows. Parent ids come only from the maps filled
// during this run, not from concepts already in the store. The generated part adds 100 concepts:
// 60 for the lower limb, 10 for the upper limb and 30 for the axillary, subclavian and jugular
// veins.
void AddDemoLexicon(TStore& store) {
    // One map per system keeps a parent lookup within its own system, and equal codes in two
    // systems cannot overwrite each other's id.
    QHash<QString, qint64> ids[3]; // by system: ICD-10-CM, ICD-9-CM, SNOMED CT
    // Compares addresses, not text, which works because each row of kRows uses the shared
    // constants. Whatever is neither I10 nor I9 falls into slot 2.
    auto slot = [](const char* system) { return system == I10 ? 0 : system == I9 ? 1 : 2; };
    for (const TLexRow& r : kRows) {
        TLexConcept c;
        c.CodeSystem = QString::fromLatin1(r.System);
        c.Code = QString::fromLatin1(r.Code);
        c.Display = QString::fromLatin1(r.Display);
        // An empty target means no mapping; both target fields then keep their defaults, so a
        // system is never set without a code.
        if (*r.Target) {
            // SNOMED CT rows map to ICD-9-CM and the others to ICD-10-CM. Among the others only
            // ICD-9-CM rows carry a target, so no ICD-10-CM code maps to its own system.
            c.TargetSystem = QString::fromLatin1(r.System == SCT ? I9 : I10);
            // Kept as text and not looked up here, so a target does not have to be stored before
            // the row that names it.
            c.TargetCode = QString::fromLatin1(r.Target);
        }
        // A top-level row finds nothing in the map and gets 0. For I48.11 the lookup of I48.1
        // succeeds because that row was stored a few steps earlier.
        c.ParentId = ids[slot(r.System)].value(QString::fromLatin1(r.Parent));
        c.Selectable = !r.Heading;
        // Recording the id right after storing makes the row available as a parent to the rows
        // that follow and, for ICD-10-CM, to AddLimbCodes.
        ids[slot(r.System)].insert(c.Code, AddLexConcept(store, c));
    }
    // The digits are part of the codes and are not a running index: 9 follows 4. The first and
    // last entries end in " of%1" and so take the limb, while the four between them name their own
    // vein.
    const std::vector<TLimbSite> lower = {{'0', "unspecified deep veins of%1"},
                                          {'1', "femoral vein%1"},
                                          {'2', "iliac vein%1"},
                                          {'3', "popliteal vein%1"},
                                          {'4', "tibial vein%1"},
                                          {'9', "other specified deep vein of%1"}};
    // One site list serves both calls because acute and chronic differ only in prefix and wording:
    // I82.411 is the acute and I82.511 the chronic code for the right femoral vein.
    AddLimbCodes(store, ids[0], QStringLiteral("I82.4"), "I82.4", "Acute", lower, "lower extremity");
    AddLimbCodes(store, ids[0], QStringLiteral("I82.5"), "I82.5", "Chronic", lower, "lower extremity");
    const std::vector<TLimbSite> upper = {{'2', "deep veins of%1"}};
    // The parent is I82 because the table has no row for I82.6 or I82.7; passing the prefix as
    // parent would find nothing. The heading becomes I82.62, and I82.621 reads "Acute embolism and
    // thrombosis of deep veins of right upper extremity".
    AddLimbCodes(store, ids[0], QStringLiteral("I82"), "I82.6", "Acute", upper, "upper extremity");
    AddLimbCodes(store, ids[0], QStringLiteral("I82"), "I82.7", "Chronic", upper, "upper extremity");
    // From here on the letter in the prefix stands for the vein and the site digit for the acuity,
    // 1 acute and 2 chronic. That is why acute and chronic need separate lists here, unlike the
    // limbs above.
    const std::vector<TLimbSite> axillary = {{'1', "axillary vein%1"}};
    // The limb is empty because the vein text does not end in " of%1", so AddLimbCodes never reads
    // it.
    AddLimbCodes(store, ids[0], QStringLiteral("I82"), "I82.A", "Acute", axillary, "");
    const std::vector<TLimbSite> axillaryChronic = {{'2', "axillary vein%1"}};
    // Shares the prefix I82.A with the acute call; only the site digit keeps I82.A1 and I82.A2
    // apart. I82.A23 reads "Chronic embolism and thrombosis of axillary vein, bilateral".
    AddLimbCodes(store, ids[0], QStringLiteral("I82"), "I82.A", "Chronic", axillaryChronic, "");
    const std::vector<TLimbSite> subclavian = {{'1', "subclavian vein%1"}};
    // Digit 9 shows the fourth side here: I82.B19 reads "Acute embolism and thrombosis of
    // unspecified subclavian vein".
    AddLimbCodes(store, ids[0], QStringLiteral("I82"), "I82.B", "Acute", subclavian, "");
    const std::vector<TLimbSite> subclavianChronic = {{'2', "subclavian vein%1"}};
    AddLimbCodes(store, ids[0], QStringLiteral("I82"), "I82.B", "Chronic", subclavianChronic, "");
    const std::vector<TLimbSite> jugular = {{'1', "internal jugular vein%1"}};
    AddLimbCodes(store, ids[0], QStringLiteral("I82"), "I82.C", "Acute", jugular, "");
    const std::vector<TLimbSite> jugularChronic = {{'2', "internal jugular vein%1"}};
    // The last group ends with I82.C2 and its sides; I82.C22 reads "Chronic embolism and
    // thrombosis of left internal jugular vein".
    AddLimbCodes(store, ids[0], QStringLiteral("I82"), "I82.C", "Chronic", jugularChronic, "");
}
