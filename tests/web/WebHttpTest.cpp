// The server over HTTP on loopback: every route, escaping, traversal, the
// methods it refuses and the headers it always sends. An SQLite catalogue
// keeps this program quick; the browser test runs on PostgreSQL.
#include "audit/AuditActor.h"
#include "audit/AuditEntry.h"
#include "audit/AuditTrail.h"
#include "catalogue/Catalogue.h"
#include "tests/web/WebFixtures.h"
#include "web/WebServer.h"
#include "web/WebSite.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QThread>
#include <gtest/gtest.h>
#include <httplib.h>

namespace fs = std::filesystem;

namespace {

void OnGuiThread(const std::function<void()>& work)
{
    if (QThread::currentThread() == qApp->thread()) {
        work();
    } else {
        QMetaObject::invokeMethod(
            qApp, [&work] { work(); }, Qt::BlockingQueuedConnection);
    }
}

struct Reply
{
    int status = 0;
    std::string body;
    std::string contentType;
    httplib::Headers headers;
};

class WebHttpTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The process id in the folder name keeps runs in parallel apart, and remove_all clears
        // whatever an earlier run of the same id left behind.
        s_dir = fs::temp_directory_path() / ("quorvel-web-http-" + std::to_string(::getpid()));
        fs::remove_all(s_dir);
        // The hostile record carries markup in its serial, and later in its test name and audit
        // reason, so each page can be checked for escaping; crossLimits gives it the excursions
        // that the library's exc=1 filter and the run page's FAIL look for.
        RecordPlan hostile;
        hostile.crossLimits = true;
        hostile.serial = "SN<b>1";
        s_hostile = WriteNamedRecord(s_dir / "records" / "a.LQRec", hostile, u"<script>alert(1)");
        RecordPlan freezer;
        freezer.seed = 2;
        freezer.serial = "SN0002";
        s_freezer = WriteNamedRecord(s_dir / "records" / "b.LQRec", freezer, u"Freezer");
        s_setting = (s_dir / "catalogue.sqlite").string();
        std::string error;
        {
            auto catalogue = Catalogue::Open(s_setting, &error);
            ASSERT_TRUE(catalogue) << error;
            // AddFolders reports its outcome through the returned struct's failed flag rather than
            // a bool.
            ASSERT_FALSE(catalogue->AddFolders({s_dir / "records"}).failed);
            auto trail = AuditTrail::Open(*catalogue, ThisProcessActor("test", "en"), &error);
            ASSERT_TRUE(trail) << error;
            AuditEntry entry;
            entry.action = AuditAction::Download;
            entry.file = s_hostile.string();
            // The entry names the record by the SHA-256 of its bytes, which is how the run page
            // later finds its own audit entry and shows "download".
            entry.sha256 = Sha256Hex(ReadAll(s_hostile));
            entry.reason = "<img src=x onerror=alert(1)>";
            ASSERT_TRUE(trail->Append(entry));
            // Each catalogued entry is matched by its first path: the hostile file's path picks
            // s_hostileSha, and any other path fills s_freezerSha, which works because the folder
            // holds just these two records.
            for (const CatalogueEntry& e : catalogue->List()) {
                (e.paths.front().path == s_hostile.string() ? s_hostileSha : s_freezerSha) =
                    e.record.sha256;
            }
        }
        WebSiteOptions options;
        options.catalogue = s_setting;
        // The site hands the work it must do on the GUI thread to OnGuiThread, so the main thread
        // has to keep processing events while requests run; Send sees to that.
        options.gui = OnGuiThread;
        s_site = new WebSite(options);
        WebServerOptions serverOptions;
        // Port 0 lets the system choose a free loopback port, which Send reads back through
        // Port().
        serverOptions.address = {"127.0.0.1", 0};
        serverOptions.threads = 2;
        s_server = new WebServer(*s_site, serverOptions);
        ASSERT_TRUE(s_server->Bind(&error)) << error;
        // Run blocks until Stop, so it gets a thread of its own; TearDownTestSuite stops it and
        // joins that thread.
        s_thread = new std::thread([] { s_server->Run(); });
    }

    // The order matters: Stop makes Run return so the join can finish, and the server is deleted
    // before the site it was built on.
    static void TearDownTestSuite()
    {
        s_server->Stop();
        s_thread->join();
        delete s_thread;
        delete s_server;
        delete s_site;
        fs::remove_all(s_dir);
    }

    // Reads the whole file as raw bytes, so files can be compared with response bodies byte for
    // byte.
    static std::string ReadAll(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Each request goes out from a worker thread through WhileGuiAnswers while the main thread
    // keeps answering events; sent from the main thread itself, a server thread blocking on
    // OnGuiThread would wait on a GUI thread that is stuck in the client call. Any method other
    // than GET, POST or PUT is sent as DELETE.
    static Reply Send(const std::string& method, const std::string& path,
                      const httplib::Headers& headers = {}, const std::string& body = {})
    {
        return WhileGuiAnswers([=] {
            httplib::Client client("127.0.0.1", s_server->Port());
            // Turning URL encoding off sends the path exactly as written, so encoded traversal
            // such as %2e%2e and bad escapes such as %zz reach the server unchanged.
            client.set_url_encode(false);
            httplib::Result r =
                method == "GET" ? client.Get(path, headers)
                : method == "POST"
                    ? client.Post(path, headers, body, "application/x-www-form-urlencoded")
                : method == "PUT" ? client.Put(path, headers, body, "text/plain")
                                  : client.Delete(path, headers);
            Reply reply;
            // When no response arrives, the reply keeps status 0 and an empty body, which fails
            // the status checks.
            if (r) {
                reply.status = r->status;
                reply.body = r->body;
                reply.contentType = r->get_header_value("Content-Type");
                reply.headers = r->headers;
            }
            return reply;
        });
    }

    static Reply Get(const std::string& path, const httplib::Headers& headers = {})
    {
        return Send("GET", path, headers);
    }

    static inline fs::path s_dir;
    static inline fs::path s_hostile;
    static inline fs::path s_freezer;
    static inline std::string s_hostileSha;
    static inline std::string s_freezerSha;
    static inline std::string s_setting;
    static inline WebSite* s_site = nullptr;
    static inline WebServer* s_server = nullptr;
    static inline std::thread* s_thread = nullptr;
};

