// The audit trail's rules, run on SQLite and on PostgreSQL alike.
#include "audit/AuditTrail.h"

#include "catalogue/Catalogue.h"
#include "tests/catalogue/CatalogueEngine.h"

#include <QSqlError>
#include <QSqlQuery>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

bool IsPostgres()
{
    // EngineName picks the backend the whole suite runs on. Tests branch on it where SQLite and
    // PostgreSQL guard the table differently.
    return std::strcmp(EngineName(), "PostgreSQL") == 0;
}

AuditActor Tester()
{
    // osUser "alice" is what the round-trip test reads back and what the user filter matches.
    return {"alice", "lab-pc", "", "quorvel-cli", "1.0.0", "en"};
}

struct OpenTrail
{
    // The setting is kept so Tamper and the reopen test can connect to the same catalogue again.
    std::string setting;
    std::unique_ptr<Catalogue> catalogue;
    // Members are destroyed in reverse order, so the trail goes before the catalogue it was opened
    // on.
    std::unique_ptr<AuditTrail> trail;
};

// Uses EXPECT because this returns a value. If the catalogue fails to open, the trail stays null,
// and callers stop with ASSERT_TRUE(t.trail).
OpenTrail Open(const std::string& name)
{
    OpenTrail t;
    t.setting = FreshCatalogueSetting(name);
    std::string error;
    t.catalogue = Catalogue::Open(t.setting, &error);
    EXPECT_NE(t.catalogue, nullptr) << error;
    if (t.catalogue) {
        t.trail = AuditTrail::Open(*t.catalogue, Tester(), &error);
        EXPECT_NE(t.trail, nullptr) << error;
    }
    return t;
}

AuditEntry Entry(AuditAction action, std::string serial = "S-1", std::string file = {})
{
    AuditEntry e;
    e.action = action;
    e.serial = std::move(serial);
    e.file = std::move(file);
    return e;
}

void AppendSome(AuditTrail& trail, int count)
{
    for (int i = 0; i < count; ++i) {
        AuditEntry e = Entry(AuditAction::ReadParameters, "S-" + std::to_string(i));
        // An ASSERT in a void helper returns from the helper only, so the test goes on with fewer
        // entries. Serials run S-0, S-1 and so on.
        ASSERT_TRUE(trail.Append(e)) << trail.LastError();
    }
}

// Runs SQL as someone who gets past the trail's guards: on SQLite whoever
// can drop its triggers, on PostgreSQL a superuser who switches them off.
bool Tamper(const std::string& setting, const std::vector<std::string>& statements)
{
    bool ok = true;
    {
        QSqlDatabase db = RawConnection(setting, "tamper");
        QSqlQuery q(db);
        if (IsPostgres()) {
            // Replica mode stops ordinary triggers for this session only, so the guards come back
            // for the trail's own connection.
            ok = q.exec("SET session_replication_role = replica");
        } else {
            ok = q.exec("DROP TRIGGER audit_entries_no_update") &&
                 q.exec("DROP TRIGGER audit_entries_no_delete");
        }
        for (const std::string& sql : statements) {
            // The && skips every statement after the first failure, and each skipped one is still
            // reported through EXPECT_TRUE with the last error.
            ok = ok && q.exec(QString::fromStdString(sql));
            EXPECT_TRUE(ok) << sql << ": " << q.lastError().text().toStdString();
        }
        db.close();
    }
    // Called after the block, once no QSqlDatabase copy of "tamper" is left.
    QSqlDatabase::removeDatabase("tamper");
    return ok;
}

