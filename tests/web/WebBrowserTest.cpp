// The web viewer in a real browser: a PostgreSQL server of the test's own
// holds the library, `quorvel-cli serve` serves it on loopback, and a
// headless Chromium loads the library, searches, opens a run, zooms its
// chart, downloads its PDF and looks at each page in both languages.
// Skipped (exit code 77) only where Chromium or PostgreSQL is missing.
#include "audit/AuditActor.h"
#include "audit/AuditEntry.h"
#include "audit/AuditTrail.h"
#include "catalogue/Catalogue.h"
#include "tests/catalogue/PgServer.h"
#include "tests/web/Chromium.h"
#include "tests/web/WebFixtures.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// `quorvel-cli serve` as its own process; its first line names its address.
class ServeProcess
{
public:
    // Forks `quorvel-cli serve` with its stdout on a pipe and reads its first line to learn the
    // address. Port 0 lets the system pick a free port, which is why the address has to come from
    // the output.
    bool Start(const std::string& catalogue, std::string* error)
    {
        int out[2];
        if (::pipe(out) != 0) {
            return false;
        }
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::execl(QUORVEL_CLI_PATH, QUORVEL_CLI_PATH, "--catalogue", catalogue.c_str(), "serve",
                    "--listen", "127.0.0.1:0", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        std::string line;
        char c = 0;
        // Reads one byte at a time so nothing past the first line is consumed; this blocks until
        // the server writes a newline or closes its output.
        while (::read(out[0], &c, 1) == 1 && c != '\n') {
            line += c;
        }
        ::close(out[0]);
        const std::size_t at = line.find("http://");
        if (at == std::string::npos) {
            *error = "serve said: " + line;
            return false;
        }
        m_url = line.substr(at, line.find('/', at + 7) - at);
        return true;
    }
    // Asks it to stop as Ctrl+C does; its exit code.
    int Stop()
    {
        // A second call sends no signal; status stays 0, which WIFEXITED and WEXITSTATUS turn into
        // a return value of 0.
        int status = 0;
        if (m_pid > 0) {
            ::kill(m_pid, SIGINT);
            ::waitpid(m_pid, &status, 0);
            m_pid = -1;
        }
        // Returns -1 when the process ended by a signal rather than by exiting, so the test's
        // final check needs the server to exit by itself after SIGINT.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ~ServeProcess() { Stop(); }
    const std::string& Url() const { return m_url; }

private:
    pid_t m_pid = -1;
    std::string m_url;
};

fs::path ShotFolder()
{
    const char* env = std::getenv("QUORVEL_WEB_SCREENSHOTS");
    // An empty variable counts as unset, so the default folder under the working directory is
    // used.
    return env != nullptr && *env != '\0' ? fs::path(env) : fs::current_path() / "web-screenshots";
}

// A picture that shows something: its size and more than a few colours.
void ExpectPicture(const QByteArray& png, const fs::path& saveAs)
{
    QImage image;
    ASSERT_TRUE(image.loadFromData(png, "PNG")) << saveAs;
    // 1280 is the window width set in Chromium::Start, which a full-page shot keeps.
    EXPECT_EQ(image.width(), 1280);
    std::set<QRgb> colours;
    // Sampling every 7th pixel in each direction keeps tall pages cheap. More than 8 distinct
    // colours rules out a blank or single-tone page.
    for (int y = 0; y < image.height(); y += 7) {
        for (int x = 0; x < image.width(); x += 7) {
            colours.insert(image.pixel(x, y));
        }
    }
    EXPECT_GT(colours.size(), 8u) << saveAs;
    // Reached only when decoding succeeded, because the ASSERT above returns from this function
    // first; an unreadable PNG is therefore never saved.
    std::ofstream(saveAs, std::ios::binary).write(png.constData(), png.size());
}

class WebBrowserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The pid in the name keeps parallel runs apart, and remove_all clears leftovers from an
        // earlier run with the same pid.
        m_dir = fs::temp_directory_path() / ("quorvel-web-browser-" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        std::string why;
        ASSERT_TRUE(PgServer::CreateDatabase("web", &why)) << why;
        m_url = PgServer::Url("web");
        // Four records are written. Cold crosses its limits, which the run page must show as FAIL.
        // Freezer has a non-ASCII name for the search. The last two use MaxTestRec sizes, and
        // their charts are timed further down.
        RecordPlan cold;
        cold.crossLimits = true;
        cold.samples = 400;
        // The name contains < and >, so pages must render it as text. Only cold's path is kept,
        // for the audit entry below.
        m_cold = WriteNamedRecord(m_dir / "records" / "cold.LQRec", cold, u"Cold room <A>");
        RecordPlan freezer;
        freezer.seed = 5;
        freezer.samples = 400;
        freezer.serial = "SN0002";
        WriteNamedRecord(m_dir / "records" / "freezer.LQRec", freezer, u"Freezer 冷库");
        RecordPlan largest;
        largest.model = DeviceLQ4720;
        largest.samples = MaxTestRec(DeviceLQ4720);
        largest.serial = "SN4720";
        largest.seed = 9;
        WriteNamedRecord(m_dir / "records" / "warehouse.LQRec", largest, u"Warehouse");
        RecordPlan longest;
        longest.model = DeviceLQ535;
        longest.samples = MaxTestRec(DeviceLQ535);
        longest.serial = "SN535";
        WriteNamedRecord(m_dir / "records" / "noise.LQRec", longest, u"Noise");
        auto catalogue = Catalogue::Open(m_url, &why);
        ASSERT_TRUE(catalogue) << why;
        // `failed` must be false, so every record has to be catalogued.
        ASSERT_FALSE(catalogue->AddFolders({m_dir / "records"}).failed);
        auto trail = AuditTrail::Open(*catalogue, ThisProcessActor("test", "en"), &why);
        ASSERT_TRUE(trail) << why;
        AuditEntry entry;
        entry.action = AuditAction::Download;
        entry.file = m_cold.string();
        entry.serial = "SN0001";
        entry.model = "LQ310";
        entry.samples = 400;
        // Maps each test name to its catalogued hash, which the run and study URLs below are built
        // from.
        for (const CatalogueEntry& e : catalogue->List()) {
            m_sha[e.record.testName] = e.record.sha256;
        }
        // The hash is only known after cataloguing, which is why the entry is completed after
        // List.
        entry.sha256 = m_sha["Cold room <A>"];
        // Gives the run and audit pages a download entry to show.
        ASSERT_TRUE(trail->Append(entry));
        fs::create_directories(ShotFolder());
    }
    void TearDown() override { fs::remove_all(m_dir); }

    fs::path m_dir;
    fs::path m_cold;
    std::string m_url;
    std::map<std::string, std::string> m_sha;
};

} // namespace

