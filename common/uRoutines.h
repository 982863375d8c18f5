/*
 * Fixes at compile time the strings and the port number that the two programs have to agree on.
 * The constants are grouped by the stage of work they serve, from connecting through patient data
 * and visit filing to clinic utilities, and a last group holds names that are not routines. Being
 * inline constexpr, they can be included in many source files without clashing at link time. The
 * values are compiled in, so after a change both programs must be rebuilt and rolled out together,
 * or one will ask for a name the other does not know.
 */
#pragma once
// The one index of server routine names, the application context, the server
// parameters and the security keys. Client and server both use these constants,
// so a name can never drift between the two programs.

namespace rpc {
// broker and sign-on
inline constexpr const char* CreateContext = "NQB CREATE CONTEXT";
inline constexpr const char* GetBrokerInfo = "NQB GET BROKER INFO";
inline constexpr const char* ImHere = "NQB IM HERE";
inline constexpr const char* SignonSetup = "ZES SIGNON SETUP";
inline constexpr const char* IntroMsg = "ZES INTRO MSG";
inline constexpr const char* AvCode = "ZES AV CODE";
inline constexpr const char* AvHelp = "ZES AV HELP";
// The value cannot be derived from the identifier, here or in several other entries, so search the
// code for the constant and the wire for the string.
inline constexpr const char* ChangeVerify = "ZES CVC";
inline constexpr const char* DivisionGet = "ZES DIVISION GET";
inline constexpr const char* DivisionSet = "ZES DIVISION SET";
inline constexpr const char* GetUserInfo = "ZES GET USER INFO";
inline constexpr const char* EssoValidate = "ZES ESSO VALIDATE";
inline constexpr const char* IamBindUser = "ZES IAM BIND USER";
// user and settings
inline constexpr const char* HasKey = "QWWU HASKEY";
inline constexpr const char* Param = "QWWU PARAM";
inline constexpr const char* Patient = "PLOV PATIENT";
// A routine name, not to be confused with KeyProvider below, whose value is the bare "PROVIDER".
inline constexpr const char* Provider = "PLOV PROVIDER";
// patient record
inline constexpr const char* PtCheck = "PLOV1 PTCHECK";
// Its counterpart Unlock has the same PLOV1 prefix but is listed with the clinic utilities, so
// look at both when changing either.
inline constexpr const char* Lock = "PLOV1 LOCK";
inline constexpr const char* AcData = "PLOV1 ACDATA";
inline constexpr const char* PtAddress = "PLOV3 PTADR";
inline constexpr const char* PtPhone = "PLOV3 PTFONE";
inline constexpr const char* Hct = "PLOV HCT";
inline constexpr const char* Inr = "PLOV INR";
inline constexpr const char* OutInr = "PLOV1 OUTINR";
inline constexpr const char* FlowTT = "PLOV1 FLOWTT";
inline constexpr const char* PcGoal = "PLOV1 PCGOAL";
inline constexpr const char* ShowRate = "PLOV2 SHOWRATE";
inline constexpr const char* GetClinics = "PLOVSET GETCLINS";
inline constexpr const char* GetClinicParams = "PLOVSET GET";
inline constexpr const char* Indications = "PLOVSET INDICS";
inline constexpr const char* ApptMatch = "PLOV APPTMTCH";
inline constexpr const char* Log = "PLOV1 LOG";
inline constexpr const char* Remind = "PLOV2 REMIND";
// visit filing
inline constexpr const char* CompEnt = "PLOV3 COMPENT";
inline constexpr const char* CompTest = "PLOV1 COMPTEST";
inline constexpr const char* Order = "PLOV ORDER";
inline constexpr const char* TErase = "PLOV1 TERASE";
inline constexpr const char* PtEnter = "PLOV1 PTENTER";
inline constexpr const char* AddTop = "PLOV1 ADDTOP";
inline constexpr const char* SigCheck = "PLOV SIGCHECK";
inline constexpr const char* Consult = "PLOVX CONSULT";
// Close in spelling to CompEnt and CompTest, yet each of the three has a different prefix: PLOV,
// PLOV3 and PLOV1.
inline constexpr const char* ConComp = "PLOV CONCOMP";
inline constexpr const char* GetsEntryData = "FBQ GETS ENTRY DATA";
inline constexpr const char* Filer = "FBQ FILER";
// clinical documents
inline constexpr const char* CreateRecord = "NTX CREATE RECORD";
inline constexpr const char* UpdateRecord = "NTX UPDATE RECORD";
inline constexpr const char* SignRecord = "NTX SIGN RECORD";
inline constexpr const char* DeleteRecord = "NTX DELETE RECORD";
inline constexpr const char* RequiresCosignature = "NTX REQUIRES COSIGNATURE";
inline constexpr const char* GetCosigners = "QWWTPP GETCOS";
inline constexpr const char* GetDefaultCosigner = "QWWTPP GETDCOS";
// encounter data
inline constexpr const char* ScDisabilities = "QWWQEV SCDIS";
inline constexpr const char* ScSelection = "QWWQEV SCSEL";
inline constexpr const char* QevSet = "PLOVX QEVSET";
inline constexpr const char* LexFrequency = "QWWLEX GETFREQ";
// The prefix is QWWQEV4, with a digit, while LexCode uses plain QWWQEV and the other two Lex names
// use QWWLEX.
inline constexpr const char* Lex = "QWWQEV4 LEX";
inline constexpr const char* LexIcd10 = "QWWLEX GETI10DX";
inline constexpr const char* LexCode = "QWWQEV LEXCODE";
// clinic utilities
inline constexpr const char* AllGoal = "PLOV2 ALLGOAL";
inline constexpr const char* PtAppt = "PLOV2 PTAPPT";
inline constexpr const char* NoAct = "PLOV2 NOACT";
inline constexpr const char* GetPt = "PLOV1 GETPT";
inline constexpr const char* Unlock = "PLOV1 UNLOCK";
// time in therapeutic range: routines of our own, in their own namespace
inline constexpr const char* TslTtr = "TSL TTR";
inline constexpr const char* TslClinicTtr = "TSL CLINIC TTR";

// names the server knows besides its routines
inline constexpr const char* AppContext = "PLOV ANTICOAGULATION CONTEXT";
inline constexpr const char* GuiVersionParam = "PLOV GUI VERSION";
inline constexpr const char* KeyProgMode = "ZEPROGMODE";
inline constexpr const char* KeyQwes = "QWES";
inline constexpr const char* KeyQwelse = "QWELSE";
inline constexpr const char* KeyProvider = "PROVIDER";

// The server's command line does not fall back on this number; it refuses to start without --port.
inline constexpr int DefaultPort = 9200;
} // namespace rpc
