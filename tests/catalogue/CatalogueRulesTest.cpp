// The catalogue's rules, run against the engine this program links (SQLite or
// a PostgreSQL server of its own).
#include "analysis/RunStats.h"
#include "catalogue/Catalogue.h"
#include "catalogue/CatalogueSchema.h"
#include "tests/catalogue/CatalogueEngine.h"
#include "tests/catalogue/RecordFixtures.h"
#include "tests/cli/CliRunner.h"
#include "tests/common/TestFolder.h"
#include "tests/common/Unprivileged.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path)
{
    // Reads the file in binary mode, so the comparisons below notice any change to its bytes.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class CatalogueRulesTest : public TestFolderFixture
{
protected:
    // The prefix names the temporary folder that TestFolderFixture creates for m_dir.
    CatalogueRulesTest() : TestFolderFixture("quorvel-catalogue-") {}

    void SetUp() override
    {
        TestFolderFixture::SetUp();
        // Each test gets its own empty catalogue, named after the running test, on whichever
        // engine the program links.
        m_setting =
            FreshCatalogueSetting(::testing::UnitTest::GetInstance()->current_test_info()->name());
        m_catalogue = Open();
        ASSERT_NE(m_catalogue, nullptr);
    }
    void TearDown() override
    {
        m_catalogue.reset();
        TestFolderFixture::TearDown();
    }

    std::unique_ptr<Catalogue> Open()
    {
        std::string error;
        // Returns null on failure; the EXPECT reports the engine and its error but does not stop
        // the test, so callers check the pointer.
        std::unique_ptr<Catalogue> catalogue = Catalogue::Open(m_setting, &error);
        EXPECT_NE(catalogue, nullptr) << EngineName() << ": " << error;
        return catalogue;
    }

    // The rows by the first path of each, so a comparison reads well.
    std::map<std::string, CatalogueEntry> ByPath(Catalogue& catalogue)
    {
        std::map<std::string, CatalogueEntry> rows;
        // Entries are keyed by the first of their paths, so each entry needs a path; two entries
        // with the same first path would leave only one in the map.
        for (CatalogueEntry& e : catalogue.List({}, true)) {
            EXPECT_FALSE(e.paths.empty());
            rows[e.paths.front().path] = std::move(e);
        }
        return rows;
    }

    std::string m_setting;
    std::unique_ptr<Catalogue> m_catalogue;
};

TEST_F(CatalogueRulesTest, KeepsWhatTheRecordSaysAndItsStatistics)
{
    RecordPlan plan;
    plan.model = DeviceLQ311;
    plan.samples = 40;
    plan.serial = "AB12";
    // Makes the values cross the limits, so the record has excursions to count.
    plan.crossLimits = true;
    const fs::path file = WriteRecord(m_dir / "runs" / "one.LQRec", plan);
    // A record whose header announces more samples than the file holds.
    RawRecord cut = RecordImage(plan);
    // Drops the last three samples' bytes while the header keeps its sample count, giving a record
    // shorter than it says.
    cut.resize(cut.size() - 3 * BytesPerSample(plan.model));
    WriteBytes(m_dir / "runs" / "cut.LQRec", std::string(cut.begin(), cut.end()));

    const IndexReport report = m_catalogue->AddFolders({m_dir / "runs"});
    // The shortened file is still read and catalogued, with its truncated flag set, rather than
    // refused.
    EXPECT_EQ(report.read, 2);
    EXPECT_EQ(report.refused, 0);
    auto rows = ByPath(*m_catalogue);
    ASSERT_EQ(rows.size(), 2u);
    const RecordSummary& r = rows.at(file.string()).record;
    EXPECT_EQ(r.model, "LQ311");
    EXPECT_EQ(r.serial, "AB12");
    EXPECT_EQ(r.testName, "Cold room");
    EXPECT_EQ(r.address, 3);
    EXPECT_EQ(r.samples, 40);
    EXPECT_EQ(r.intervalSeconds, 600);
    // The download time is one day, 86400 s, after the plan's start.
    EXPECT_EQ(r.downloadTime, plan.start + 86400);
    EXPECT_EQ(r.size, static_cast<std::int64_t>(fs::file_size(file)));
    EXPECT_EQ(r.sha256.size(), 64u);
    EXPECT_FALSE(r.truncated);
    EXPECT_TRUE(rows.at((m_dir / "runs" / "cut.LQRec").string()).record.truncated);

    // The figures are the analysis library's over the whole run.
    RawRecord image;
    const int model = ReadRecordFile(image, file);
    const TestRecord record = DecodeRecord(image, model);
    // The expected figures are computed over the full sample range [0, SampleCount()) by the
    // analysis library.
    const RunStats stats = ComputeRunStats(record, {0, record.SampleCount()});
    EXPECT_EQ(r.runStart, *stats.from);
    EXPECT_EQ(r.runEnd, *stats.to);
    int events = 0;
    ASSERT_EQ(r.channels.size(), stats.channels.size());
    for (std::size_t i = 0; i < stats.channels.size(); ++i) {
        const ChannelStats& c = stats.channels[i];
        SCOPED_TRACE(c.name);
        // Channels are matched by channel number, so the stored order need not follow the analysis
        // order.
        const auto stored = std::find_if(r.channels.begin(), r.channels.end(),
                                         [&](const auto& s) { return s.channel == c.channel; });
        ASSERT_NE(stored, r.channels.end());
        EXPECT_EQ(stored->min, c.min);
        EXPECT_EQ(stored->max, c.max);
        EXPECT_EQ(stored->mean, c.mean);
        EXPECT_EQ(stored->mkt, c.mkt);
        EXPECT_EQ(stored->unit, c.unit);
        for (const LimitStats& limit : c.limits) {
            events += limit.events;
            // A low limit is compared with the stored lowLimit and any other kind with highLimit.
            EXPECT_EQ(limit.kind == LimitKind::Low ? stored->lowLimit : stored->highLimit,
                      limit.value);
        }
    }
    EXPECT_GT(events, 0);
    // The record's excursion count equals the sum of the events over all limits of all channels.
    EXPECT_EQ(r.excursions, events);
    EXPECT_TRUE(r.channels.front().mkt.has_value());
}

TEST_F(CatalogueRulesTest, ReindexReadsOnlyWhatChangedAndNeverWritesARecord)
{
    for (int i = 0; i < 3; ++i) {
        WriteRecord(m_dir / ("r" + std::to_string(i) + ".LQRec"), {.seed = i});
    }
    const fs::path changed = m_dir / "r1.LQRec";
    EXPECT_EQ(m_catalogue->AddFolders({m_dir}).read, 3);
    const std::string before = ReadAll(changed);
    const auto mtime = fs::last_write_time(changed);

    // Nothing has changed, so no file is read, and the file's bytes and modification time prove
    // that nothing was written to it.
    IndexReport again = m_catalogue->Refresh();
    EXPECT_EQ(again.read, 0);
    EXPECT_EQ(again.unchanged, 3);
    EXPECT_EQ(ReadAll(changed), before);
    EXPECT_EQ(fs::last_write_time(changed), mtime);

    // A new content at the same path is read again; the other two files stay unchanged.
    WriteRecord(changed, {.samples = 25, .seed = 9});
    again = m_catalogue->Refresh();
    EXPECT_EQ(again.read, 1);
    EXPECT_EQ(again.unchanged, 2);
    const auto rows = ByPath(*m_catalogue);
    // The old content of r1 has no path left, so its entry is dropped and three entries remain.
    ASSERT_EQ(rows.size(), 3u) << "the old content of r1 is no file's any more";
    EXPECT_EQ(rows.at(changed.string()).record.samples, 25);

    // A second client finds the same state and reads nothing again.
    const std::unique_ptr<Catalogue> other = Open();
    ASSERT_NE(other, nullptr);
    // The state lives in the catalogue, so a new connection reads nothing more either.
    EXPECT_EQ(other->Refresh().read, 0);
}

TEST_F(CatalogueRulesTest, SameContentIsOneRecordWithEveryPath)
{
    const fs::path a = WriteRecord(m_dir / "a.LQRec", {.seed = 4});
    fs::create_directories(m_dir / "copies" / "deep");
    fs::copy_file(a, m_dir / "copies" / "deep" / "b.LQRec");
    // Its extension is not .LQRec, yet the test expects it among the paths of that content.
    fs::copy_file(a, m_dir / "copies" / "renamed.bin"); // found by its content
    WriteRecord(m_dir / "other.LQRec", {.seed = 5});

    m_catalogue->AddFolders({m_dir});
    const std::vector<CatalogueEntry> entries = m_catalogue->List();
    // Three files of one content and one other content give two entries.
    ASSERT_EQ(entries.size(), 2u);
    const auto shared = std::find_if(entries.begin(), entries.end(),
                                     [](const auto& e) { return e.paths.size() > 1; });
    ASSERT_NE(shared, entries.end());
    std::vector<std::string> paths;
    for (const RecordPath& p : shared->paths) {
        paths.push_back(p.path);
    }
    // The paths are expected in exactly this order: the original, then the deep copy, then the
    // renamed copy.
    EXPECT_EQ(paths, (std::vector<std::string>{a.string(), (m_dir / "copies/deep/b.LQRec").string(),
                                               (m_dir / "copies/renamed.bin").string()}));
}

// The Library view reads the table a page at a time in the order the user
// clicked; pages must add up to the whole, in that order, with every record's
// paths together.
TEST_F(CatalogueRulesTest, PagesFollowTheChosenOrderAndAddUpToTheWhole)
{
    const char* serials[] = {"D4", "A1", "G7", "C3", "F6", "B2", "E5"};
    for (int i = 0; i < 7; ++i) {
        // Samples are 20 + 10·((3i) mod 7): 20, 50, 80, 30, 60, 90, 40 for i = 0 to 6, so no two
        // records tie; each start is an hour after the last.
        WriteRecord(m_dir / ("r" + std::to_string(i) + ".LQRec"),
                    {.samples = 20 + 10 * ((i * 3) % 7),
                     .seed = i,
                     .serial = serials[i],
                     .start = 1500000000u + static_cast<std::uint32_t>(i) * 3600u});
    }
    // A copy of r2, serial G7, adds a path but no record, so Count stays 7 and G7 is the one entry
    // with two paths.
    fs::copy_file(m_dir / "r2.LQRec", m_dir / "r2-copy.LQRec");
    m_catalogue->AddFolders({m_dir});
    ASSERT_EQ(m_catalogue->Count({}), 7);
    // The text filter matches a path, so it finds the one entry whose second path is r2-copy.
    EXPECT_EQ(m_catalogue->Count({.text = "r2-copy"}), 1);

    using Key = CatalogueOrder::Key;
    struct Case
    {
        CatalogueOrder order;
        std::function<bool(const CatalogueEntry&, const CatalogueEntry&)> before;
    };
    // Each order is paired with a predicate that must hold between neighbouring entries: run start
    // and samples descending, serial and first path ascending.
    const Case cases[] = {
        {{Key::RunStart, true},
         [](const auto& a, const auto& b) { return a.record.runStart > b.record.runStart; }},
        {{Key::Serial, false},
         [](const auto& a, const auto& b) { return a.record.serial < b.record.serial; }},
        {{Key::Samples, true},
         [](const auto& a, const auto& b) { return a.record.samples >= b.record.samples; }},
        {{Key::Path, false},
         [](const auto& a, const auto& b) { return a.paths.front().path < b.paths.front().path; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.order.key));
        // One page as large as the whole table gives the reference order.
        const std::vector<CatalogueEntry> whole = m_catalogue->Page({}, c.order, 0, 100);
        ASSERT_EQ(whole.size(), 7u);
        for (std::size_t i = 1; i < whole.size(); ++i) {
            EXPECT_TRUE(c.before(whole[i - 1], whole[i])) << i;
        }
        std::vector<std::string> paged;
        // Pages of three at offsets 0, 3 and 6 hold 3, 3 and 1 entries; the page at 9 is empty and
        // ends the loop.
        for (int offset = 0;; offset += 3) {
            const std::vector<CatalogueEntry> page = m_catalogue->Page({}, c.order, offset, 3);
            if (page.empty()) {
                break;
            }
            for (const CatalogueEntry& e : page) {
                paged.push_back(e.record.sha256);
                // Each page must carry all paths of each of its entries, even though the pages are
                // cut by entry.
                EXPECT_EQ(e.paths.size(), e.record.serial == "G7" ? 2u : 1u);
            }
        }
        std::vector<std::string> expected;
        for (const CatalogueEntry& e : whole) {
            expected.push_back(e.record.sha256);
        }
        // The pages joined together are the whole table in the same order, with no entry lost or
        // repeated.
        EXPECT_EQ(paged, expected);
    }
}

TEST_F(CatalogueRulesTest, VanishedFileIsMarkedMissingNotDropped)
{
    const fs::path gone = WriteRecord(m_dir / "gone.LQRec", {.seed = 1});
    const fs::path twin = WriteRecord(m_dir / "twin.LQRec", {.seed = 2});
    const fs::path stays = m_dir / "sub" / "stays.LQRec";
    fs::create_directories(stays.parent_path());
    // stays.LQRec has the same content as twin.LQRec, so that entry will keep a path that is
    // present.
    fs::copy_file(twin, stays);
    m_catalogue->AddFolders({m_dir});
    const std::string before = ReadAll(gone);
    fs::remove(gone);
    fs::remove(twin);

    // Both removed paths count as missing, but no entry is dropped.
    EXPECT_EQ(m_catalogue->Refresh().missing, 2);
    auto rows = ByPath(*m_catalogue);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows.at(gone.string()).Missing());
    const CatalogueEntry& shared = rows.at(stays.string());
    EXPECT_FALSE(shared.Missing()) << "one copy is still there";
    // The shared entry lists both paths, the present one first, and only the path of twin.LQRec is
    // marked missing.
    ASSERT_EQ(shared.paths.size(), 2u);
    EXPECT_FALSE(shared.paths[0].missing);
    EXPECT_TRUE(shared.paths[1].missing);

    // The same bytes at the same path are read again, and the entry stops being missing.
    WriteBytes(gone, before); // back again
    EXPECT_EQ(m_catalogue->Refresh().read, 1);
    EXPECT_FALSE(ByPath(*m_catalogue).at(gone.string()).Missing());
}