// Plain substring test shared by the checks below.
bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

// Fetches each route once and checks its status, its exact Content-Type and the first bytes of its
// body.
TEST_F(WebHttpTest, EveryRouteAnswersWithItsKindOfContent)
{
    // Every per-run route hangs off the hostile record's content hash.
    const std::string run = "/run/" + s_hostileSha;
    const struct
    {
        std::string path;
        std::string type;
        std::string starts; // the content's first bytes; empty: any
    } cases[] = {
        {"/library", "text/html; charset=utf-8", "<!DOCTYPE html>"},
        {run, "text/html; charset=utf-8", "<!DOCTYPE html>"},
        {run + "/data", "application/octet-stream", "QVC1"},
        {run + "/record.LQRec", "application/octet-stream", ""},
        {run + "/export.csv", "text/csv; charset=utf-8", "\xEF\xBB\xBF"},
        {run + "/export.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
         "PK"},
        {run + "/report.pdf", "application/pdf", "%PDF"},
        {"/study?r=" + s_hostileSha + "&r=" + s_freezerSha, "text/html; charset=utf-8",
         "<!DOCTYPE html>"},
        {"/study/report.pdf?r=" + s_hostileSha + "&r=" + s_freezerSha, "application/pdf", "%PDF"},
        {"/study/chart.png?r=" + s_hostileSha + "&r=" + s_freezerSha, "image/png", "\x89PNG"},
        {"/audit", "text/html; charset=utf-8", "<!DOCTYPE html>"},
        {"/static/quorvel.css", "text/css; charset=utf-8", ""},
        {"/static/quorvel-chart.js", "text/javascript; charset=utf-8", ""},
    };
    for (const auto& c : cases) {
        const Reply reply = Get(c.path);
        EXPECT_EQ(reply.status, 200) << c.path << "\n" << reply.body.substr(0, 600);
        EXPECT_EQ(reply.contentType, c.type) << c.path;
        // With an empty starts, substr(0, 0) equals the empty string, so only the type and a
        // non-empty body are checked.
        EXPECT_EQ(reply.body.substr(0, c.starts.size()), c.starts) << c.path;
        EXPECT_FALSE(reply.body.empty()) << c.path;
    }
    // The original record comes back byte for byte as it is on disk.
    EXPECT_EQ(Get(run + "/record.LQRec").body, ReadAll(s_hostile));
    EXPECT_EQ(Get("/").status, 302);
    EXPECT_TRUE(Has(Get(run + "/report.pdf").headers.find("Content-Disposition")->second,
                    "attachment; filename=\"a.pdf\""));
}