TEST(AuditTrailTest, EntriesComeBackExactlyAndChainedInOrder)
{
    OpenTrail t = Open("RoundTrip");
    ASSERT_TRUE(t.trail);
    AuditEntry set = Entry(AuditAction::SetParameters, "LQ-0042");
    set.model = "LQ310";
    // Quotes, newlines, an umlaut, CJK characters and an emoji, to check that changes and reason
    // come back byte for byte.
    set.changes = {{"Test Name", "Run \"A\"", "Läuf\n二号 🌡"}, {"Interval", "60 s", "120 s"}};
    set.reason = "customer's \"urgent\"\nrequest — 温度";
    ASSERT_TRUE(t.trail->Append(set)) << t.trail->LastError();
    AuditEntry failed = Entry(AuditAction::SetTime, "LQ-0042");
    failed.outcome = AuditOutcome::Failed;
    failed.cause = "no answer within the time-out";
    ASSERT_TRUE(t.trail->Append(failed));

    const std::vector<AuditEntry> all = t.trail->List();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], set);
    EXPECT_EQ(all[1], failed);
    EXPECT_EQ(all[0].seq, 1);
    // The first entry links to the genesis hash, and each later prevHash equals the hash of the
    // entry before it.
    EXPECT_EQ(all[0].prevHash, AuditGenesisHash());
    EXPECT_EQ(all[1].prevHash, all[0].hash);
    EXPECT_EQ(all[0].actor.osUser, "alice");
    EXPECT_EQ(all[0].actor.dbRole.empty(), !IsPostgres());
    EXPECT_GT(all[0].utcMs, 0);

    const AuditVerdict verdict = t.trail->Verify();
    EXPECT_TRUE(verdict.intact) << verdict.problem;
    EXPECT_EQ(verdict.entries, 2);
}

TEST(AuditTrailTest, FiltersNarrowTheListing)
{
    OpenTrail t = Open("Filters");
    ASSERT_TRUE(t.trail);
    AuditEntry old = Entry(AuditAction::Download, "A1", "/data/a.LQRec");
    // Only this entry gets a fixed time, 1'000'000 ms, below the 2'000'000 bound. So "since"
    // yields seqs 2 and 3, and "until" yields 1.
    old.utcMs = 1'000'000;
    old.sha256 = std::string(64, 'a');
    AuditEntry opened = Entry(AuditAction::OpenRecord, "", "/elsewhere/renamed.LQRec");
    opened.sha256 = std::string(64, 'a');
    AuditEntry other = Entry(AuditAction::Stop, "B2");
    // The append order fixes the seqs at 1, 2 and 3.
    for (AuditEntry* e : {&old, &opened, &other}) {
        ASSERT_TRUE(t.trail->Append(*e));
    }
    struct Case
    {
        const char* what;
        AuditFilter filter;
        std::vector<std::int64_t> seqs;
    };
    const std::vector<Case> cases{
        {"serial", {.serial = "B2"}, {3}},
        {"action", {.action = "download"}, {1}},
        {"since", {.sinceMs = 2'000'000}, {2, 3}},
        {"until", {.untilMs = 2'000'000}, {1}},
        {"user", {.user = "alice"}, {1, 2, 3}},
        {"nobody", {.user = "bob"}, {}},
        // The same content under another name is the same object.
        {"file by hash", {.file = "/data/a.LQRec", .sha256 = std::string(64, 'a')}, {1, 2}},
        {"file by name", {.file = "/data/a.LQRec"}, {1}},
    };
    for (const Case& c : cases) {
        std::vector<std::int64_t> seqs;
        for (const AuditEntry& e : t.trail->List(c.filter)) {
            seqs.push_back(e.seq);
        }
        EXPECT_EQ(seqs, c.seqs) << c.what;
    }
}

TEST(AuditTrailTest, TheProgramsRoleCannotChangeOrRemoveEntries)
{
    OpenTrail t = Open("AppendOnly");
    ASSERT_TRUE(t.trail);
    AppendSome(*t.trail, 3);
    // The trail's own connection, acting as the program does. Both statements must fail, and the
    // trail stays whole.
    QSqlQuery q(t.catalogue->Connection());
    for (const char* sql : {"DELETE FROM audit_entries WHERE seq = 3",
                            "UPDATE audit_entries SET reason = 'x' WHERE seq = 1"}) {
        EXPECT_FALSE(q.exec(sql)) << sql;
    }
    if (IsPostgres()) {
        // TRUNCATE is tried only on PostgreSQL.
        EXPECT_FALSE(q.exec("TRUNCATE audit_entries"));
    }
    EXPECT_EQ(t.trail->List().size(), 3u);
    EXPECT_TRUE(t.trail->Verify().intact);
}