TEST_F(CatalogueRulesTest, RebuildEqualsTheIncrementalCatalogue)
{
    const fs::path folder = m_dir / "lab";
    for (int i = 0; i < 6; ++i) {
        WriteRecord(folder / ("r" + std::to_string(i) + ".LQRec"),
                    {.model = 1 + i, .samples = 10 + i, .seed = i, .crossLimits = i % 2 == 0});
    }
    m_catalogue->AddFolders({folder});
    // History: a change, a copy, a removal, a junk file, a file outside folders.
    WriteRecord(folder / "r2.LQRec", {.model = 3, .samples = 30, .seed = 40});
    fs::copy_file(folder / "r4.LQRec", folder / "copy.LQRec");
    fs::remove(folder / "r5.LQRec");
    WriteBytes(folder / "junk.LQRec", "not a record at all");
    const fs::path single = WriteRecord(m_dir / "opened.LQRec", {.seed = 77});
    // opened.LQRec lies outside the added folders and is catalogued only through IndexFile.
    EXPECT_TRUE(m_catalogue->IndexFile(single));
    m_catalogue->Refresh();
    const auto incremental = ByPath(*m_catalogue);
    const auto refused = m_catalogue->Refused();
    // Seven entries: r0 to r4, the missing r5 and opened.LQRec. The old content of r2 is gone and
    // the copy joins r4.
    ASSERT_EQ(incremental.size(), 7u);
    ASSERT_EQ(refused.size(), 1u);

    const IndexReport rebuilt = m_catalogue->Rebuild();
    // The seven files that hold records are read: r0 to r4, the copy and opened.LQRec. The junk
    // file is refused rather than read, and r5 is counted as missing.
    EXPECT_EQ(rebuilt.read, 7);
    EXPECT_EQ(rebuilt.missing, 1) << "a rebuild accounts for every file that is gone";
    // The rebuilt catalogue equals the incremental one, including refused files, missing paths and
    // opened.LQRec.
    EXPECT_EQ(ByPath(*m_catalogue), incremental);
    EXPECT_EQ(m_catalogue->Refused(), refused);

    // A catalogue that only ever saw the final state agrees on what is there.
    std::string error;
    const std::unique_ptr<Catalogue> fresh =
        Catalogue::Open(FreshCatalogueSetting("RebuildFresh"), &error);
    ASSERT_NE(fresh, nullptr) << error;
    fresh->AddFolders({folder});
    fresh->IndexFile(single);
    auto present = incremental;
    // A fresh catalogue never saw r5, so the missing entries are removed from the comparison.
    std::erase_if(present, [](const auto& row) { return row.second.Missing(); });
    // Nor can it know which files changed since the other first saw them.
    for (auto& [path, entry] : present) {
        for (RecordPath& p : entry.paths) {
            // Only r2's path is flagged as changed in the incremental catalogue; the flag is
            // cleared because a catalogue that never saw the older content cannot have it.
            EXPECT_EQ(p.changed, path.ends_with("r2.LQRec")) << path;
            p.changed = false;
        }
    }
    EXPECT_EQ(ByPath(*fresh), present);
}

