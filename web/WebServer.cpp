/*
 * Wraps cpp-httplib to serve a WebSite. Bind builds a plain or TLS server, installs a BoundedPool
 * as its task queue, sets size and time limits, and routes every method through one handler. That
 * handler copies the request into a WebRequest, calls WebSite::Handle, and writes the answer after
 * the security headers. Run then listens on the bound socket until Stop. ParseListenAddress and
 * IsLoopback check the address text given by the user.
 */
#include "web/WebServer.h"

#include <charconv>
#include <condition_variable>
#include <deque>
#include <httplib.h>
#include <mutex>
#include <thread>

namespace {

// The library's own pool queues without bound; this one makes the accepting
// thread wait instead, so a flood of connections waits in the kernel's
// backlog rather than in memory.
class BoundedPool : public httplib::TaskQueue
{
public:
    // Workers start here and run until shutdown; queued bounds only the jobs waiting, not those
    // already running.
    BoundedPool(int threads, int queued) : m_most(static_cast<std::size_t>(queued))
    {
        for (int i = 0; i < threads; ++i) {
            m_threads.emplace_back([this] { Work(); });
        }
    }
    ~BoundedPool() override = default;
    BoundedPool(const BoundedPool&) = delete;
    BoundedPool& operator=(const BoundedPool&) = delete;

    void enqueue(std::function<void()> fn) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Blocks the accepting thread while m_most jobs are waiting; shutdown wakes it as well.
        m_room.wait(lock, [this] { return m_jobs.size() < m_most || m_shutdown; });
        m_jobs.push_back(std::move(fn));
        m_work.notify_one();
    }

    // The flag is set under the lock so waiting workers see it; both waits are woken and every
    // worker is joined, and jobs already queued still run before the workers leave.
    void shutdown() override
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_shutdown = true;
        }
        m_work.notify_all();
        m_room.notify_all();
        for (std::thread& thread : m_threads) {
            thread.join();
        }
    }

private:
    void Work()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_work.wait(lock, [this] { return !m_jobs.empty() || m_shutdown; });
                // A worker leaves only when the queue is empty and shutdown is set, so the queue
                // is drained first.
                if (m_jobs.empty()) {
                    break;
                }
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
                // Taking a job frees a slot, letting one blocked enqueue go on.
                m_room.notify_one();
            }
            // The job runs outside the lock so other workers and the acceptor are not held up
            // while it works.
            job();
        }
        // The thread-local catalogue connections were opened on this worker, so the worker closes
        // them before it ends.
        CloseThreadCatalogues();
    }

    std::size_t m_most;
    std::vector<std::thread> m_threads;
    std::deque<std::function<void()>> m_jobs;
    std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_room;
    bool m_shutdown = false;
};

} // namespace

std::optional<ListenAddress> ParseListenAddress(const std::string& text)
{
    std::string host;
    std::string port;
    // Bracketed IPv6 form: '[::1]:8080' gives host '::1' and port '8080'.
    if (!text.empty() && text.front() == '[') {
        const std::size_t close = text.find("]:");
        if (close == std::string::npos) {
            return std::nullopt;
        }
        host = text.substr(1, close - 1);
        port = text.substr(close + 2);
    } else {
        const std::size_t colon = text.rfind(':');
        // Without brackets exactly one colon is allowed, so a bare IPv6 address such as '::1:80'
        // is refused.
        if (colon == std::string::npos || text.find(':') != colon) {
            return std::nullopt;
        }
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
    }
    int number = -1;
    const auto r = std::from_chars(port.data(), port.data() + port.size(), number);
    // The port must parse in full: '80x' stops after 80 and is refused, as is anything above
    // 65535; the host may hold only letters, digits, '.', ':', '-' and '_'.
    if (host.empty() || port.empty() || r.ec != std::errc() || r.ptr != port.data() + port.size() ||
        number < 0 || number > 65535 ||
        host.find_first_not_of("0123456789abcdefABCDEF.:-_zyxwvutsrqponmlkjihg"
                               "ZYXWVUTSRQPONMLKJIHG") != std::string::npos) {
        return std::nullopt;
    }
    return ListenAddress{host, number};
}

