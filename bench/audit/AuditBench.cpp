// The audit trail's and the signatures' speed on SQLite, the default engine:
// one append, a walk along 100,000 entries, signing and checking one record,
// and, apart, the passphrase's key derivation at the cost the program seals
// with. Yardstick: SHA-256 of the same canonical texts alone.
#include "audit/AuditTrail.h"
#include "audit/Signing.h"
#include "catalogue/Catalogue.h"
#include "catalogue/SqlUtil.h"

#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A folder under the system temp directory, named with the process id so two bench runs at once
// never share catalogue files; it is made on construction and removed with everything in it on
// destruction.
struct ScratchFolder
{
    fs::path path =
        fs::temp_directory_path() / ("quorvel-audit-bench-" + std::to_string(::getpid()));
    ScratchFolder() { fs::create_directories(path); }
    ~ScratchFolder()
    {
        // The error_code overload keeps remove_all from throwing while the static is destroyed at
        // exit; a failed removal is simply left behind.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

const fs::path& BenchFolder()
{
    // Made on the first call, so the folder exists before any catalogue file is opened in it;
    // since LongTrail's static finishes constructing after this one, it is destroyed first,
    // closing its catalogue before the folder goes.
    static const ScratchFolder folder;
    return folder.path;
}

AuditActor Actor()
{
    // The same six values LongTrail binds by hand into the os_user through edition columns, so its
    // rows carry this actor.
    return {"bench", "host", "", "audit_bench", "1.0.0", "en"};
}

// The serial cycles through 97 values (i = 100 gives "SN3"), the file path is distinct for each i,
// and the hash and both changes stay fixed, so each entry's canonical text has about the same
// length.
AuditEntry TypicalEntry(std::int64_t i)
{
    AuditEntry e;
    e.action = AuditAction::SetParameters;
    e.model = "LQ4720";
    e.serial = "SN" + std::to_string(i % 97);
    e.file = "/home/lab/records/run-" + std::to_string(i) + ".LQRec";
    e.sha256 = std::string(64, 'a');
    e.changes = {{"Interval", "60 s", "120 s"}, {"Test Name", "Cold room", "Cold room 2"}};
    e.reason = "weekly check";
    return e;
}

struct OpenTrail
{
    std::unique_ptr<Catalogue> catalogue;
    std::unique_ptr<AuditTrail> trail;
};

// Each name gets its own SQLite file in the bench folder, so the append and verify benchmarks
// never see each other's entries.
OpenTrail Open(const std::string& name)
{
    OpenTrail t;
    const fs::path file = BenchFolder() / (name + ".sqlite");
    std::string error;
    t.catalogue = Catalogue::Open(file.string(), &error);
    if (t.catalogue) {
        // The trail is opened only over an open catalogue; `error` then holds the cause of
        // whichever step failed first.
        t.trail = AuditTrail::Open(*t.catalogue, Actor(), &error);
    }
    if (!t.trail) {
        std::fprintf(stderr, "cannot open the trail: %s\n", error.c_str());
        // Aborting here lets every benchmark dereference `trail` without a check.
        std::abort();
    }
    return t;
}

void BM_AppendEntry(benchmark::State& state)
{
    OpenTrail t = Open("append");
    std::int64_t i = 0;
    for (auto _ : state) {
        AuditEntry e = TypicalEntry(++i);
        // A failed append ends the run and reports the trail's own last error instead of timing
        // failures.
        if (!t.trail->Append(e)) {
            state.SkipWithError(t.trail->LastError().c_str());
            break;
        }
    }
}
BENCHMARK(BM_AppendEntry)->Unit(benchmark::kMillisecond);

// 100,000 chained entries written in one transaction, as Append would write
// them one by one (which would take the fixture minutes).
OpenTrail& LongTrail()
{
    // Built once on the first call, so the 100,000 rows are written once however often the verify
    // benchmark is repeated, and never inside its timed loop.
    static OpenTrail t = [] {
        OpenTrail made = Open("verify");
        // The chain starts at the genesis hash; each entry's hash covers the previous hash and its
        // own canonical text, and `prev` carries it to the next entry.
        std::string prev = AuditGenesisHash();
        // The lambda returns false at the first failed insert and true only after all 100,000 went
        // in.
        made.catalogue->WriteTransaction([&] {
            QSqlQuery q(made.catalogue->Connection());
            q.prepare("INSERT INTO audit_entries (seq, utc_ms, offset_s, os_user, host, db_role,"
                      " program, version, edition, action, outcome, model, serial, file, sha256,"
                      " samples, changes, reason, cause, prev_hash, hash) VALUES"
                      " (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
            for (std::int64_t i = 1; i <= 100000; ++i) {
                AuditEntry e = TypicalEntry(i);
                e.seq = i;
                // Entries lie one second apart: i = 1 gives 1,797,500,001,000 ms.
                e.utcMs = 1'797'500'000'000 + i * 1000;
                e.actor = Actor();
                e.prevHash = prev;
                // The changes JSON is made once and used both for the hash and for the stored
                // column, so the stored text is exactly what was hashed.
                const std::string changes = AuditChangesJson(e.changes);
                e.hash = AuditChainHash(prev, AuditCanonicalText(e, changes));
                prev = e.hash;
                // Twenty-one values for the twenty-one placeholders, in column order; the verify
                // benchmark stops with an error unless these rows read back as an intact chain of
                // exactly 100,000 entries.
                const QVariantList values{qint64(e.seq),
                                          qint64(e.utcMs),
                                          0,
                                          "bench",
                                          "host",
                                          "",
                                          "audit_bench",
                                          "1.0.0",
                                          "en",
                                          "set-parameters",
                                          "done",
                                          SqlText(e.model),
                                          SqlText(e.serial),
                                          SqlText(e.file),
                                          SqlText(e.sha256),
                                          qint64(-1),
                                          SqlText(changes),
                                          SqlText(e.reason),
                                          "",
                                          SqlText(e.prevHash),
                                          SqlText(e.hash)};
                // Bound by position, 0 to 20, matching the placeholders.
                for (int k = 0; k < values.size(); ++k) {
                    q.bindValue(k, values[k]);
                }
                if (!q.exec()) {
                    return false;
                }
            }
            return true;
        });
        return made;
    }();
    return t;
}

void BM_VerifyHundredThousand(benchmark::State& state)
{
    OpenTrail& t = LongTrail();
    for (auto _ : state) {
        const AuditVerdict verdict = t.trail->Verify();
        // The count is checked too, so a shorter intact trail is also reported.
        if (!verdict.intact || verdict.entries != 100000) {
            state.SkipWithError(verdict.problem.c_str());
            break;
        }
    }
}
BENCHMARK(BM_VerifyHundredThousand)->Unit(benchmark::kMillisecond);

// Yardstick: hashing the same 100,000 canonical texts, nothing read.
void BM_YardstickHashHundredThousand(benchmark::State& state)
{
    // All texts are built before the timed loop, so it measures chain hashing alone, with nothing
    // read from the database.
    std::vector<std::string> texts;
    for (std::int64_t i = 1; i <= 100000; ++i) {
        const AuditEntry e = TypicalEntry(i);
        texts.push_back(AuditCanonicalText(e, AuditChangesJson(e.changes)));
    }
    for (auto _ : state) {
        // Each iteration restarts from the genesis hash and hashes the whole chain again.
        std::string prev = AuditGenesisHash();
        for (const std::string& text : texts) {
            prev = AuditChainHash(prev, text);
        }
        benchmark::DoNotOptimize(prev);
    }
}
BENCHMARK(BM_YardstickHashHundredThousand)->Unit(benchmark::kMillisecond);

// One record signed once its key is unsealed: the statement signed, its line
// made; and one statement checked. The derivation is measured apart.
void BM_SignAndCheckOneRecord(benchmark::State& state)
{
    SealedKey sealed;
    // Sealed at the test cost so setup is quick; the interactive cost is timed in the next
    // benchmark.
    MakeSealedKey("bench", KdfCost::TestOnly(), &sealed);
    SecretKey key;
    std::string error;
    UnsealKey(sealed, "bench", &key, &error);
    const std::string fingerprint = SigningFingerprint(sealed.publicKey);
    // Returns the one public key whatever fingerprint is asked for.
    const KeyLookup lookup = [&](const std::string&) { return std::optional(sealed.publicKey); };
    const std::string sha = Sha256Hex("record");
    for (auto _ : state) {
        // Built anew each iteration with an empty signature; 3600 s is the signer's offset, shown
        // as UTC+01:00, and the reason is empty.
        SignatureStatement s{sha,  SignMeaning::Approved, "Jane Doe", 1'797'500'000,
                             3600, fingerprint,           "",         {}};
        SignStatement(s, key);
        // The line is parsed back and checked against the same content hash, so the full signed
        // path is timed.
        const SignatureCheck check = CheckStatement(StatementLine(s), sha, lookup);
        benchmark::DoNotOptimize(check.state);
    }
}
BENCHMARK(BM_SignAndCheckOneRecord)->Unit(benchmark::kMicrosecond);

void BM_KeyDerivationInteractive(benchmark::State& state)
{
    SealedKey sealed;
    // Sealed at the cost the program uses; each iteration's UnsealKey runs that derivation again.
    MakeSealedKey("bench", KdfCost::Interactive(), &sealed);
    for (auto _ : state) {
        SecretKey key;
        std::string error;
        benchmark::DoNotOptimize(UnsealKey(sealed, "bench", &key, &error));
    }
}
// A fixed five iterations bounds the run's length whatever the derivation takes.
BENCHMARK(BM_KeyDerivationInteractive)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