TEST_F(CatalogueRulesTest, CancelledRebuildLeavesTheCatalogueAsItWas)
{
    const fs::path folder = m_dir / "lab";
    for (int i = 0; i < 8; ++i) {
        WriteRecord(folder / ("r" + std::to_string(i) + ".LQRec"), {.seed = i});
    }
    m_catalogue->AddFolders({folder});
    // Gone since it was catalogued: its figures cannot be read again.
    fs::remove(folder / "r3.LQRec");
    const auto before = ByPath(*m_catalogue);

    std::atomic<bool> cancel{false};
    // The progress callback sets the flag after the fifth file, so the rebuild stops partway.
    const IndexReport stopped = m_catalogue->Rebuild(
        [&cancel](int done, int) {
            if (done == 5) {
                cancel = true;
            }
        },
        &cancel);
    EXPECT_TRUE(stopped.cancelled);
    // A stopped rebuild leaves everything as before, including the entry for r3, whose file can no
    // longer be read.
    EXPECT_EQ(ByPath(*m_catalogue), before);
    // Another connection still sees all eight entries, r3 among them.
    EXPECT_EQ(Open()->List().size(), 8u) << "seen from another connection too";

    const IndexReport rebuilt = m_catalogue->Rebuild();
    EXPECT_FALSE(rebuilt.cancelled);
    // A full rebuild reads the seven files that remain and marks r3 missing, rather than dropping
    // it.
    EXPECT_EQ(rebuilt.read, 7);
    EXPECT_EQ(rebuilt.missing, 1);
    const auto after = ByPath(*m_catalogue);
    ASSERT_EQ(after.size(), 8u);
    EXPECT_TRUE(after.at((folder / "r3.LQRec").string()).Missing());
}

