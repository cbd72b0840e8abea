/*
 * Maps a request method and a decoded path to a RouteKind, the record hash or static file name it
 * names, and whether the method is allowed. The path is split into segments and compared against
 * fixed words. A run's hash must pass IsSha256Text and a static name must be in kStaticFiles, so
 * only listed names reach Static. A matched path with the wrong method keeps its kind but has
 * allowed false, which lets a caller tell an unknown path from a refused method.
 */
#include "web/Routes.h"

#include "web/WebRecord.h"

#include <array>
#include <vector>

namespace {

constexpr std::array<StaticFile, 5> kStaticFiles{{
    {"quorvel.css", "text/css; charset=utf-8"},
    {"quorvel-chart.js", "text/javascript; charset=utf-8"},
    {"dygraph.min.js", "text/javascript; charset=utf-8"},
    {"dygraph.min.css", "text/css; charset=utf-8"},
    {"synchronizer.js", "text/javascript; charset=utf-8"},
}};

// Drops the leading '/' and splits on every '/', keeping empty segments. "/" gives one empty
// segment, and "/library/" gives "library" and "", so a trailing slash never matches a one-segment
// route.
std::vector<std::string_view> Segments(std::string_view path)
{
    std::vector<std::string_view> parts;
    path.remove_prefix(1);
    while (true) {
        const std::size_t slash = path.find('/');
        parts.push_back(path.substr(0, slash));
        if (slash == std::string_view::npos) {
            break;
        }
        path.remove_prefix(slash + 1);
    }
    return parts;
}

} // namespace

// Returns a pointer into the constexpr table, which lives for the whole program; an unlisted name
// gives nullptr.
const StaticFile* FindStaticFile(std::string_view name)
{
    for (const StaticFile& file : kStaticFiles) {
        if (file.name == name) {
            return &file;
        }
    }
    return nullptr;
}

Route MatchRoute(std::string_view method, std::string_view path)
{
    Route route;
    // This check comes before Segments, which assumes a leading '/'. Paths longer than 512
    // characters are NotFound.
    if (path.empty() || path.front() != '/' || path.size() > 512) {
        return route;
    }
    const bool get = method == "GET" || method == "HEAD";
    const std::vector<std::string_view> s = Segments(path);
    // Sets the kind with the default rule that only GET and HEAD are allowed; SignIn and SignOut
    // override that rule afterwards.
    const auto is = [&route, get](RouteKind kind) {
        route.kind = kind;
        route.allowed = get;
    };
    if (s.size() == 1) {
        if (s[0].empty()) {
            is(RouteKind::Root);
        } else if (s[0] == "library") {
            is(RouteKind::Library);
        } else if (s[0] == "study") {
            is(RouteKind::Study);
        } else if (s[0] == "audit") {
            is(RouteKind::Audit);
        } else if (s[0] == "signin") {
            is(RouteKind::SignIn);
            route.allowed = get || method == "POST";
        } else if (s[0] == "signout") {
            is(RouteKind::SignOut);
            route.allowed = method == "POST";
        }
    } else if (s.size() == 2 && s[0] == "static") {
        if (const StaticFile* file = FindStaticFile(s[1])) {
            is(RouteKind::Static);
            route.file = std::string(file->name);
        }
    } else if (s.size() == 2 && s[0] == "study") {
        if (s[1] == "report.pdf") {
            is(RouteKind::StudyPdf);
        } else if (s[1] == "chart.png") {
            is(RouteKind::StudyChart);
        }
    } else if ((s.size() == 2 || s.size() == 3) && s[0] == "run" && IsSha256Text(s[1])) {
        // The hash is stored before the third segment is known, and it is cleared below when no
        // route matches, as for /run/SHA/other.
        route.sha256 = std::string(s[1]);
        if (s.size() == 2) {
            is(RouteKind::Run);
        } else if (s[2] == "data") {
            is(RouteKind::RunData);
        } else if (s[2] == "record.LQRec") {
            is(RouteKind::RunOriginal);
        } else if (s[2] == "export.csv") {
            is(RouteKind::RunCsv);
        } else if (s[2] == "export.xlsx") {
            is(RouteKind::RunWorkbook);
        } else if (s[2] == "report.pdf") {
            is(RouteKind::RunPdf);
        }
    }
    if (route.kind == RouteKind::NotFound) {
        route.sha256.clear();
    }
    return route;
}
