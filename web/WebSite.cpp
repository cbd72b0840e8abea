/*
 * Turns each WebRequest into a WebResponse. Handle matches the route, parses the query, picks the
 * language edition, applies sign-in when sessions are on, and serves static files read at start;
 * everything else goes through Impl::Page to the library, run, audit, download and study handlers.
 * Catalogue and audit-trail connections are opened on first use for each thread and catalogue
 * setting, kept in a thread-local map, and closed by CloseThreadCatalogues. Texts come from one
 * process-wide edition, so building a page that uses them holds g_editionMutex through an
 * EditionScope.
 */
#include "web/WebSite.h"

#include "audit/AuditActor.h"
#include "audit/AuditEntry.h"
#include "audit/AuditTrail.h"
#include "audit/RecordSignatures.h"
#include "catalogue/Catalogue.h"
#include "model/DeviceModel.h"
#include "model/TextFormat.h"
#include "model/Texts.h"
#include "web/ChartCache.h"
#include "web/Html.h"
#include "web/LibraryQuery.h"
#include "web/Pages.h"
#include "web/Routes.h"
#include "web/WebDownloads.h"
#include "web/WebRecord.h"
#include "web/WebSessions.h"
#include "web/WebUsers.h"

#include <QFile>
#include <map>
#include <mutex>
#include <thread>

namespace {

// Texts come from one process-wide edition; a page is built with it held.
std::mutex g_editionMutex;

// The lock is taken before the edition is set and held until the scope ends, so concurrent
// requests in other languages wait rather than change texts in the middle of a page.
class EditionScope
{
public:
    explicit EditionScope(Edition edition) : m_lock(g_editionMutex) { SetEdition(edition); }

private:
    std::unique_lock<std::mutex> m_lock;
};

// A catalogue and its audit trail; trail stays null when it could not be opened, and pages then
// work without audit data.
struct ThreadConnection
{
    std::unique_ptr<Catalogue> catalogue;
    std::unique_ptr<AuditTrail> trail;
};

// Keyed by catalogue setting; each thread owns its own map, so no lock guards it.
thread_local std::map<std::string, ThreadConnection> t_connections;

// This thread's connection to the catalogue `setting` names, opened on first
// use; null with `error` when it cannot be opened (tried again next time).
ThreadConnection* Connection(const std::string& setting, std::string* error)
{
    auto found = t_connections.find(setting);
    if (found != t_connections.end()) {
        return &found->second;
    }
    ThreadConnection connection;
    connection.catalogue = Catalogue::Open(setting, error);
    if (!connection.catalogue) {
        return nullptr;
    }
    std::string trailError;
    // A trail that fails to open does not stop the connection: trailError is dropped and trail
    // stays null.
    connection.trail =
        AuditTrail::Open(*connection.catalogue, ThisProcessActor("quorvel-cli", "en"), &trailError);
    return &t_connections.emplace(setting, std::move(connection)).first->second;
}

// The value of one cookie of a Cookie header; empty when it is not there.
std::string CookieValue(std::string_view cookies, std::string_view name)
{
    while (!cookies.empty()) {
        const std::size_t semi = cookies.find(';');
        std::string_view part = cookies.substr(0, semi);
        cookies = semi == std::string_view::npos ? std::string_view{} : cookies.substr(semi + 1);
        while (!part.empty() && part.front() == ' ') {
            part.remove_prefix(1);
        }
        // The name must be followed directly by '=': for 'lang', 'lang=zh' gives 'zh', while
        // 'language=zh' and 'lang=' give empty; the first match wins.
        if (part.size() > name.size() && part.starts_with(name) && part[name.size()] == '=') {
            return std::string(part.substr(name.size() + 1));
        }
    }
    return {};
}

// Where a sign-in may send the browser on: a path of this site only.
bool IsLocalTarget(const std::string& target)
{
    // Requires a leading '/' not followed by '/' or '\\', since browsers read '//host/x' and
    // '/\\host' as another host; line breaks, which would split the Location header, and targets
    // of 1024 bytes or more are refused too.
    return target.size() > 1 && target.size() < 1024 && target.front() == '/' && target[1] != '/' &&
           target[1] != '\\' && target.find_first_of("\r\n") == std::string::npos;
}

Edition EditionOf(const WebRequest& request, const QueryPairs& query, std::string* chosen)
{
    // Precedence: a valid lang query value, which also sets the cookie through chosen, then the
    // lang cookie, then Accept-Language, else English.
    for (const auto& [name, value] : query) {
        if (name == "lang" && (value == "en" || value == "zh")) {
            *chosen = value;
            return value == "zh" ? Edition::Chinese : Edition::English;
        }
    }
    if (const std::string lang = CookieValue(request.cookie, "lang");
        lang == "zh" || lang == "en") {
        return lang == "zh" ? Edition::Chinese : Edition::English;
    }
    // The browser's languages in its order of preference; the first of ours wins.
    for (std::string_view tags = request.acceptLanguage; !tags.empty();) {
        const std::size_t comma = tags.find(',');
        std::string_view tag = tags.substr(0, comma);
        tags = comma == std::string_view::npos ? std::string_view{} : tags.substr(comma + 1);
        while (!tag.empty() && tag.front() == ' ') {
            tag.remove_prefix(1);
        }
        if (tag.starts_with("zh")) {
            return Edition::Chinese;
        }
        if (tag.starts_with("en")) {
            return Edition::English;
        }
    }
    return Edition::English;
}

std::string ReadResource(const std::string& name)
{
    // The chart library files come from the system's packaged folder, with synchronizer.js from
    // its extras subfolder, and everything else from Qt resources; a file that cannot be opened
    // gives empty, which Handle answers with 404.
    if (name.starts_with("dygraph") || name == "synchronizer.js") {
        // Debian's packaged chart library, served as installed.
        const std::string dir = "/usr/share/javascript/dygraphs/";
        QFile file(
            QString::fromStdString(dir + (name == "synchronizer.js" ? "extras/" : "") + name));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }
    QFile file(QString::fromStdString(":/web/static/" + name));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

} // namespace

// Each pool worker calls this as it ends, releasing the connections it opened.
void CloseThreadCatalogues()
{
    t_connections.clear();
}

constexpr char kSessionCookie[] = "qsession";

struct WebSite::Impl
{
    WebSiteOptions options;
    std::map<std::string, std::string> statics; // read once, at start
    std::unique_ptr<WebSessions> sessions;      // with sign-in only
    ChartCache chartCache{16};