TEST_F(CatalogueRulesTest, NamesThatAreNotUtf8AreCataloguedByTheirBytes)
{
    // The folder's name holds the single byte 0xE9, which is not valid UTF-8 on its own.
    const fs::path folder = m_dir / std::string("caf\xE9");
    // "%41" must stay three characters, not become "A".
    const fs::path odd = WriteRecord(folder / std::string("r\xFF%41.LQRec"));
    const fs::path plain = WriteRecord(folder / "plain.LQRec", {.seed = 2});

    const IndexReport report = m_catalogue->AddFolders({folder});
    EXPECT_EQ(report.read, 2);
    EXPECT_EQ(report.refused, 0);
    // The folder is listed by exactly the bytes it was given.
    EXPECT_EQ(m_catalogue->Folders(), std::vector<std::string>{folder.string()});
    const auto rows = ByPath(*m_catalogue);
    EXPECT_EQ(rows.count(odd.string()), 1u);
    EXPECT_EQ(rows.count(plain.string()), 1u);
    EXPECT_EQ(m_catalogue->Verify(odd).state, VerifyState::Unchanged);
    // The stored name leads back to the file: nothing is read again or lost.
    const IndexReport again = m_catalogue->Refresh();
    EXPECT_EQ(again.unchanged, 2);
    EXPECT_EQ(again.missing, 0);
}