// Each page that shows a hostile value must hold it only in escaped form.
TEST_F(WebHttpTest, EveryValueIsEscaped)
{
    for (const std::string& path : {std::string("/library"), "/run/" + s_hostileSha,
                                    std::string("/audit"), std::string("/library?q=%3Cscript%3E"),
                                    "/study?r=" + s_hostileSha + "&r=" + s_freezerSha}) {
        const Reply reply = Get(path);
        ASSERT_EQ(reply.status, 200) << path;
        EXPECT_FALSE(Has(reply.body, "<script>alert")) << path;
        EXPECT_FALSE(Has(reply.body, "<img src=x")) << path;
        EXPECT_FALSE(Has(reply.body, "SN<b>1")) << path;
        // Only the page's own scripts, by source.
        std::size_t at = 0;
        // Every "<script" found must open exactly `<script src="`, 13 characters, so no inline
        // script slips through; at moves on by one to find the next occurrence.
        while ((at = reply.body.find("<script", at)) != std::string::npos) {
            EXPECT_EQ(reply.body.compare(at, 13, "<script src=\""), 0) << path;
            ++at;
        }
    }
    // The hostile test name appears on the library page escaped, not dropped.
    EXPECT_TRUE(Has(Get("/library").body, "&lt;script&gt;alert(1)"));
    EXPECT_TRUE(Has(Get("/audit").body, "&lt;img src=x onerror=alert(1)&gt;"));
}

TEST_F(WebHttpTest, LibrarySearchesFiltersAndPages)
{
    const Reply freezer = Get("/library?q=freez");
    EXPECT_TRUE(Has(freezer.body, "Freezer"));
    EXPECT_FALSE(Has(freezer.body, "&lt;script&gt;"));
    EXPECT_TRUE(Has(Get("/library?exc=1").body, "&lt;script&gt;"));
    EXPECT_FALSE(Has(Get("/library?exc=1").body, "Freezer"));
    EXPECT_TRUE(Has(Get("/library?serial=SN0002").body, "Freezer"));
    EXPECT_FALSE(Has(Get("/library?model=LQ535").body, "Freezer"));
    // The Freezer record falls on 2013-12-21, so a one-day range on that date finds it and a range
    // in 2014 does not.
    EXPECT_TRUE(Has(Get("/library?from=2013-12-21&to=2013-12-21").body, "Freezer"));
    EXPECT_FALSE(Has(Get("/library?from=2014-01-01&to=2014-12-31").body, "Freezer"));
    // Sorted by test name both ways; a page past the end shows the last one.
    const std::string up = Get("/library?sort=test&dir=asc").body;
    const std::string down = Get("/library?sort=test&dir=desc").body;
    // "<script" sorts before "Freezer" because '<' (0x3C) comes before 'F' (0x46), so ascending
    // order puts the escaped hostile name first and descending puts it last.
    EXPECT_LT(up.find("&lt;script"), up.find("Freezer"));
    EXPECT_GT(down.find("&lt;script"), down.find("Freezer"));
    // An out-of-range page still answers 200.
    EXPECT_EQ(Get("/library?page=40").status, 200);
}

