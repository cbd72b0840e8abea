// Sign-in beyond loopback: the verb's refusals, users kept in the catalogue,
// sessions over HTTPS that end on sign-out and expire.
#include "catalogue/Catalogue.h"
#include "tests/cli/CliRunner.h"
#include "tests/web/WebFixtures.h"
#include "web/WebServer.h"
#include "web/WebSessions.h"
#include "web/WebSite.h"
#include "web/WebUsers.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <httplib.h>

namespace fs = std::filesystem;

namespace {

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The suite shares one folder holding a catalogue with one record and a self-signed certificate.
class WebSignInTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = fs::temp_directory_path() / ("quorvel-web-signin-" + std::to_string(::getpid()));
        fs::remove_all(s_dir);
        fs::create_directories(s_dir);
        s_setting = (s_dir / "catalogue.sqlite").string();
        // This record's test name, "Signed run", is what the library page shows once signed in.
        WriteNamedRecord(s_dir / "records" / "a.LQRec", RecordPlan{}, u"Signed run");
        {
            std::string error;
            auto catalogue = Catalogue::Open(s_setting, &error);
            ASSERT_TRUE(catalogue) << error;
            catalogue->AddFolders({s_dir / "records"});
        }
        // A certificate of the test's own, for the HTTPS server.
        s_cert = (s_dir / "cert.pem").string();
        s_key = (s_dir / "key.pem").string();
        // Makes a one-day self-signed RSA certificate for localhost with an unencrypted key and
        // silenced output; the suite stops if openssl does not exit with 0.
        const std::string make =
            "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=localhost -keyout " +
            s_key + " -out " + s_cert + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(make.c_str()), 0);
    }
    static void TearDownTestSuite() { fs::remove_all(s_dir); }

    static inline fs::path s_dir;
    static inline std::string s_setting;
    static inline std::string s_cert;
    static inline std::string s_key;
};

} // namespace

