/*
 * Builds and upgrades the SQLite tables of the store and gives each database its own secret for
 * finding users by access code. The schema is an ordered list of SQL scripts, and the single row
 * of schema_version says how many of them a database has had. MigrateStore runs the next script
 * and writes the new number in one transaction, and repeats until the number equals the length of
 * the list. Only then is the secret stored, because server_param comes from the first script.
 * CodeHashLevel and AccessLookupKey read that table, so a new database must be migrated before
 * them.
 */
#include "uStore.h"

#include <sodium.h>
#include <sqlite3.h>

#include <stdexcept>
#include <vector>

// Conventions of the schema: dates are ISO text ("2024-03-14", date-times
// "2024-03-14T08:30:00"), flags are 0/1 integers, every patient-owned row
// carries patient_id so a patient's history is one index range away. Codes
// (access, verify, electronic signature) are kept only as salted hashes.
namespace {
// Each migration brings the schema from version i to i+1 and runs in its own
// transaction. Never edit a migration that has shipped: append a new one.
const std::vector<const char*>& Migrations() {
    // The position in this vector is the version a script starts from: m[0] takes an empty
    // database to version 1, and m[3], labelled 4, takes version 3 to 4. Inserting, removing or
    // reordering entries would therefore run the wrong script on databases already in use. Later
    // scripts rely on earlier ones: migration 3 refers to the divisions and users of migration 2,
    // and migration 6 alters that users table.
    static const std::vector<const char*> m = {
        // 1: server parameters
        "CREATE TABLE server_param (name TEXT PRIMARY KEY, value TEXT NOT NULL);",

        // 2: people who sign on, where they work and what they may do
        R"SQL(
CREATE TABLE divisions (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL,
    number TEXT NOT NULL UNIQUE
);
CREATE TABLE users (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL,                 -- LAST,FIRST
    standard_name TEXT NOT NULL DEFAULT '',
    initials TEXT NOT NULL DEFAULT '',
    title TEXT NOT NULL DEFAULT '',
    service TEXT NOT NULL DEFAULT '',
    language TEXT NOT NULL DEFAULT '',
    timeout_seconds INTEGER,            -- NULL: the server's broker time-out
    vpid TEXT NOT NULL DEFAULT '',
    access_lookup TEXT UNIQUE,          -- keyed hash of the access code, to find the user
    access_hash TEXT,                   -- crypto_pwhash_str of the access code
    verify_hash TEXT,                   -- crypto_pwhash_str of the verify code
    verify_changed TEXT,                -- date the verify code was last set
    verify_expires TEXT,                -- date from which the verify code must be changed
    esig_hash TEXT,                     -- crypto_pwhash_str of the electronic signature code
    disabled INTEGER NOT NULL DEFAULT 0,
    failed_signons INTEGER NOT NULL DEFAULT 0,
    locked_until TEXT,                  -- date-time until which sign-on is refused
    last_signon TEXT,
    created TEXT NOT NULL
);
CREATE INDEX users_name ON users(name);
CREATE TABLE user_divisions (
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    division_id INTEGER NOT NULL REFERENCES divisions(id),
    is_default INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (user_id, division_id)
);
CREATE UNIQUE INDEX user_divisions_one_default ON user_divisions(user_id) WHERE is_default = 1;
CREATE TABLE options (
    name TEXT PRIMARY KEY,
    description TEXT NOT NULL DEFAULT ''
);
CREATE TABLE user_options (
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    option_name TEXT NOT NULL REFERENCES options(name),
    PRIMARY KEY (user_id, option_name)
);
CREATE TABLE security_keys (
    name TEXT PRIMARY KEY,
    description TEXT NOT NULL DEFAULT ''
);
CREATE TABLE user_keys (
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    key_name TEXT NOT NULL REFERENCES security_keys(name),
    PRIMARY KEY (user_id, key_name)
);
INSERT INTO options(name, description) VALUES
    ('PLOV ANTICOAGULATION CONTEXT', 'Anticoagulation clinic client');
INSERT INTO security_keys(name, description) VALUES
    ('ZEPROGMODE', 'Programmer mode'),
    ('PROVIDER', 'May place orders'),
    ('QWES', 'May sign notes'),
    ('QWELSE', 'Signs notes electronically as a student');
INSERT INTO server_param(name, value) VALUES
    ('PLOV GUI VERSION', '1.0.0.30'),
    ('INTRO MESSAGE', 'Tolva hospital information system.'),
    ('BROKER TIMEOUT', '300'),
    ('LOCKOUT ATTEMPTS', '5'),
    ('LOCKOUT MINUTES', '20'),
    ('VERIFY CODE LIFETIME DAYS', '90'),
    ('CODE HASH LEVEL', 'interactive'),
    ('DOMAIN NAME', 'TOLVA.LOCAL'),
    ('PRODUCTION', '0');
)SQL",

        // 3: clinics, patients, their results and their anticoagulation records
        R"SQL(
CREATE TABLE clinics (
    id INTEGER PRIMARY KEY,
    clinic_key TEXT NOT NULL UNIQUE,        -- "<id>;<name>": the client's ClinicKey
    name TEXT NOT NULL,
    division_id INTEGER REFERENCES divisions(id),
    intake_note_title TEXT NOT NULL DEFAULT '',
    interim_note_title TEXT NOT NULL DEFAULT '',
    discharge_note_title TEXT NOT NULL DEFAULT '',
    visit_code_phone_simple TEXT NOT NULL DEFAULT '',
    visit_code_subsequent_office TEXT NOT NULL DEFAULT '',
    visit_code_phone_complex TEXT NOT NULL DEFAULT '',
    visit_code_orientation_class TEXT NOT NULL DEFAULT '',
    visit_code_initial_office TEXT NOT NULL DEFAULT '',
    consults_enabled INTEGER NOT NULL DEFAULT 0,
    encounter_filing_enabled INTEGER NOT NULL DEFAULT 0,
    visit_code_letter_sent TEXT NOT NULL DEFAULT '',
    clinic_address1 TEXT NOT NULL DEFAULT '',
    clinic_address2 TEXT NOT NULL DEFAULT '',
    clinic_address3 TEXT NOT NULL DEFAULT '',
    letter_signer TEXT NOT NULL DEFAULT '',
    letter_signer_title TEXT NOT NULL DEFAULT '',
    letter_clinic_name TEXT NOT NULL DEFAULT '',
    clinic_phone TEXT NOT NULL DEFAULT '',
    clinic_fax TEXT NOT NULL DEFAULT '',
    letter_heading TEXT NOT NULL DEFAULT '',
    default_pill_strength TEXT NOT NULL DEFAULT '5',
    draw_time_mode TEXT NOT NULL DEFAULT '0',
    toll_free_phone TEXT NOT NULL DEFAULT '',
    encounter_location_visit TEXT NOT NULL DEFAULT '',
    encounter_location_phone TEXT NOT NULL DEFAULT '',
    encounter_location_none TEXT NOT NULL DEFAULT '',
    inr_order_item TEXT NOT NULL DEFAULT '',
    cbc_order_item TEXT NOT NULL DEFAULT '',
    encounter_credit_code TEXT NOT NULL DEFAULT '',
    consult_service TEXT NOT NULL DEFAULT '',
    report_folder TEXT NOT NULL DEFAULT '',
    auto_primary_code TEXT NOT NULL DEFAULT '',
    auto_primary_text TEXT NOT NULL DEFAULT '',
    icd10_active INTEGER NOT NULL DEFAULT 1,
    auto_secondary_code TEXT NOT NULL DEFAULT '',
    auto_secondary_text TEXT NOT NULL DEFAULT ''
);
CREATE TABLE indications (
    id INTEGER PRIMARY KEY,
    text TEXT NOT NULL,
    code TEXT NOT NULL,
    code_system TEXT NOT NULL CHECK (code_system IN ('ICD-10-CM', 'ICD-9-CM')),
    sort_order INTEGER NOT NULL DEFAULT 0,
    active INTEGER NOT NULL DEFAULT 1,
    UNIQUE (code_system, code)
);
CREATE TABLE patients (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL,                     -- LAST,FIRST
    sex TEXT NOT NULL CHECK (sex IN ('M', 'F')),
    ssn TEXT NOT NULL UNIQUE CHECK (length(ssn) = 9 AND ssn NOT GLOB '*[^0-9]*'),
    dob TEXT,
    street1 TEXT NOT NULL DEFAULT '',
    street2 TEXT NOT NULL DEFAULT '',
    street3 TEXT NOT NULL DEFAULT '',
    city TEXT NOT NULL DEFAULT '',
    state TEXT NOT NULL DEFAULT '',
    zip TEXT NOT NULL DEFAULT '',
    temp_street1 TEXT NOT NULL DEFAULT '',
    temp_street2 TEXT NOT NULL DEFAULT '',
    temp_street3 TEXT NOT NULL DEFAULT '',
    temp_city TEXT NOT NULL DEFAULT '',
    temp_state TEXT NOT NULL DEFAULT '',
    temp_zip TEXT NOT NULL DEFAULT '',
    temp_start TEXT,                        -- the temporary address applies from..until
    temp_end TEXT,
    bad_address INTEGER NOT NULL DEFAULT 0,
    home_phone TEXT NOT NULL DEFAULT '',
    work_phone TEXT NOT NULL DEFAULT '',
    created TEXT NOT NULL
);
CREATE INDEX patients_name ON patients(name);
CREATE TABLE patient_sc_conditions (
    patient_id INTEGER NOT NULL REFERENCES patients(id) ON DELETE CASCADE,
    condition TEXT NOT NULL CHECK (condition IN ('SC','AO','IR','EC','MST','HNC','CV','SHAD')),
    allow INTEGER NOT NULL DEFAULT 0,
    dflt INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (patient_id, condition)
);
CREATE TABLE patient_disabilities (
    patient_id INTEGER NOT NULL REFERENCES patients(id) ON DELETE CASCADE,
    seq INTEGER NOT NULL,
    text TEXT NOT NULL,
    PRIMARY KEY (patient_id, seq)
);
CREATE TABLE user_selected_patient (
    user_id INTEGER PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
    patient_id INTEGER NOT NULL REFERENCES patients(id),
    selected_at TEXT NOT NULL
);
CREATE TABLE lab_results (
    id INTEGER PRIMARY KEY,
    patient_id INTEGER NOT NULL REFERENCES patients(id),
    test TEXT NOT NULL CHECK (test IN ('INR', 'HCT', 'HGB')),
    test_name TEXT NOT NULL,                -- as the laboratory names it
    collected TEXT NOT NULL,                -- date-time
    value_text TEXT NOT NULL,               -- as reported, including '>' and '<'
    value_num REAL,                         -- the number in it, NULL when none
    source TEXT NOT NULL CHECK (source IN ('LOCAL', 'OUTSIDE')),
    location TEXT NOT NULL DEFAULT '',      -- outside laboratory
    phone TEXT NOT NULL DEFAULT '',
    fax TEXT NOT NULL DEFAULT '',
    entered_by INTEGER REFERENCES users(id),
    entered_at TEXT NOT NULL
);
CREATE INDEX lab_results_patient ON lab_results(patient_id, test, collected);
CREATE TABLE ac_records (
    patient_id INTEGER PRIMARY KEY REFERENCES patients(id),
    clinic_id INTEGER NOT NULL REFERENCES clinics(id),
    inr_goal TEXT NOT NULL DEFAULT '',
    indication_text TEXT NOT NULL DEFAULT '',
    indication_code TEXT NOT NULL DEFAULT '',
    next_draw TEXT,                         -- date-time of the next draw
    start_date TEXT,
    stop_date TEXT,
    stop_indefinite INTEGER NOT NULL DEFAULT 0,
    expected_duration TEXT NOT NULL DEFAULT '',
    signed_agreement TEXT NOT NULL DEFAULT 'N' CHECK (signed_agreement IN ('Y', 'N')),
    orientation_date TEXT,
    complexity INTEGER NOT NULL DEFAULT 0 CHECK (complexity IN (0, 1, 2)),
    message_permission INTEGER NOT NULL DEFAULT 1,
    takes_am_meds INTEGER NOT NULL DEFAULT 0,
    save_mode TEXT NOT NULL DEFAULT 'SAVE' CHECK (save_mode IN ('SAVE', 'TEMPSAVE')),
    fee_basis INTEGER NOT NULL DEFAULT 0 CHECK (fee_basis IN (0, 1, 2)),
    fee_basis_expires TEXT,
    filed_by INTEGER REFERENCES users(id),
    standing_lab_expires TEXT,
    reminder_date TEXT,
    lock_user_id INTEGER REFERENCES users(id),
    lock_at TEXT,
    next_day_callback INTEGER NOT NULL DEFAULT 0,
    no_draw_days TEXT NOT NULL DEFAULT '' CHECK (no_draw_days NOT GLOB '*[^1-5]*'),
    bridging_eligible INTEGER NOT NULL DEFAULT 0,
    discharged INTEGER NOT NULL DEFAULT 0,
    enrolled_at TEXT NOT NULL,
    discharged_at TEXT,
    updated_at TEXT NOT NULL
);
CREATE INDEX ac_records_clinic ON ac_records(clinic_id, discharged);
CREATE INDEX ac_records_next_draw ON ac_records(next_draw);
CREATE TABLE ac_memo_lines (
    patient_id INTEGER NOT NULL REFERENCES ac_records(patient_id) ON DELETE CASCADE,
    kind TEXT NOT NULL CHECK (kind IN ('INSTRUCTIONS', 'RISKS', 'PERSONS', 'REMINDER', 'BRIDGING')),
    seq INTEGER NOT NULL,
    text TEXT NOT NULL,
    PRIMARY KEY (patient_id, kind, seq)
);
)SQL",