TEST_F(WebHttpTest, RunPageShowsWhatTheReportShows)
{
    const std::string page = Get("/run/" + s_hostileSha).body;
    // Each section id, the integrity note, the verdict, the file name and every download link must
    // appear on the run page.
    for (const char* part :
         {"id=\"header\"", "id=\"chart\"", "id=\"statistics\"", "id=\"excursions\"",
          "id=\"parameters\"", "id=\"signatures\"", "id=\"audit\"",
          "unchanged since it was catalogued", "FAIL", "a.LQRec", "/run/", "/report.pdf",
          "/export.xlsx", "/export.csv", "/record.LQRec"}) {
        EXPECT_TRUE(Has(page, part)) << part;
    }
    // The record's own audit entry, found by its content.
    EXPECT_TRUE(Has(page, "download"));
    // Chinese from the browser's language or the switch, which the cookie keeps.
    EXPECT_TRUE(
        Has(Get("/library", {{"Accept-Language", "zh-CN,zh;q=0.9,en;q=0.8"}}).body, "记录库"));
    // The lang=zh switch renders in Chinese and sets a lang cookie, which alone picks Chinese on a
    // later request.
    const Reply switched = Get("/library?lang=zh");
    EXPECT_TRUE(Has(switched.body, "lang=\"zh-CN\""));
    EXPECT_TRUE(Has(switched.headers.find("Set-Cookie")->second, "lang=zh"));
    EXPECT_TRUE(Has(Get("/audit", {{"Cookie", "lang=zh"}}).body, "审计追踪"));
    // A browser asking for French and English gets the English page.
    EXPECT_TRUE(Has(Get("/audit", {{"Accept-Language", "fr, en"}}).body, "Audit Trail"));
}

TEST_F(WebHttpTest, RefusesWhatIsNotItsOwn)
{
    // Every case below also checks that no /etc/passwd content ("root:") leaks into the body.
    const std::string sha = s_hostileSha;
    const struct
    {
        std::string method;
        std::string path;
        int status;
    } cases[] = {
        {"GET", "/static/../CMakeLists.txt", 404},
        {"GET", "/static/%2e%2e/%2e%2e/CMakeLists.txt", 404},
        {"GET", "/static/..%2f..%2fetc%2fpasswd", 404},
        {"GET", "/run/" + sha + "/../../../../etc/passwd", 404},
        {"GET", "/run/" + sha + "/%2e%2e%2f%2e%2e%2fetc%2fpasswd", 404},
        {"GET", "/etc/passwd", 404},
        {"GET", "/run/" + std::string(64, '0'), 404}, // no such record
        {"GET", "/run/" + std::string(64, '0') + "/report.pdf", 404},
        {"GET", "/library?page=abc", 400},
        {"GET", "/library?q=%zz", 400},
        {"GET", "/library?sort=1;DROP%20TABLE%20records", 400},
        {"GET", "/audit?action=drop", 400},
        {"GET", "/study?r=../../etc/passwd&r=x", 400},
        {"GET", "/study/report.pdf?r=" + sha, 404}, // a study needs two
        {"POST", "/library", 405},
        {"PUT", "/library", 405},
        {"DELETE", "/run/" + sha, 405},
        {"POST", "/signin", 404}, // no sign-in on loopback
    };
    // 404 marks a path that is no route or names no record, 400 a route with bad parameters, and
    // 405 a known path used with the wrong method.
    for (const auto& c : cases) {
        const Reply reply = Send(c.method, c.path);
        EXPECT_EQ(reply.status, c.status) << c.method << " " << c.path;
        EXPECT_FALSE(Has(reply.body, "root:")) << c.path;
    }
    // Even a refusal carries the policy, and the catalogue was left alone.
    const Reply refused = Get("/nowhere");
    EXPECT_TRUE(Has(refused.headers.find("Content-Security-Policy")->second, "script-src 'self'"));
    // The library still answers after the injection attempt in the sort parameter.
    EXPECT_EQ(Get("/library").status, 200);
}