    std::string Cookie(const std::string& name, const std::string& value, const char* extra) const
    {
        // Secure is added only when configured, so cookies still work over plain HTTP; extra
        // appends attributes such as '; Max-Age=0' to clear the cookie.
        return name + "=" + value + "; Path=/; HttpOnly; SameSite=Strict" +
               (options.secureCookies ? "; Secure" : "") + extra;
    }
    WebResponse SignIn(const WebRequest& request, const QueryPairs& query, PageContext& context);
    WebResponse SignOut(const WebRequest& request, const std::string& token);

    WebResponse Page(const Route& route, const QueryPairs& query, const PageContext& context);
    WebResponse Library(ThreadConnection& c, const QueryPairs& query, const PageContext& context);
    WebResponse Run(ThreadConnection& c, const std::string& sha, const PageContext& context);
    WebResponse Audit(ThreadConnection& c, const QueryPairs& query, const PageContext& context);
};

WebSite::WebSite(WebSiteOptions options) : m_impl(std::make_unique<Impl>())
{
    m_impl->options = std::move(options);
    if (m_impl->options.signIn) {
        // Sessions exist only with sign-in; their idle limit is fixed at 30 minutes, while the
        // lifetime comes from the options.
        m_impl->sessions = std::make_unique<WebSessions>(m_impl->options.sessionLifetime,
                                                         std::chrono::minutes(30));
    }
    // Every static file is read once here; one that cannot be read stays empty and is answered
    // with 404.
    for (const char* name : {"quorvel.css", "quorvel-chart.js", "dygraph.min.js", "dygraph.min.css",
                             "synchronizer.js"}) {
        m_impl->statics[name] = ReadResource(name);
    }
}

WebSite::~WebSite() = default;

// One list, built on first use and shared by all threads, that WebServer adds to each answer of
// the site; the policy allows scripts, styles and connections only from this site and forbids
// framing.
const std::vector<std::pair<std::string, std::string>>& WebSite::SecurityHeaders()
{
    static const std::vector<std::pair<std::string, std::string>> headers{
        {"Content-Security-Policy",
         "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
         "connect-src 'self'; form-action 'self'; frame-ancestors 'none'; base-uri 'none'"},
        {"X-Content-Type-Options", "nosniff"},
        {"X-Frame-Options", "DENY"},
        {"Referrer-Policy", "no-referrer"},
        {"Cross-Origin-Opener-Policy", "same-origin"},
        {"Cache-Control", "no-store"},
    };
    return headers;
}

WebResponse WebSite::Handle(const WebRequest& request)
{
    const Route route = MatchRoute(request.method, request.path);
    // A malformed query string gives nullopt, but the edition is still chosen from the cookie and
    // header, so the 400 page comes in the right language.
    const std::optional<QueryPairs> query = ParseQuery(request.query);
    std::string chosenLanguage;
    const Edition edition = EditionOf(request, query.value_or(QueryPairs{}), &chosenLanguage);
    PageContext context;
    // The full request target, which also becomes the next target when a missing session redirects
    // to sign-in.
    context.path = request.path + (request.query.empty() ? "" : "?" + request.query);

    WebResponse response;
    std::optional<WebSessions::Session> session;
    // Checks run in this order: unknown path, wrong method, bad query, sign-in and sign-out,
    // missing session, static file, then pages; the first that applies answers.
    if (route.kind == RouteKind::NotFound) {
        const EditionScope scope(edition);
        response = ErrorAnswer(context, 404, std::string(Text(TextId::WebNotFound)));
    } else if (!route.allowed) {
        const EditionScope scope(edition);
        response = ErrorAnswer(context, 405, std::string(Text(TextId::WebMethodNotAllowed)));
        response.headers.emplace_back("Allow", "GET, HEAD");
    } else if (!query) {
        const EditionScope scope(edition);
        response =
            ErrorAnswer(context, 400,
                        FormatPrintf(Text(TextId::WebBadRequest).data(), "malformed query string"));
    } else if (m_impl->sessions && route.kind == RouteKind::SignIn) {
        const EditionScope scope(edition);
        response = m_impl->SignIn(request, *query, context);
    } else if (m_impl->sessions && route.kind == RouteKind::SignOut) {
        // Sign-out builds no page, so it takes no edition lock.
        response = m_impl->SignOut(request, CookieValue(request.cookie, kSessionCookie));
    } else if (m_impl->sessions && route.kind != RouteKind::Static &&
               !(session = m_impl->sessions->Find(CookieValue(request.cookie, kSessionCookie)))) {
        response = Answer(303, "");
        response.headers.emplace_back("Location",
                                      "/signin?" + BuildQuery({{"next", context.path}}));
    } else if (route.kind == RouteKind::Static) {
        const std::string& body = m_impl->statics[route.file];
        // An empty body, whether the file could not be read or was never loaded, answers 404.
        if (body.empty()) {
            response = Answer(404, "");
        } else {
            response.contentType = std::string(FindStaticFile(route.file)->contentType);
            response.body = body;
        }
    } else {
        if (session) {
            context.user = session->user;
            context.token = session->formToken;
        }
        try {
            // The chart block is the same in both languages and the hot path.
            if (route.kind == RouteKind::RunData) {
                response = m_impl->Page(route, *query, context);
            } else {
                const EditionScope scope(edition);
                response = m_impl->Page(route, *query, context);
            }
        } catch (const std::exception& e) {
            const EditionScope scope(edition);
            response = ErrorAnswer(context, 500, e.what());
        }
    }
    // The lang cookie is set for a year (31536000 s), and only when the query chose a language.
    if (!chosenLanguage.empty()) {
        response.headers.emplace_back(
            "Set-Cookie", "lang=" + chosenLanguage + "; Path=/; SameSite=Strict; Max-Age=31536000" +
                              (m_impl->options.secureCookies ? "; Secure" : ""));
    }
    return response;
}

WebResponse WebSite::Impl::Page(const Route& route, const QueryPairs& query,
                                const PageContext& context)
{
    if (route.kind == RouteKind::Root) {
        WebResponse response = Answer(302, "");
        response.headers.emplace_back("Location", "/library");
        return response;
    }
    std::string error;
    // A failed open answers 503 with the catalogue's reason; nothing is stored, so the next
    // request on this thread tries again.
    ThreadConnection* c = Connection(options.catalogue, &error);
    if (c == nullptr) {
        return ErrorAnswer(context, 503,
                           FormatPrintf(Text(TextId::WebCannotRead).data(), error.c_str()));
    }
    switch (route.kind) {
    case RouteKind::Library:
        return Library(*c, query, context);
    case RouteKind::Run:
        return Run(*c, route.sha256, context);
    case RouteKind::Audit:
        return Audit(*c, query, context);
    case RouteKind::RunData:
        // For each catalogued path the cache is checked first for the catalogue's own copy (empty
        // path) and then for that file; a miss on every path falls through to building the block.
        for (const std::string& path : CataloguedPaths(*c->catalogue, route.sha256, &error)) {
            // The library's own copy first, as LoadRecordForWeb reads it.
            std::shared_ptr<const std::string> block = chartCache.Find(route.sha256, {});
            if (!block) {
                block = chartCache.Find(route.sha256, path);
            }
            if (block) {
                WebResponse response;
                response.contentType = "application/octet-stream";
                response.body = *block;
                return response;
            }
        }
        [[fallthrough]];
    case RouteKind::RunOriginal:
    case RouteKind::RunCsv:
    case RouteKind::RunWorkbook:
    case RouteKind::RunPdf: {
        // A hash not in the catalogue, malformed ones included, answers 404.
        const std::optional<CatalogueEntry> entry = FindEntry(*c->catalogue, route.sha256, &error);
        if (!entry) {
            return ErrorAnswer(context, 404, std::string(Text(TextId::WebNotFound)));
        }
        const WebRecordFile file = LoadRecordForWeb(*c->catalogue, *entry);
        // A record that is catalogued but cannot be read answers 404 with the reason.
        if (!file.Ok()) {
            return ErrorAnswer(
                context, 404,
                FormatPrintf(Text(TextId::WebRecordUnreadable).data(), file.error.c_str()));
        }
        DownloadResult result;
        switch (route.kind) {
        case RouteKind::RunData:
            result = ChartDataOf(file);
            // Only the content the link names is kept for it.
            if (result.status == 200 && Sha256Hex(file.bytes) == route.sha256) {
                chartCache.Keep(route.sha256, file.fromCatalogue ? std::string() : file.catalogued,
                                std::make_shared<const std::string>(result.body));
            }
            break;
        case RouteKind::RunOriginal:
            // The original download is the served bytes unchanged, under the file's own name.
            result = {200, "application/octet-stream", file.bytes, file.name, {}};
            break;
        case RouteKind::RunCsv:
            result = ExportOf(file, DownloadKind::Csv);
            break;
        case RouteKind::RunWorkbook:
            result = ExportOf(file, DownloadKind::Workbook);
            break;
        // Only RunPdf reaches here, since the outer case list admits just these five kinds.
        default:
            result = ReportPdfOf(file, c->trail.get(), options.gui);
            break;
        }
        // Failures keep their own status (422 or 500) and message.
        if (result.status != 200) {
            return ErrorAnswer(context, result.status, result.error);
        }
        WebResponse response;
        response.contentType = result.contentType;
        response.body = std::move(result.body);
        if (!result.fileName.empty()) {
            // filename gets the ASCII-only form, filename* the full name URL-encoded; 'été.pdf'
            // becomes '__t__.pdf' in filename.
            response.headers.emplace_back(
                "Content-Disposition", "attachment; filename=\"" + SafeFileName(result.fileName) +
                                           "\"; filename*=UTF-8''" + UrlEncode(result.fileName));
        }
        return response;
    }
    case RouteKind::Study:
    case RouteKind::StudyPdf:
    case RouteKind::StudyChart:
        // Study routes get the catalogue and the gui runner, but not the audit trail.
        return StudyRoute(*c->catalogue, route.kind, query, context, options.gui);
    default:
        break;
    }
    return ErrorAnswer(context, 404, std::string(Text(TextId::WebNotFound)));
}

WebResponse WebSite::Impl::Library(ThreadConnection& c, const QueryPairs& query,
                                   const PageContext& context)
{
    std::string error;
    std::optional<LibraryQuery> parsed = ParseLibraryQuery(query, &error);
    if (!parsed) {
        return ErrorAnswer(context, 400,
                           FormatPrintf(Text(TextId::WebBadRequest).data(), error.c_str()));
    }
    LibraryPageData data;
    data.query = std::move(*parsed);
    // Count gives a negative number on a read error, which answers 503.
    data.total = c.catalogue->Count(data.query.filter);
    if (data.total < 0) {
        return ErrorAnswer(
            context, 503,
            FormatPrintf(Text(TextId::WebCannotRead).data(), c.catalogue->LastError().c_str()));
    }
    // The page count rounds up and is at least one: for a page size of 20, 45 entries give
    // (45+19)/20 = 3 pages, and a requested page 7 is lowered to 3.
    const int pages = std::max(1, (data.total + kLibraryPageSize - 1) / kLibraryPageSize);
    data.query.page = std::min(data.query.page, pages);
    // The offset is (page − 1) pages, so page 1 starts at entry 0.
    data.entries = c.catalogue->Page(data.query.filter, data.query.order,
                                     (data.query.page - 1) * kLibraryPageSize, kLibraryPageSize);
    // Lists the prefix of each model number from kFirstModel to kLastModel inclusive.
    for (int model = kFirstModel; model <= kLastModel; ++model) {
        data.models.emplace_back(ModelPrefix(model));
    }
    return Answer(200, LibraryPage(context, data));
}

WebResponse WebSite::Impl::Run(ThreadConnection& c, const std::string& sha,
                               const PageContext& context)
{
    std::string error;
    const std::optional<CatalogueEntry> entry = FindEntry(*c.catalogue, sha, &error);
    if (!entry) {
        return ErrorAnswer(context, 404, std::string(Text(TextId::WebNotFound)));
    }
    const WebRecordFile file = LoadRecordForWeb(*c.catalogue, *entry);
    if (!file.Ok()) {
        return ErrorAnswer(
            context, 404,
            FormatPrintf(Text(TextId::WebRecordUnreadable).data(), file.error.c_str()));
    }
    // A file that reads but does not open as a record answers 422.
    std::optional<RunPageData> data = RunPageDataOf(*c.catalogue, c.trail.get(), *entry, file);
    if (!data) {
        return ErrorAnswer(
            context, 422,
            FormatPrintf(Text(TextId::WebRecordUnreadable).data(), file.name.c_str()));
    }
    return Answer(200, RunPage(context, *data));
}

WebResponse WebSite::Impl::Audit(ThreadConnection& c, const QueryPairs& query,
                                 const PageContext& context)
{
    std::string error;
    std::optional<AuditQuery> parsed = ParseAuditQuery(query, &error);
    if (!parsed) {
        return ErrorAnswer(context, 400,
                           FormatPrintf(Text(TextId::WebBadRequest).data(), error.c_str()));
    }
    AuditPageData data;
    data.query = std::move(*parsed);
    // Without a trail the page still renders, showing an unreadable verdict and no entries.
    if (!c.trail) {
        data.verdict.readable = false;
        data.verdict.problem = "no audit trail";
        return Answer(200, AuditPage(context, data));
    }
    data.entries = c.trail->List(data.query.filter);
    data.matching = data.entries.size();
    // The newest entries first matter most; a page holds a bounded number.
    constexpr std::size_t kMostShown = 1000;
    // Erases from the front, keeping the last 1000 entries of the list; matching still holds the
    // full count, and truncated marks the cut.
    if (data.entries.size() > kMostShown) {
        data.entries.erase(data.entries.begin(), data.entries.end() - kMostShown);
        data.truncated = true;
    }
    data.verdict = c.trail->Verify();
    // When the trail cannot be verified, its last error is shown as the reason.
    if (!data.verdict.readable) {
        data.verdict.problem = c.trail->LastError();
    }
    return Answer(200, AuditPage(context, data));
}

WebResponse WebSite::Impl::SignIn(const WebRequest& request, const QueryPairs& query,
                                  PageContext& context)
{
    std::string next = "/library";
    // next starts as /library and is replaced by each local next value, so a later value wins; the
    // form is read after the query, so its value overrides the query's.
    const auto nextOf = [&next](const QueryPairs& pairs) {
        for (const auto& [name, value] : pairs) {
            if (name == "next" && IsLocalTarget(value)) {
                next = value;
            }
        }
    };
    nextOf(query);
    // Any method but POST shows the form, carrying next along.
    if (request.method != "POST") {
        return Answer(200, SignInPage(context, {}, next));
    }
    // The body is parsed as URL-encoded form data by the same parser as the query.
    const std::optional<QueryPairs> form = ParseQuery(request.body);
    if (!form) {
        return ErrorAnswer(context, 400, FormatPrintf(Text(TextId::WebBadRequest).data(), "form"));
    }
    nextOf(*form);
    std::string user;
    std::string password;
    for (const auto& [name, value] : *form) {
        if (name == "user") {
            user = value;
        } else if (name == "password") {
            password = value;
        }
    }
    std::string error;
    ThreadConnection* c = Connection(options.catalogue, &error);
    if (c == nullptr) {
        return ErrorAnswer(context, 503,
                           FormatPrintf(Text(TextId::WebCannotRead).data(), error.c_str()));
    }
    // Any failed match, whatever its cause, gets the same 401 page and the same delay.
    if (!WebPasswordMatches(WebPasswordHash(*c->catalogue, user), password)) {
        // A wrong guess costs the guesser time, not the server memory.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        return Answer(401, SignInPage(context, std::string(Text(TextId::WebSignInFailed)), next));
    }
    WebResponse response = Answer(303, "");
    response.headers.emplace_back("Location", next);
    // Each sign-in makes a new session and token; a session from an earlier cookie is not ended
    // here.
    response.headers.emplace_back("Set-Cookie", Cookie(kSessionCookie, sessions->Start(user), ""));
    return response;
}

WebResponse WebSite::Impl::SignOut(const WebRequest& request, const std::string& token)
{
    // The posted token must match the session's form token for the session to end; the cookie is
    // cleared and the browser sent to sign-in either way.
    const std::optional<WebSessions::Session> session = sessions->Find(token);
    const std::optional<QueryPairs> form = ParseQuery(request.body);
    bool tokenMatches = false;
    if (session && form) {
        for (const auto& [name, value] : *form) {
            tokenMatches = tokenMatches || (name == "token" && value == session->formToken);
        }
    }
    if (tokenMatches) {
        sessions->End(token);
    }
    WebResponse response = Answer(303, "");
    response.headers.emplace_back("Location", "/signin");
    response.headers.emplace_back("Set-Cookie", Cookie(kSessionCookie, "", "; Max-Age=0"));
    return response;
}

WebResponse Answer(int status, std::string body, std::string contentType)
{
    WebResponse response;
    response.status = status;
    response.body = std::move(body);
    response.contentType = std::move(contentType);
    return response;
}

WebResponse ErrorAnswer(const PageContext& context, int status, const std::string& message)
{
    // Wraps message in the error page for status and answers with that status.
    return Answer(status, ErrorPage(context, status, message));
}