        // 4: the visits: flowsheet, complications, appointments, orders
        R"SQL(
CREATE TABLE flowsheet_entries (
    id INTEGER PRIMARY KEY,
    patient_id INTEGER NOT NULL REFERENCES patients(id),
    entry_number INTEGER NOT NULL,
    entry_date TEXT NOT NULL,               -- the INR (or visit) date
    inr_value TEXT NOT NULL DEFAULT '',
    lab_location TEXT NOT NULL DEFAULT 'KXMC',
    lab_phone TEXT NOT NULL DEFAULT '',
    lab_fax TEXT NOT NULL DEFAULT '',
    pill_strength TEXT NOT NULL DEFAULT '',
    weekly_dose TEXT NOT NULL DEFAULT '',   -- mg, or '---' when not recorded
    mg_sun TEXT NOT NULL DEFAULT '',
    mg_mon TEXT NOT NULL DEFAULT '',
    mg_tue TEXT NOT NULL DEFAULT '',
    mg_wed TEXT NOT NULL DEFAULT '',
    mg_thu TEXT NOT NULL DEFAULT '',
    mg_fri TEXT NOT NULL DEFAULT '',
    mg_sat TEXT NOT NULL DEFAULT '',
    patient_notice TEXT NOT NULL DEFAULT '',
    encounter_datetime TEXT NOT NULL DEFAULT '',
    entered_by INTEGER REFERENCES users(id),
    indication TEXT NOT NULL DEFAULT '',
    inr_goal TEXT NOT NULL DEFAULT '',
    draw_timing INTEGER NOT NULL DEFAULT 0 CHECK (draw_timing IN (0, 1, 2, 3)),
    save_mode TEXT NOT NULL DEFAULT 'SAVE' CHECK (save_mode IN ('SAVE', 'TEMPSAVE')),
    deleted INTEGER NOT NULL DEFAULT 0,
    filed_at TEXT NOT NULL,
    UNIQUE (patient_id, entry_number)
);
CREATE INDEX flowsheet_patient_date ON flowsheet_entries(patient_id, entry_date);
-- at most one unfinished (temporarily saved) visit per patient
CREATE UNIQUE INDEX flowsheet_one_tempsave ON flowsheet_entries(patient_id)
    WHERE save_mode = 'TEMPSAVE' AND deleted = 0;
CREATE TABLE flowsheet_comments (
    entry_id INTEGER NOT NULL REFERENCES flowsheet_entries(id) ON DELETE CASCADE,
    seq INTEGER NOT NULL,
    text TEXT NOT NULL,
    PRIMARY KEY (entry_id, seq)
);
CREATE TABLE visit_letters (
    entry_id INTEGER NOT NULL REFERENCES flowsheet_entries(id) ON DELETE CASCADE,
    seq INTEGER NOT NULL,
    text TEXT NOT NULL,
    PRIMARY KEY (entry_id, seq)
);
CREATE TABLE complications (
    id INTEGER PRIMARY KEY,
    patient_id INTEGER NOT NULL REFERENCES patients(id),
    entry_id INTEGER REFERENCES flowsheet_entries(id) ON DELETE CASCADE,
    event_date TEXT NOT NULL,
    score INTEGER NOT NULL CHECK (score > 0),  -- 1 per major box, 10 minor, 100 thrombotic
    text TEXT NOT NULL,                        -- "^"-separated lines as filed
    filed_by INTEGER REFERENCES users(id),
    filed_at TEXT NOT NULL,
    removed INTEGER NOT NULL DEFAULT 0,
    removed_by INTEGER REFERENCES users(id),
    removed_at TEXT
);
CREATE INDEX complications_patient ON complications(patient_id, event_date);
CREATE INDEX complications_entry ON complications(entry_id);
CREATE TABLE flowsheet_audit (
    id INTEGER PRIMARY KEY,
    entry_id INTEGER NOT NULL REFERENCES flowsheet_entries(id) ON DELETE CASCADE,
    patient_id INTEGER NOT NULL REFERENCES patients(id),
    action TEXT NOT NULL CHECK (action IN ('EDIT', 'DELETE', 'REMOVE COMPLICATIONS')),
    user_id INTEGER REFERENCES users(id),
    at TEXT NOT NULL,
    old_date TEXT, old_inr TEXT, old_notice TEXT, old_weekly_dose TEXT, old_comments TEXT,
    new_date TEXT, new_inr TEXT, new_notice TEXT, new_weekly_dose TEXT, new_comments TEXT
);
CREATE INDEX flowsheet_audit_entry ON flowsheet_audit(entry_id, at);
CREATE TABLE appointments (
    id INTEGER PRIMARY KEY,
    patient_id INTEGER NOT NULL REFERENCES patients(id),
    clinic_id INTEGER NOT NULL REFERENCES clinics(id),
    appt_at TEXT NOT NULL,
    status TEXT NOT NULL DEFAULT 'SCHEDULED'
        CHECK (status IN ('SCHEDULED', 'KEPT', 'MISSED', 'CANCELLED')),
    created_by INTEGER REFERENCES users(id),
    created_at TEXT NOT NULL
);
CREATE INDEX appointments_clinic ON appointments(clinic_id, appt_at);
CREATE INDEX appointments_patient ON appointments(patient_id, appt_at);
CREATE TABLE lab_orders (
    id INTEGER PRIMARY KEY,
    patient_id INTEGER NOT NULL REFERENCES patients(id),
    provider_id INTEGER NOT NULL REFERENCES users(id),
    entered_by INTEGER REFERENCES users(id),
    kind TEXT NOT NULL CHECK (kind IN ('INR', 'CBC')),
    order_item TEXT NOT NULL,
    location TEXT NOT NULL DEFAULT '',
    draw_date TEXT NOT NULL,
    draw_time TEXT NOT NULL DEFAULT '',     -- HH:MM when the clinic books times
    status TEXT NOT NULL DEFAULT 'PENDING' CHECK (status IN ('PENDING', 'COMPLETE', 'DISCONTINUED')),
    created_at TEXT NOT NULL
);
CREATE INDEX lab_orders_patient ON lab_orders(patient_id, draw_date);
)SQL",

        // 5: documents, encounters and the diagnosis lexicon
        R"SQL(