// With the catalogue keeping record bytes, a run stays servable after its file is deleted or
// rewritten.
TEST_F(WebHttpTest, TheLibrarysOwnCopyServesARecordWhoseFileChangedOrWent)
{
    RecordPlan gonePlan;
    gonePlan.seed = 7;
    RecordPlan changedPlan;
    changedPlan.seed = 8;
    const fs::path gone = WriteNamedRecord(s_dir / "kept" / "gone.LQRec", gonePlan, u"Gone");
    const fs::path changed =
        WriteNamedRecord(s_dir / "kept" / "changed.LQRec", changedPlan, u"Changed");
    const std::string goneBytes = ReadAll(gone);
    const std::string changedBytes = ReadAll(changed);
    std::string error;
    {
        auto catalogue = Catalogue::Open(s_setting, &error);
        ASSERT_TRUE(catalogue) << error;
        // Keeping bytes is switched on before indexing, so both files' contents are stored as they
        // are at this moment.
        ASSERT_TRUE(catalogue->SetKeepsRecordBytes(true));
        ASSERT_TRUE(catalogue->IndexFile(gone));
        ASSERT_TRUE(catalogue->IndexFile(changed));
    }
    // The run addresses come from the bytes read before the files change, so they name the
    // catalogued content.
    const std::string goneRun = "/run/" + Sha256Hex(goneBytes);
    const std::string changedRun = "/run/" + Sha256Hex(changedBytes);
    // One file goes away and the other is rewritten with another seed and name, giving a different
    // hash from the one catalogued.
    fs::remove(gone);
    changedPlan.seed = 9;
    WriteNamedRecord(changed, changedPlan, u"Changed again");

    const Reply gonePage = Get(goneRun);
    EXPECT_EQ(gonePage.status, 200);
    EXPECT_TRUE(Has(gonePage.body, "the file is missing"));
    EXPECT_EQ(Get(goneRun + "/record.LQRec").body, goneBytes);
    EXPECT_EQ(Get(goneRun + "/report.pdf").body.substr(0, 4), "%PDF");
    const Reply changedPage = Get(changedRun);
    EXPECT_TRUE(Has(changedPage.body, "MODIFIED since it was catalogued"));
    // The page shows the catalogued name "Changed", not the new "Changed again" on disk.
    EXPECT_TRUE(Has(changedPage.body, ">Changed<")); // the content the link names
    EXPECT_EQ(Get(changedRun + "/record.LQRec").body, changedBytes);
    // Two fetches of the chart block return the same bytes.
    const std::string chart = Get(changedRun + "/data").body;
    EXPECT_EQ(Get(changedRun + "/data").body, chart); // kept, and the same
}

TEST_F(WebHttpTest, EveryAnswerCarriesTheSecurityHeaders)
{
    const Reply reply = Get("/library");
    // Each header named by SecurityHeaders must be present with exactly the listed value.
    for (const auto& [name, value] : WebSite::SecurityHeaders()) {
        const auto found = reply.headers.find(name);
        ASSERT_NE(found, reply.headers.end()) << name;
        EXPECT_EQ(found->second, value);
    }
    // The first security header's value is the content policy, which starts by allowing nothing.
    EXPECT_TRUE(Has(WebSite::SecurityHeaders().front().second, "default-src 'none'"));
}

int main(int argc, char** argv)
{
    // The offscreen platform is set before QGuiApplication is built, so the tests need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