TEST(AuditTrailTest, VerifyNamesTheFirstEntryThatWasTamperedWith)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> sql;
        std::int64_t firstBad;
    };
    // In "rehashed edit", a new hash still breaks the link to entry 3. In "reordered", seqs 2 and
    // 3 swap through -2, and the first wrong link is at seq 2.
    const std::vector<Case> cases{
        {"edited reason", {"UPDATE audit_entries SET reason = 'nothing' WHERE seq = 3"}, 3},
        {"edited serial", {"UPDATE audit_entries SET serial = 'S-9' WHERE seq = 2"}, 2},
        {"edited action", {"UPDATE audit_entries SET action = 'stop' WHERE seq = 4"}, 4},
        {"rehashed edit",
         {"UPDATE audit_entries SET serial = 'X', hash = '" + std::string(64, 'f') +
          "' WHERE seq = 2"},
         2},
        {"removed", {"DELETE FROM audit_entries WHERE seq = 3"}, 3},
        {"reordered",
         {"UPDATE audit_entries SET seq = -2 WHERE seq = 2",
          "UPDATE audit_entries SET seq = 2 WHERE seq = 3",
          "UPDATE audit_entries SET seq = 3 WHERE seq = -2"},
         2},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets a fresh catalogue under its own name, so one case's edits cannot reach
        // another.
        OpenTrail t = Open("Tamper" + std::to_string(++n));
        ASSERT_TRUE(t.trail);
        AppendSome(*t.trail, 5);
        ASSERT_TRUE(Tamper(t.setting, c.sql)) << c.what;
        const AuditVerdict verdict = t.trail->Verify();
        EXPECT_FALSE(verdict.intact) << c.what;
        EXPECT_EQ(verdict.firstBad, c.firstBad) << c.what << ": " << verdict.problem;
        EXPECT_FALSE(verdict.problem.empty()) << c.what;
    }
}

TEST(AuditTrailTest, TheNewestEntryCannotVanishUnnoticed)
{
    OpenTrail t = Open("CutShort");
    ASSERT_TRUE(t.trail);
    AppendSome(*t.trail, 4);
    // On PostgreSQL the program's role cannot delete entries at all, so there is nothing more to
    // check.
    if (IsPostgres()) {
        QSqlQuery q(t.catalogue->Connection());
        EXPECT_FALSE(q.exec("DELETE FROM audit_entries WHERE seq = 4"));
        return;
    }
    // SQLite: the chain alone cannot tell; the head beside the file does.
    ASSERT_TRUE(Tamper(t.setting, {"DELETE FROM audit_entries WHERE seq = 4"}));
    const AuditVerdict verdict = t.trail->Verify();
    EXPECT_FALSE(verdict.intact);
    EXPECT_EQ(verdict.firstBad, 4);
}

TEST(AuditTrailTest, AppendsGoOnAfterTheCatalogueIsOpenedAgain)
{
    OpenTrail t = Open("Reopen");
    ASSERT_TRUE(t.trail);
    AppendSome(*t.trail, 2);
    // The trail is released before its catalogue. Opening both again must continue the chain at
    // seq 3 and still verify.
    t.trail.reset();
    t.catalogue.reset();
    std::string error;
    auto catalogue = Catalogue::Open(t.setting, &error);
    ASSERT_TRUE(catalogue) << error;
    auto again = AuditTrail::Open(*catalogue, Tester(), &error);
    ASSERT_TRUE(again) << error;
    AppendSome(*again, 1);
    EXPECT_EQ(again->List().back().seq, 3);
    EXPECT_TRUE(again->Verify().intact);
}

} // namespace