CREATE TABLE note_titles (
    name TEXT PRIMARY KEY,
    requires_cosignature INTEGER NOT NULL DEFAULT 0  -- for authors without the QWES key
);
CREATE TABLE notes (
    id INTEGER PRIMARY KEY,
    patient_id INTEGER NOT NULL REFERENCES patients(id),
    title TEXT NOT NULL,
    author_id INTEGER NOT NULL REFERENCES users(id),
    encounter_location TEXT NOT NULL DEFAULT '',
    encounter_datetime TEXT NOT NULL DEFAULT '',
    encounter_class TEXT NOT NULL DEFAULT '',
    status TEXT NOT NULL DEFAULT 'UNSIGNED'
        CHECK (status IN ('UNSIGNED', 'UNCOSIGNED', 'SIGNED', 'DELETED')),
    cosigner_id INTEGER REFERENCES users(id),
    signed_by INTEGER REFERENCES users(id),
    signed_at TEXT,
    cosigned_at TEXT,
    consult_id INTEGER,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);
CREATE INDEX notes_patient ON notes(patient_id, created_at);
CREATE INDEX notes_cosigner ON notes(cosigner_id, status);
CREATE TABLE note_lines (
    note_id INTEGER NOT NULL REFERENCES notes(id) ON DELETE CASCADE,
    seq INTEGER NOT NULL,
    text TEXT NOT NULL,
    PRIMARY KEY (note_id, seq)
);
CREATE TABLE consults (
    id INTEGER PRIMARY KEY,
    patient_id INTEGER NOT NULL REFERENCES patients(id),
    service TEXT NOT NULL,
    requested_at TEXT NOT NULL,
    requested_by INTEGER REFERENCES users(id),
    reason TEXT NOT NULL DEFAULT '',
    status TEXT NOT NULL DEFAULT 'PENDING' CHECK (status IN ('PENDING', 'COMPLETE', 'CANCELLED')),
    note_id INTEGER REFERENCES notes(id),
    completed_by INTEGER REFERENCES users(id),
    completed_at TEXT
);
CREATE INDEX consults_patient ON consults(patient_id, service, status);
CREATE TABLE encounters (
    id INTEGER PRIMARY KEY,
    patient_id INTEGER NOT NULL REFERENCES patients(id),
    provider_id INTEGER REFERENCES users(id),
    cosigner_id INTEGER REFERENCES users(id),
    location TEXT NOT NULL DEFAULT '',
    encounter_datetime TEXT NOT NULL,
    encounter_class TEXT NOT NULL DEFAULT '',
    visit_code TEXT NOT NULL DEFAULT '',
    credit_code TEXT NOT NULL DEFAULT '',
    diagnosis_code TEXT NOT NULL DEFAULT '',
    filed_indication TEXT NOT NULL DEFAULT '',
    auto_primary_code TEXT NOT NULL DEFAULT '',
    auto_primary_text TEXT NOT NULL DEFAULT '',
    auto_secondary_code TEXT NOT NULL DEFAULT '',
    auto_secondary_text TEXT NOT NULL DEFAULT '',
    filed_by INTEGER REFERENCES users(id),
    filed_at TEXT NOT NULL
);
CREATE INDEX encounters_patient ON encounters(patient_id, encounter_datetime);
CREATE TABLE encounter_sc_answers (
    encounter_id INTEGER NOT NULL REFERENCES encounters(id) ON DELETE CASCADE,
    condition TEXT NOT NULL CHECK (condition IN ('SC','AO','IR','EC','MST','HNC','CV','SHAD')),
    answer INTEGER NOT NULL CHECK (answer IN (-1, 0, 1)),
    PRIMARY KEY (encounter_id, condition)
);
CREATE TABLE lex_concepts (
    id INTEGER PRIMARY KEY,                 -- the code's internal number
    code_system TEXT NOT NULL CHECK (code_system IN ('ICD-10-CM', 'ICD-9-CM', 'SNOMED CT')),
    code TEXT NOT NULL,
    display TEXT NOT NULL,
    target_system TEXT NOT NULL DEFAULT '',
    target_code TEXT NOT NULL DEFAULT '',
    parent_id INTEGER REFERENCES lex_concepts(id),
    selectable INTEGER NOT NULL DEFAULT 1,  -- 0 for category headings
    active_from TEXT,
    active_until TEXT,
    frequency INTEGER NOT NULL DEFAULT 0,
    UNIQUE (code_system, code)
);
CREATE INDEX lex_concepts_parent ON lex_concepts(parent_id);
CREATE TABLE lex_words (
    word TEXT NOT NULL,                     -- upper case
    concept_id INTEGER NOT NULL REFERENCES lex_concepts(id) ON DELETE CASCADE,
    PRIMARY KEY (word, concept_id)
) WITHOUT ROWID;
)SQL",

        // 6: the identity at the single sign-on token service a user is bound to
        R"SQL(
