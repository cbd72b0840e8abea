#pragma once

#include <string>
#include <string_view>

// The web viewer's route table: every path it answers, and nothing else.
// Pure; any thread. The path is matched as the server decoded it, segment by
// segment against fixed words and a record's 64-digit hash, so "..", encoded
// slashes and any file name outside the table never reach a file.
enum class RouteKind
{
    NotFound,
    Root,        // GET /            -> the library
    Library,     // GET /library
    Run,         // GET /run/SHA
    RunData,     // GET /run/SHA/data        chart block (ChartData.h)
    RunOriginal, // GET /run/SHA/record.LQRec
    RunCsv,      // GET /run/SHA/export.csv
    RunWorkbook, // GET /run/SHA/export.xlsx
    RunPdf,      // GET /run/SHA/report.pdf
    Study,       // GET /study?r=SHA&r=SHA...
    StudyPdf,    // GET /study/report.pdf?r=...
    StudyChart,  // GET /study/chart.png?r=...
    Audit,       // GET /audit
    Static,      // GET /static/NAME (NAME from a fixed list)
    SignIn,      // GET and POST /signin
    SignOut,     // POST /signout
};

struct Route
{
    RouteKind kind = RouteKind::NotFound;
    std::string sha256;   // Run*
    std::string file;     // Static: its name in the list
    bool allowed = false; // the method is one this route answers
};

// `method` as sent ("GET", "POST", ...).
Route MatchRoute(std::string_view method, std::string_view path);

// The static files the pages load, by the name in their link.
struct StaticFile
{
    std::string_view name;
    std::string_view contentType;
};
const StaticFile* FindStaticFile(std::string_view name);
