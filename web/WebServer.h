#pragma once

#include "web/WebSite.h"

#include <memory>
#include <optional>
#include <string>

// The HTTP side of the web viewer: the HTTP library's server (cpp-httplib)
// bound to one address, with a fixed number of worker threads and a bounded
// queue, handing every request to a WebSite. Nothing here parses HTTP.

struct ListenAddress
{
    std::string host = "127.0.0.1";
    int port = 8080;
};
// "127.0.0.1:8080", "[::1]:8080", "0.0.0.0:443"; nothing for anything else
// (port 0 asks the system for a free one).
std::optional<ListenAddress> ParseListenAddress(const std::string& text);
// True for 127.0.0.0/8, ::1 and "localhost".
bool IsLoopback(const std::string& host);

struct WebServerOptions
{
    ListenAddress address;
    int threads = 4;      // worker threads, each with its catalogue connection
    int queued = 64;      // accepted connections waiting for a worker; beyond, accept waits
    std::string certFile; // PEM; both set: HTTPS
    std::string keyFile;
};

class WebServer
{
public:
    // `site` is borrowed and must outlive the server.
    WebServer(WebSite& site, const WebServerOptions& options);
    ~WebServer();
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    // Binds the address; false with `error` (TLS files unreadable, address in use).
    bool Bind(std::string* error);
    // The port bound (the chosen one for port 0).
    int Port() const { return m_port; }
    // Serves until Stop(); blocks. Any thread, once.
    void Run();
    // From any thread; Run() returns soon after.
    void Stop();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    int m_port = 0;
};