ALTER TABLE users ADD COLUMN token_sid TEXT;
CREATE UNIQUE INDEX users_token_sid ON users(token_sid) WHERE token_sid IS NOT NULL;
)SQL",

        // 7: record locks released by someone other than their holder
        R"SQL(
CREATE TABLE lock_releases (
    id INTEGER PRIMARY KEY,
    patient_id INTEGER NOT NULL REFERENCES patients(id),
    holder_id INTEGER REFERENCES users(id),
    locked_at TEXT NOT NULL DEFAULT '',
    released_by INTEGER NOT NULL REFERENCES users(id),
    released_at TEXT NOT NULL
);
CREATE INDEX lock_releases_patient ON lock_releases(patient_id, released_at);
)SQL",

        // 8: wrong verify codes at a change and wrong electronic signature codes,
        // each counted and locked on its own; and who opened which patient's record
        R"SQL(
ALTER TABLE users ADD COLUMN cvc_failed INTEGER NOT NULL DEFAULT 0;
ALTER TABLE users ADD COLUMN cvc_locked_until TEXT;
ALTER TABLE users ADD COLUMN esig_failed INTEGER NOT NULL DEFAULT 0;
ALTER TABLE users ADD COLUMN esig_locked_until TEXT;
CREATE TABLE record_access (
    id INTEGER PRIMARY KEY,
    patient_id INTEGER NOT NULL REFERENCES patients(id),
    user_id INTEGER NOT NULL REFERENCES users(id),
    opened_at TEXT NOT NULL,
    address TEXT NOT NULL DEFAULT '',       -- the connection's remote address
    workstation TEXT NOT NULL DEFAULT '',   -- the name the client gave for itself
    routine TEXT NOT NULL DEFAULT ''
);
CREATE INDEX record_access_patient ON record_access(patient_id, opened_at);
CREATE INDEX record_access_user ON record_access(user_id, opened_at);
CREATE TRIGGER record_access_kept_update BEFORE UPDATE ON record_access
BEGIN SELECT RAISE(ABORT, 'the record access log cannot be changed'); END;
CREATE TRIGGER record_access_kept_delete BEFORE DELETE ON record_access
BEGIN SELECT RAISE(ABORT, 'the record access log cannot be changed'); END;
)SQL",
        // 9: the longest interval between two INRs that time in range still counts
        "ALTER TABLE clinics ADD COLUMN ttr_gap_days INTEGER NOT NULL DEFAULT 56 "
        "CHECK (ttr_gap_days BETWEEN 1 AND 3650);",
        // 10: a start of treatment not known as a date: "pending", "refused" or "unknown"
        "ALTER TABLE ac_records ADD COLUMN start_note TEXT;",
    };
    // Several rules are kept by the tables themselves. Partial unique indexes allow one default
    // division per user and one unfinished visit per patient; a visit marked deleted leaves that
    // index, so a new one can be started. UNIQUE columns such as access_lookup still accept many
    // NULLs in SQLite, so several users may be without an access code. A column added later needs
    // a default other than NULL if it is NOT NULL, and cannot be declared UNIQUE, so token_sid
    // gets its uniqueness from a separate index.
    return m;
}