// Listening beyond loopback is refused with exit code 2, first for lacking TLS and then for
// lacking users, and an address that cannot be parsed gives 2 as well.
TEST_F(WebSignInTest, BeyondLoopbackNeedsTlsAndUsers)
{
    const CliResult plain = RunCli({"--catalogue", s_setting, "serve", "--listen", "0.0.0.0:0"});
    EXPECT_EQ(plain.exitCode, 2);
    EXPECT_TRUE(Has(plain.err, "--tls-cert")) << plain.err;
    const CliResult noUsers = RunCli({"--catalogue", s_setting, "serve", "--listen", "0.0.0.0:0",
                                      "--tls-cert", s_cert, "--tls-key", s_key});
    EXPECT_EQ(noUsers.exitCode, 2);
    EXPECT_TRUE(Has(noUsers.err, "--add-user")) << noUsers.err;
    EXPECT_EQ(RunCli({"serve", "--listen", "nowhere"}).exitCode, 2);

    // --add-user reads the password twice (here from a pipe) and keeps only its hash.
    const std::string add = "printf 'pa55 word\\npa55 word\\n' | " + std::string(QUORVEL_CLI_PATH) +
                            " --catalogue " + s_setting + " serve --add-user 'Ann <a>' 2>&1";
    // stderr is merged into the pipe with 2>&1, so the first line read is the tool's confirmation
    // whichever stream it goes to.
    FILE* pipe = ::popen(add.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[256] = {};
    const bool said = std::fgets(line, sizeof line, pipe) != nullptr;
    EXPECT_EQ(::pclose(pipe), 0) << line;
    EXPECT_TRUE(said && Has(line, "Ann <a> may now sign in")) << line;
    std::string error;
    auto catalogue = Catalogue::Open(s_setting, &error);
    ASSERT_TRUE(catalogue);
    // The stored value is an argon2id hash that does not contain the password, yet still matches
    // it and rejects a one-letter change.
    const std::string hash = WebPasswordHash(*catalogue, "Ann <a>");
    EXPECT_TRUE(hash.starts_with("$argon2id$")) << hash;
    EXPECT_FALSE(Has(hash, "pa55"));
    EXPECT_TRUE(WebPasswordMatches(hash, "pa55 word"));
    EXPECT_FALSE(WebPasswordMatches(hash, "pa55 wort"));
    EXPECT_EQ(WebUserCount(*catalogue, &error), 1);
    // A mismatch stores nothing.
    const std::string mismatch = "printf 'a\\nb\\n' | " + std::string(QUORVEL_CLI_PATH) +
                                 " --catalogue " + s_setting +
                                 " serve --add-user Bob >/dev/null 2>&1";
    // Two different passwords make the command fail and leave no hash for Bob.
    EXPECT_NE(std::system(mismatch.c_str()), 0);
    EXPECT_EQ(WebPasswordHash(*catalogue, "Bob"), "");
}

TEST_F(WebSignInTest, SessionsOverHttps)
{
    std::string error;
    {
        auto catalogue = Catalogue::Open(s_setting, &error);
        // The user is stored directly, without going through the command line.
        ASSERT_TRUE(SetWebPassword(*catalogue, "eve", "correct horse", &error)) << error;
    }
    WebSiteOptions options;
    options.catalogue = s_setting;
    options.signIn = true;
    options.secureCookies = true;
    WebSite site(options);
    WebServerOptions serverOptions;
    serverOptions.address = {"127.0.0.1", 0};
    serverOptions.threads = 2;
    serverOptions.certFile = s_cert;
    serverOptions.keyFile = s_key;
    WebServer server(site, serverOptions);
    ASSERT_TRUE(server.Bind(&error)) << error;
    std::thread serving([&server] { server.Run(); });

    // Certificate verification is off because the certificate is self-signed.
    httplib::SSLClient client("127.0.0.1", server.Port());
    client.enable_server_certificate_verification(false);
    const auto post = [&client](const std::string& path, const std::string& body,
                                const httplib::Headers& headers = {}) {
        return client.Post(path, headers, body, "application/x-www-form-urlencoded");
    };

    // Without a session, a page redirects with 303 to sign-in, carrying the requested run path in
    // next.
    auto first = client.Get("/run/" + std::string(64, 'a'));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 303);
    const std::string signInFirst = first->get_header_value("Location");
    EXPECT_TRUE(signInFirst.starts_with("/signin?next=") && Has(signInFirst, "run")) << signInFirst;
    // The stylesheet and the sign-in page answer without a session.
    EXPECT_EQ(client.Get("/static/quorvel.css")->status, 200); // the sign-in page needs it
    EXPECT_EQ(client.Get("/signin")->status, 200);

    auto wrong = post("/signin", "user=eve&password=guess");
    EXPECT_EQ(wrong->status, 401);
    EXPECT_TRUE(Has(wrong->body, "Wrong user name or password."));
    EXPECT_EQ(post("/signin", "user=nobody&password=correct+horse")->status, 401);

    // Signed in: sent on to a page of this site only, never elsewhere.
    auto right = post("/signin", "user=eve&password=correct+horse&next=%2F%2Fevil.example%2F");
    ASSERT_EQ(right->status, 303);
    EXPECT_EQ(right->get_header_value("Location"), "/library");
    const std::string cookie = right->get_header_value("Set-Cookie");
    EXPECT_TRUE(Has(cookie, "HttpOnly") && Has(cookie, "Secure") && Has(cookie, "SameSite=Strict"))
        << cookie;
    // The part before the first ';' is the name=value pair that goes back in the Cookie header.
    const std::string session = cookie.substr(0, cookie.find(';'));
    const httplib::Headers signedIn{{"Cookie", session}};
    auto library = client.Get("/library", signedIn);
    EXPECT_EQ(library->status, 200);
    EXPECT_TRUE(Has(library->body, "Signed run"));
    EXPECT_TRUE(Has(library->body, "eve"));
    // A session token that was never issued redirects like no cookie at all.
    EXPECT_EQ(client.Get("/library", {{"Cookie", "qsession=" + std::string(64, '0')}})->status,
              303);

    // Sign-out needs the form's token; then the cookie opens nothing.
    const std::size_t at = library->body.find("name=\"token\" value=\"");
    ASSERT_NE(at, std::string::npos);
    // The offset 20 is the length of `name="token" value="`, and the token is 64 characters long.
    const std::string token = library->body.substr(at + 20, 64);
    // A sign-out with a forged token leaves the session working.
    post("/signout", "token=forged", signedIn);
    EXPECT_EQ(client.Get("/library", signedIn)->status, 200);
    EXPECT_EQ(post("/signout", "token=" + token, signedIn)->status, 303);
    EXPECT_EQ(client.Get("/library", signedIn)->status, 303);

    // Stop comes before the join so that Run returns.
    server.Stop();
    serving.join();
}

TEST(WebSessionsTest, EndIdleOrOld)
{
    using namespace std::chrono;
    // Sessions end eight hours after they start or after thirty minutes without use; SetNowForTest
    // fixes the clock each lookup uses.
    WebSessions sessions(hours(8), minutes(30));
    const auto start = WebSessions::Clock::now();
    sessions.SetNowForTest(start);
    const std::string token = sessions.Start("ann");
    EXPECT_EQ(token.size(), 64u);
    // Each Start issues a new 64-character token, even for the same user.
    EXPECT_NE(sessions.Start("ann"), token);
    ASSERT_TRUE(sessions.Find(token));
    EXPECT_EQ(sessions.Find(token)->user, "ann");
    // Used every 20 minutes it lives until its eighth hour.
    for (int i = 1; i < 24; ++i) {
        sessions.SetNowForTest(start + minutes(20 * i));
        ASSERT_TRUE(sessions.Find(token)) << i;
    }
    sessions.SetNowForTest(start + hours(8));
    EXPECT_FALSE(sessions.Find(token));
    // Left alone for half an hour it ends.
    const std::string idle = sessions.Start("bob");
    sessions.SetNowForTest(start + hours(8) + minutes(30));
    EXPECT_FALSE(sessions.Find(idle));
    // An empty token finds no session.
    EXPECT_FALSE(sessions.Find(""));
}