TEST_F(WebBrowserTest, LibrarySearchRunChartPdfAndEveryPageInBothLanguages)
{
    ServeProcess serve;
    std::string why;
    // The ServeProcess destructor stops the server even when a later ASSERT returns early.
    ASSERT_TRUE(serve.Start(m_url, &why)) << why;
    Chromium browser;
    // The profile lives inside `m_dir`, so TearDown removes it.
    ASSERT_TRUE(browser.Start((m_dir / "profile").string(), &why)) << why;
    const std::string site = serve.Url();

    // The library lists every record; the search narrows it.
    ASSERT_TRUE(browser.Navigate(site + "/library?lang=en"));
    // One row per written record.
    EXPECT_EQ(browser.Evaluate("document.querySelectorAll('#records tbody tr').length").toInt(), 4);
    EXPECT_TRUE(browser.Evaluate("document.body.innerText").toString().contains("Cold room <A>"));
    ExpectPicture(browser.Screenshot(), ShotFolder() / "library-en.png");
    // The trailing `true` gives Evaluate a plain value to return after the click.
    browser.Evaluate("document.getElementById('f-q').value = 'freezer';"
                     "document.getElementById('f-go').click(); true");
    // The search reloads the page with q in its query, so the wait checks the location rather than
    // the old document.
    ASSERT_TRUE(browser.WaitFor("location.search.includes('q=freezer') && "
                                "document.readyState === 'complete'"));
    EXPECT_EQ(browser.Evaluate("document.querySelectorAll('#records tbody tr').length").toInt(), 1);
    EXPECT_TRUE(browser.Evaluate("document.querySelector('#records').innerText")
                    .toString()
                    .contains(QString::fromUtf8("Freezer 冷库")));

    // A run: the header, its verdict and its chart, whose drag zooms every pane.
    ASSERT_TRUE(browser.Navigate(site + "/library"));
    // The link is clicked rather than the URL built, so the library's own links are exercised too.
    browser.Evaluate("[...document.querySelectorAll('#records a')]"
                     ".find(a => a.textContent.includes('Cold room')).click(); true");
    ASSERT_TRUE(browser.WaitFor("document.getElementById('chart') && "
                                "document.getElementById('chart').dataset.ready === '1'"));
    const QString text = browser.Evaluate("document.body.innerText").toString();
    for (const char* part : {"Cold room <A>", "SN0001", "FAIL", "cold.LQRec",
                             "unchanged since it was catalogued", "download"}) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part;
    }
    // The chart's window before the drag, as two comma-separated integers such as "1000,5000".
    const QString before =
        browser.Evaluate("document.getElementById('chart').dataset.window").toString();
    browser.Evaluate("document.getElementById('pane-0').scrollIntoView(); true");
    const QJsonArray pane = browser
                                .Evaluate("(() => { const s = document.querySelector('#pane-0 "
                                          "canvas').getBoundingClientRect();"
                                          " return [s.left, s.top, s.width, s.height]; })()")
                                .toArray();
    const double left = pane[0].toDouble(), top = pane[1].toDouble();
    const double width = pane[2].toDouble(), height = pane[3].toDouble();
    // Drags across 30% to 60% of the first pane's width at mid height, selecting that slice to
    // zoom into.
    browser.Drag(left + width * 0.3, top + height / 2, left + width * 0.6, top + height / 2);
    ASSERT_TRUE(
        browser.WaitFor("document.getElementById('chart').dataset.window !== '" + before + "'", 5));
    const QStringList window =
        browser.Evaluate("document.getElementById('chart').dataset.window").toString().split(',');
    const QStringList whole = before.split(',');
    ASSERT_EQ(window.size(), 2);
    // The new span must be under half the whole. For example, "1000,5000" spans 4000, so the
    // zoomed span must stay below 2000; a 30% slice gives about 1200.
    EXPECT_LT(window[1].toLongLong() - window[0].toLongLong(),
              (whole[1].toLongLong() - whole[0].toLongLong()) / 2);
    // The other pane follows the zoom.
    EXPECT_TRUE(browser
                    .Evaluate("Math.round(window.quorvelGraphs[1].xAxisRange()[0] / 1000) === " +
                              window[0] + "")
                    .toBool());
    // Scrolled back to the top before the full-page shot.
    browser.Evaluate("window.scrollTo(0, 0); true");
    ExpectPicture(browser.Screenshot(), ShotFolder() / "run-zoomed-en.png");

    // The PDF, downloaded through the page's own link.
    const fs::path downloads = m_dir / "downloads";
    fs::create_directories(downloads);
    // Lets downloads land in this folder without a prompt.
    browser.Call(
        "Browser.setDownloadBehavior",
        {{"behavior", "allow"}, {"downloadPath", QString::fromStdString(downloads.string())}});
    browser.Evaluate("[...document.querySelectorAll('#downloads a')]"
                     ".find(a => a.href.endsWith('/report.pdf')).click(); true");
    fs::path pdf;
    // Up to 400 rounds of 50 ms, about 20 s. Only a finished name ending in .pdf counts.
    for (int i = 0; i < 400 && pdf.empty(); ++i) {
        for (const auto& file : fs::directory_iterator(downloads)) {
            if (file.path().extension() == ".pdf") {
                pdf = file.path();
            }
        }
        QThread::msleep(50);
    }
    ASSERT_FALSE(pdf.empty()) << "no PDF downloaded";
    EXPECT_EQ(pdf.filename(), "cold.pdf");
    std::ifstream in(pdf, std::ios::binary);
    // The first five bytes must be the PDF signature.
    std::string head(5, '\0');
    in.read(head.data(), 5);
    EXPECT_EQ(head, "%PDF-");

    // The largest records' charts, timed by the page itself (reported, not judged).
    for (const char* name : {"Warehouse", "Noise"}) {
        ASSERT_TRUE(browser.Navigate(site + "/run/" + m_sha[name]));
        ASSERT_TRUE(browser.WaitFor("document.getElementById('chart').dataset.ready === '1'", 30));
        std::printf(
            "chart of %s: %s panes, %s bytes, drawn %s ms after the page's script started\n", name,
            qPrintable(browser.Evaluate("window.quorvelGraphs.length").toVariant().toString()),
            qPrintable(
                browser.Evaluate("document.getElementById('chart').dataset.bytes").toString()),
            qPrintable(
                browser.Evaluate("document.getElementById('chart').dataset.drawMs").toString()));
    }

    // Every page in both languages, kept for a person to look at.
    const std::string study = "/study?r=" + m_sha["Cold room <A>"] + "&r=" + m_sha["Freezer 冷库"];
    // Each of the four pages is loaded in both languages. lang is appended after '?' or '&'
    // depending on whether the path already has a query; for example, the study path gets
    // "&lang=en".
    for (const char* lang : {"en", "zh"}) {
        const std::string l = lang;
        for (const auto& [name, path] : {std::pair<std::string, std::string>{"library", "/library"},
                                         {"run", "/run/" + m_sha["Cold room <A>"]},
                                         {"study", study},
                                         {"audit", "/audit"}}) {
            ASSERT_TRUE(browser.Navigate(
                site + path + (path.find('?') == std::string::npos ? "?" : "&") + "lang=" + l));
            // The run chart and the study image finish after the document does, so they are waited
            // for before the shot.
            if (name == "run") {
                ASSERT_TRUE(
                    browser.WaitFor("document.getElementById('chart').dataset.ready === '1'"));
            }
            if (name == "study") {
                // `complete` is also true for an image that failed to load, hence the naturalWidth
                // check.
                ASSERT_TRUE(browser.WaitFor("document.getElementById('study-chart').complete"));
                EXPECT_GT(
                    browser.Evaluate("document.getElementById('study-chart').naturalWidth").toInt(),
                    0);
            }
            const QString body = browser.Evaluate("document.body.innerText").toString();
            EXPECT_TRUE(body.contains(l == "zh" ? QString::fromUtf8("记录库") : QString("Library")))
                << name << " " << l;
            ExpectPicture(browser.Screenshot(), ShotFolder() / (name + "-" + l + ".png"));
        }
    }
    // The loop ends on the Chinese audit page, so this phrase is looked for on that page.
    EXPECT_TRUE(browser.Evaluate("document.body.innerText")
                    .toString()
                    .contains(QString::fromUtf8("哈希链完整")));
    EXPECT_EQ(serve.Stop(), 0); // Ctrl+C ends it cleanly
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Set before QGuiApplication is built, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (Chromium::Binary().empty()) {
        std::printf("SKIPPED: chromium is not installed (scripts/deps installs it)\n");
        return 77;
    }
    std::string why;
    // The server is started once for all tests and stopped after them; CreateDatabase in SetUp
    // depends on it running.
    if (!PgServer::Start(&why)) {
        std::printf("SKIPPED: no PostgreSQL server for the browser test: %s\n", why.c_str());
        return 77;
    }
    const int result = RUN_ALL_TESTS();
    PgServer::Stop();
    return result;
}
