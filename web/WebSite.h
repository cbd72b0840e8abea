#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class WebSessions;
struct PageContext;

// One request as the server hands it over, already parsed by the HTTP
// library: the method, the decoded path, the raw query string, the headers
// the site reads and the body of a form.
struct WebRequest
{
    std::string method = "GET";
    std::string path = "/";
    std::string query; // without the '?'
    std::string acceptLanguage;
    std::string cookie;
    std::string body; // application/x-www-form-urlencoded, POST only
};

struct WebResponse
{
    int status = 200;
    std::string contentType = "text/html; charset=utf-8";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

// An answer of `status` with `body`, HTML unless told otherwise.
WebResponse Answer(int status, std::string body,
                   std::string contentType = "text/html; charset=utf-8");
// The error page of `status` saying `message`, answered with that status.
WebResponse ErrorAnswer(const PageContext& context, int status, const std::string& message);

// Runs `work` on the GUI thread and returns when it is done (fonts and the
// PDF writer live there). Called from worker threads.
using GuiRunner = std::function<void(const std::function<void()>& work)>;

struct WebSiteOptions
{
    std::string catalogue; // setting as Catalogue::Open takes it; empty: the default
    GuiRunner gui;         // null: run on the calling thread (tests, which are on it)
    // Sign-in required for every page but the sign-in page and the static
    // files; sessions expire after `sessionLifetime` without use.
    bool signIn = false;
    bool secureCookies = false; // the Secure cookie flag, under TLS
    std::chrono::seconds sessionLifetime{std::chrono::hours(8)};
};

// The web viewer's pages over one catalogue: route table, language, pages,
// chart data and downloads. Read-only: it never writes to the catalogue but
// for its own sign-in table.
//
// Threads: Handle() may be called from any number of threads at once. Each
// thread opens its own catalogue connection on first use and keeps it for its
// life (the catalogue belongs to the thread that opened it); the worker
// threads of the server are long-lived, so connections stay few. Errors never
// escape as exceptions: they become 4xx/5xx pages.
class WebSite
{
public:
    explicit WebSite(WebSiteOptions options);
    ~WebSite();
    WebSite(const WebSite&) = delete;
    WebSite& operator=(const WebSite&) = delete;

    WebResponse Handle(const WebRequest& request);

    // The headers every answer carries (content security policy and friends).
    static const std::vector<std::pair<std::string, std::string>>& SecurityHeaders();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Drops the calling thread's catalogue connections (a worker thread that
// ends; tests between cases).
void CloseThreadCatalogues();