// The key of the access-code lookup hash. It is random per database so a
// stolen table of lookup hashes cannot be matched against a precomputed list.
void EnsureLookupSecret(TStore& store) {
    {
        // Looks first so that an existing secret is kept. A lookup hash made with one secret does
        // not match the hash of the same code under another, so replacing the secret would leave
        // users unfindable by access code until their codes were set again. The lookup hashes
        // could not be recomputed from the database, since it does not hold the codes themselves.
        TStmt s = store.Prepare("SELECT 1 FROM server_param WHERE name = 'ACCESS LOOKUP SECRET'");
        // Only the presence of the row counts here. Its value is checked where it is used:
        // AccessLookupKey throws when it is not hex of the full key length.
        if (s.Step())
            return;
    }
    // libsodium has to be initialised before randombytes_buf is used. sodium_init returns 0 the
    // first time, 1 when it has already run and -1 on failure, so only a negative result is an
    // error, and a call after InitCodes is allowed.
    if (sodium_init() < 0)
        throw EStoreError("libsodium could not be initialised");
    // AccessLookupKey accepts exactly this many bytes after decoding the hex, so the key length
    // must be changed in both places or in neither.
    unsigned char key[crypto_generichash_KEYBYTES];
    randombytes_buf(key, sizeof key);
    // Two hex digits per byte and one place for the closing NUL that sodium_bin2hex writes: a
    // 32-byte key gives 64 digits in a buffer of 65.
    char hex[sizeof key * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, key, sizeof key);
    // The raw key is not needed once its hex form exists. A plain memset on a buffer that is not
    // read again may be dropped by the compiler; sodium_memzero is not.
    sodium_memzero(key, sizeof key);
    store.InTransaction([&] {
        // The SELECT above ran outside this transaction, so another process may have stored its
        // secret in between. The name is the primary key, so OR IGNORE then keeps the row that is
        // there and drops this key without an error. AccessLookupKey reads the table on each call,
        // so both processes go on with the same secret.
        store.Prepare("INSERT OR IGNORE INTO server_param(name, value) VALUES ('ACCESS LOOKUP SECRET', ?)")
            .Bind(1, QString::fromLatin1(hex))
            .Run();
    });
    // Wiped only after the transaction, because the lambda captures hex by reference and reads it
    // while it runs.
    sodium_memzero(hex, sizeof hex);
}
} // namespace