bool IsLoopback(const std::string& host)
{
    return host == "localhost" || host == "::1" || host.starts_with("127.");
}

struct WebServer::Impl
{
    std::unique_ptr<httplib::Server> server;
    WebSite* site = nullptr;
    WebServerOptions options;
};

WebServer::WebServer(WebSite& site, const WebServerOptions& options)
    : m_impl(std::make_unique<Impl>())
{
    m_impl->site = &site;
    m_impl->options = options;
}

WebServer::~WebServer()
{
    Stop();
}

bool WebServer::Bind(std::string* error)
{
    Impl& impl = *m_impl;
    const WebServerOptions& o = impl.options;
    if (!o.certFile.empty() || !o.keyFile.empty()) {
        // Setting either file chooses TLS, and a pair that cannot be loaded stops Bind with an
        // error.
        auto tls = std::make_unique<httplib::SSLServer>(o.certFile.c_str(), o.keyFile.c_str());
        if (!tls->is_valid()) {
            *error = "the TLS certificate or key cannot be used";
            return false;
        }
        impl.server = std::move(tls);
    } else {
        impl.server = std::make_unique<httplib::Server>();
    }
    httplib::Server& server = *impl.server;
    const int threads = o.threads;
    const int queued = o.queued;
    // httplib calls this factory to make its queue, so threads and queued are captured by value.
    server.new_task_queue = [threads, queued] { return new BoundedPool(threads, queued); };
    // Request bodies over 16 KiB are refused by the library; reads time out after 10 s and writes
    // after 30 s.
    server.set_payload_max_length(16 * 1024);
    server.set_read_timeout(10);
    server.set_write_timeout(30);
    // A worker serves one connection at a time: short keep-alive turns let
    // every waiting client have its go.
    server.set_keep_alive_timeout(1);
    // A connection serves at most 20 requests before it is closed.
    server.set_keep_alive_max_count(20);
    WebSite* site = impl.site;
    const auto handle = [site](const httplib::Request& req, httplib::Response& res) {
        WebRequest request;
        request.method = req.method;
        request.path = req.path;
        // The query is taken raw from the target, still percent-encoded, for the site's own
        // parser.
        const std::size_t question = req.target.find('?');
        request.query =
            question == std::string::npos ? std::string() : req.target.substr(question + 1);
        request.acceptLanguage = req.get_header_value("Accept-Language");
        request.cookie = req.get_header_value("Cookie");
        // Only POST passes a body on to the site.
        if (req.method == "POST") {
            request.body = req.body;
        }
        WebResponse response = site->Handle(request);
        res.status = response.status;
        // Every answer the site gives carries the security headers, before any headers of its own.
        for (const auto& [name, value] : WebSite::SecurityHeaders()) {
            res.set_header(name.c_str(), value);
        }
        for (const auto& [name, value] : response.headers) {
            res.set_header(name.c_str(), value);
        }
        res.set_content(std::move(response.body), response.contentType.c_str());
    };
    // Every method reaches the site, which answers only GET and POST.
    server.Get(".*", handle);
    server.Post(".*", handle);
    server.Put(".*", handle);
    server.Patch(".*", handle);
    server.Delete(".*", handle);
    server.Options(".*", handle);
    // An exception escaping the handler becomes a plain 500 that does not show its detail.
    server.set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
            res.status = 500;
            res.set_content("Internal error", "text/plain");
        });
    // Port 0 lets the system choose; the port it picked is kept in m_port for Port().
    if (o.address.port == 0) {
        m_port = server.bind_to_any_port(o.address.host);
        if (m_port <= 0) {
            *error = "no free port on " + o.address.host;
            return false;
        }
        return true;
    }
    if (!server.bind_to_port(o.address.host, o.address.port)) {
        *error = "the address is in use or not this computer's";
        return false;
    }
    m_port = o.address.port;
    return true;
}

void WebServer::Run()
{
    if (m_impl->server) {
        // Blocks in the accept loop; if Bind made no server, Run returns at once.
        m_impl->server->listen_after_bind();
    }
}

void WebServer::Stop()
{
    if (m_impl->server) {
        m_impl->server->stop();
    }
}