TEST_F(CatalogueRulesTest, UnreadableSubfolderIsReportedAndTheRestIndexed)
{
    WriteRecord(m_dir / "ok.LQRec");
    const fs::path locked = m_dir / "locked";
    WriteRecord(locked / "hidden.LQRec", {.seed = 2});
    // With no permissions, the subfolder cannot be listed by a user that its mode binds.
    fs::permissions(locked, fs::perms::none);
    // A user the folder's mode binds; an SQLite file of its own, in a folder it may write.
    const std::string setting =
        std::string(EngineName()) == "SQLite" ? (m_dir / "as-user.sqlite").string() : m_setting;
    std::string why;
    // The lambda runs as a user the folder's mode binds and returns its report as text; `why` is
    // filled when it cannot be run.
    const auto seen = RunUnprivileged(
        m_dir,
        [this, &setting] {
            std::string error;
            const std::unique_ptr<Catalogue> catalogue = Catalogue::Open(setting, &error);
            if (catalogue == nullptr) {
                return "no catalogue: " + error;
            }
            const IndexReport report = catalogue->AddFolders({m_dir});
            std::string text = "read " + std::to_string(report.read);
            for (const UnreadableFolder& folder : report.unreadable) {
                text += "\n" + folder.path + ": " + folder.reason;
            }
            return text;
        },
        &why);
    // The mode is restored before the assertions, so the folder can still be removed if one of
    // them fails.
    fs::permissions(locked, fs::perms::owner_all);
    ASSERT_TRUE(seen.has_value()) << why;
    // Only ok.LQRec is read, and the locked folder is reported with the system's message for
    // EACCES.
    EXPECT_EQ(*seen, "read 1\n" + locked.string() + ": " + std::generic_category().message(EACCES));
}