int StoreSchemaVersion() {
    // This is the version the program brings a database to, not the one a given database has. It
    // is the number of scripts, 10 with the list above, so appending a script raises it with
    // nothing else to change.
    return int(Migrations().size());
}

// Can be called on a new, an older or an up-to-date database; on the last it runs no script and
// only looks for the lookup secret. When a script throws, the steps committed before it stay, so
// the next call goes on from the version reached.
void MigrateStore(TStore& store) {
    // This table stands outside the numbered scripts because it must exist before the first
    // version can be read. It starts without a row, and that is what marks a database as version
    // 0.
    store.Exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
    const auto& m = Migrations();
    // One script at most per pass. On a new database the passes see version 0, 1, 2 and so on to
    // 9, each running one script, and the next pass sees 10 and leaves the loop. A database at
    // version 8 runs only m[8] and m[9]. The version is read afresh each time instead of being
    // counted here, so steps done by another process are taken into account.
    for (;;) {
        qint64 version = 0;
        {
            // The braces destroy this statement before the transaction below begins, so that an
            // unfinished SELECT does not hold a read open while the schema is being changed. The
            // number read here is only a first look, taken outside that transaction, and is
            // checked again inside it.
            TStmt s = store.Prepare("SELECT version FROM schema_version");
            if (s.Step())
                version = s.Int(0);
        }
        // A version above the length of the list means that scripts unknown to this program have
        // changed the tables, for example 11 against a list of 10. There are no scripts for going
        // back, so it stops before the schema or the secret is touched. The cast keeps the
        // comparison signed, as m.size() is unsigned.
        if (version > qint64(m.size()))
            throw EStoreError("the database was written by a newer tolvad (schema version " +
                              std::to_string(version) + ")");
        if (version == qint64(m.size()))
            break;
        // The script and the new version number belong to the same transaction. SQLite can roll
        // back CREATE and ALTER as well as data, so a step that fails midway does not leave new
        // tables behind under the old number, where the next attempt would stop at a table that
        // already exists.
        store.InTransaction([&] {
            // Another process may have migrated while we waited for the write lock.
            TStmt again = store.Prepare("SELECT version FROM schema_version");
            qint64 now = again.Step() ? again.Int(0) : 0;
            // Two processes starting at once may both read 4 at first. One runs m[4] and stores 5;
            // the other then reads 5 here, sees that it differs from its 4, and leaves. Running
            // m[4] twice would fail on CREATE TABLE note_titles. The return ends only the lambda,
            // so the loop goes round again and reads the version afresh.
            if (now != version)
                return;
            // The version counts the scripts already run, so it is also the index of the next one:
            // at version 8 this runs m[8], which adds ttr_gap_days.
            store.Exec(m[size_t(version)]);
            // The first step has to insert the row and the later ones update it. An UPDATE on the
            // empty table would change nothing and report no error, and the loop would then run
            // m[0] again and fail on the existing server_param. The UPDATE needs no WHERE because
            // the table holds this one row.
            if (version == 0)
                store.Prepare("INSERT INTO schema_version(version) VALUES (1)").Run();
            else
                store.Prepare("UPDATE schema_version SET version = ?").Bind(1, version + 1).Run();
        });
    }
    // Reached only when the database is at the current version, so server_param exists. This is
    // not one of the scripts because the value must be random and a script is fixed text. A
    // database whose secret row is missing gets one here even when no script was due.
    EnsureLookupSecret(store);
}