TEST_F(CatalogueRulesTest, RefusedFilesAreListedWithTheirReasonAndOthersIgnored)
{
    WriteRecord(m_dir / "good.LQRec");
    // 200 bytes of 'x' reach past the size check but fail the magic check.
    WriteBytes(m_dir / "foreign.LQRec", std::string(200, 'x'));
    // The lower-case extension is still looked at, and two bytes are too short to be a record.
    WriteBytes(m_dir / "short.lqrec", "\x01\x02");
    WriteBytes(m_dir / "notes.txt", "not looked at");
    // A folder whose name ends in .LQRec is not taken for a record file.
    fs::create_directories(m_dir / "folder.LQRec");

    const IndexReport report = m_catalogue->AddFolders({m_dir});
    EXPECT_EQ(report.read, 1);
    // notes.txt and the folder are ignored without being refused, so two files are refused.
    EXPECT_EQ(report.refused, 2);
    const std::vector<RefusedFile> refused = m_catalogue->Refused();
    ASSERT_EQ(refused.size(), 2u);
    EXPECT_EQ(refused[0].path, (m_dir / "foreign.LQRec").string());
    EXPECT_EQ(refused[0].reason, RecordReadReason(RecordReadError::UnknownMagic));
    EXPECT_EQ(refused[1].reason, RecordReadReason(RecordReadError::TooShort));
    // IndexFile also refuses a file that is not a record.
    EXPECT_FALSE(m_catalogue->IndexFile(m_dir / "notes.txt"));
    EXPECT_EQ(m_catalogue->List().size(), 1u);

    // A refused file that becomes a record is taken at the next pass.
    WriteRecord(m_dir / "foreign.LQRec", {.seed = 3});
    // The once-refused path now holds a record and is read at the next pass.
    EXPECT_EQ(m_catalogue->Refresh().read, 1);
    EXPECT_EQ(m_catalogue->List().size(), 2u);
}

TEST_F(CatalogueRulesTest, FiltersFindTheRightRuns)
{
    WriteRecord(m_dir / "a.LQRec", {.model = 1, .seed = 1, .serial = "K100", .crossLimits = true});
    WriteRecord(m_dir / "b.LQRec", {.model = 3, .seed = 2, .serial = "K200", .start = 1400000000});
    // The serial holds `_` and `%`, so a filter that passed them on as SQL wildcards would match
    // more than this record.
    WriteRecord(m_dir / "Freezer" / "c.LQRec", {.model = 7, .seed = 3, .serial = "Z9_%"});
    m_catalogue->AddFolders({m_dir});

    struct Case
    {
        const char* what;
        CatalogueFilter filter;
        std::vector<std::string> serials; // newest run first
    };
    const Case cases[] = {
        {"everything", {}, {"K200", "K100", "Z9_%"}},
        {"serial, any case", {.serial = "k100"}, {"K100"}},
        {"model is exact", {.model = "LQ310"}, {"K100"}},
        {"text in the path", {.text = "freezer"}, {"Z9_%"}},
        {"text in the test name", {.text = "COLD"}, {"K200", "K100", "Z9_%"}},
        {"wildcards are literal", {.text = "_%"}, {"Z9_%"}},
        {"no match", {.text = "nothing"}, {}},
        {"date range", {.from = 1399000000, .to = 1401000000}, {"K200"}},
        {"excursions", {.excursionsOnly = true}, {"K100"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> serials;
        for (const CatalogueEntry& e : m_catalogue->List(c.filter)) {
            serials.push_back(e.record.serial);
        }
        // Equal start times sort by hash; compare those as sets.
        if (serials.size() == 3) {
            std::sort(serials.begin() + 1, serials.end());
        }
        EXPECT_EQ(serials, c.serials);
    }
    // The command line lists the same runs, with four-digit years.
    const CliResult list =
        RunCli({"library", "list", "--serial", "K200", "--catalogue=" + m_setting}, {"TZ=UTC"});
    EXPECT_TRUE(
        std::regex_search(list.out, std::regex("\tK200\t[^\t]*\t2014-05-13 16:53:20\t"
                                               "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\t")))
        << list.out;
}

TEST_F(CatalogueRulesTest, VerifyTellsUnchangedModifiedAndUnknownFiles)
{
    const fs::path kept = WriteRecord(m_dir / "kept.LQRec", {.seed = 1});
    const fs::path altered = WriteRecord(m_dir / "altered.LQRec", {.seed = 2});
    const fs::path saved = WriteRecord(m_dir / "saved.LQRec", {.seed = 3});
    m_catalogue->AddFolders({m_dir});
    WriteRecord(altered, {.seed = 20});
    // Refresh catalogues the new content but keeps the first-seen hash, so altered.LQRec counts as
    // modified.
    m_catalogue->Refresh(); // re-indexing does not move the baseline
    WriteRecord(saved, {.seed = 30});
    // Indexing with Origin::Saved moves the baseline, so saved.LQRec counts as unchanged despite
    // its new content.
    m_catalogue->IndexFile(saved, Catalogue::Origin::Saved); // the program's own save does
    const fs::path stranger = WriteRecord(m_dir / "new.LQRec", {.seed = 4});

    EXPECT_EQ(m_catalogue->Verify(kept).state, VerifyState::Unchanged);
    const VerifyResult modified = m_catalogue->Verify(altered);
    EXPECT_EQ(modified.state, VerifyState::Modified);
    // The first-indexed time is a real clock time, well above the literal 1 used in the upgrade
    // tests.
    EXPECT_GT(modified.firstIndexed, 1700000000);
    EXPECT_EQ(m_catalogue->Verify(saved).state, VerifyState::Unchanged);
    EXPECT_EQ(m_catalogue->Verify(stranger).state, VerifyState::NotCatalogued);

    // The command line's exit codes over the same catalogue.
    struct Case
    {
        std::vector<std::string> args;
        int exitCode;
        const char* says;
    };
    const std::string catalogue = "--catalogue=" + m_setting;
    // Exit codes: 0 when all files are unchanged, 4 when one is modified, 5 when one is not
    // catalogued, 4 for --all, which finds altered.LQRec, and 2 with no file named.
    const Case cases[] = {
        {{"verify", kept.string(), saved.string(), catalogue}, 0, "unchanged"},
        {{"verify", kept.string(), altered.string(), catalogue}, 4, "MODIFIED since"},
        {{"verify", kept.string(), stranger.string(), catalogue}, 5, "not in the record library"},
        {{"verify", "--all", catalogue}, 4, "altered.LQRec: MODIFIED"},
        {{"verify", catalogue}, 2, "missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        const CliResult r = RunCli(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
        EXPECT_NE((r.out + r.err).find(c.says), std::string::npos) << r.out << r.err;
    }
    // The time in that message stands alone: it carries its offset.
    const CliResult said = RunCli({"verify", altered.string(), catalogue}, {"TZ=Asia/Kolkata"});
    EXPECT_TRUE(std::regex_search(
        said.out,
        std::regex("first catalogued on \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\+05:30\n")))
        << said.out;
}

TEST_F(CatalogueRulesTest, OlderCatalogueIsUpgradedInPlace)
{
    const fs::path cut = m_dir / "cut.LQRec";
    RawRecord image = RecordImage({});
    // Cutting one sample makes cut.LQRec truncated in the current catalogue; version 1 had no
    // column for that.
    image.resize(image.size() - BytesPerSample(DeviceLQ310));
    WriteBytes(cut, std::string(image.begin(), image.end()));
    const fs::path whole = WriteRecord(m_dir / "whole.LQRec", {.seed = 6});
    m_catalogue->AddFolders({m_dir});
    // The current catalogue's view is saved as the expected result after the upgrade.
    const auto current = ByPath(*m_catalogue);
    m_catalogue.reset();

    // Made by hand at version 1 with rows in it, then opened.
    const std::string legacy = FreshCatalogueSetting("OlderCatalogueRows");
    {
        QSqlDatabase db = RawConnection(legacy, "rows");
        QSqlQuery q(db);
        for (const std::string& sql : CatalogueSchemaV1()) {
            ASSERT_TRUE(q.exec(QString::fromStdString(sql)));
        }
        const RecordSummary& r = current.at(cut.string()).record;
        // The record row is filled from the current catalogue's figures, so after the upgrade it
        // differs only in what version 1 could not hold.
        ASSERT_TRUE(q.exec(QString("INSERT INTO records VALUES ('%1', %2, 'LQ310', 'SN0001',"
                                   " 'Cold room', 3, %3, %4, %5, 600, %6, 0)")
                               .arg(QString::fromStdString(r.sha256))
                               .arg(r.size)
                               .arg(r.runStart)
                               .arg(r.runEnd)
                               .arg(r.samples)
                               .arg(r.downloadTime)))
            << q.lastError().text().toStdString();
        // The file row reuses the hash for its second hash column; the final 1 is the
        // first-indexed time that Verify reports.
        ASSERT_TRUE(
            q.exec(QString("INSERT INTO files VALUES ('%1', '%2', %3, 0, 0, '%2', 1)")
                       .arg(QString::fromStdString(cut.string()), QString::fromStdString(r.sha256))
                       .arg(r.size)));
        db.close();
    }
    QSqlDatabase::removeDatabase("rows");
    std::string error;
    const std::unique_ptr<Catalogue> upgraded = Catalogue::Open(legacy, &error);
    ASSERT_NE(upgraded, nullptr) << error;
    EXPECT_EQ(upgraded->SchemaVersion(), kCatalogueSchemaVersion);
    ASSERT_EQ(upgraded->List().size(), 1u) << "the old rows survive the upgrade";
    // The upgrade does not read files, so the truncated flag takes its default of false.
    EXPECT_FALSE(upgraded->List().front().record.truncated) << "version 1 had no flag";
    EXPECT_EQ(upgraded->Verify(cut).firstIndexed, 1) << "the tamper baseline is kept";

    // The next pass completes the figures the old version lacked.
    const IndexReport report = upgraded->AddFolders({m_dir});
    // The pass reads both files: whole.LQRec is new, and cut.LQRec is read again to fill in what
    // version 1 lacked.
    EXPECT_EQ(report.read, 2);
    // After that pass, the upgraded catalogue equals one built by the current version.
    EXPECT_EQ(ByPath(*upgraded), current);
    // Reading the file again fills in its figures but keeps its first-indexed time of 1.
    EXPECT_EQ(upgraded->Verify(cut).firstIndexed, 1);
}

} // namespace
