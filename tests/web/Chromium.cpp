/*
 * Runs a headless Chromium as a child process and talks to it over the DevTools protocol through
 * two pipes. Start forks the browser and finds a page target. It attaches to that page and keeps
 * the session id that Call adds to every page command. Send alone writes and reads: it numbers
 * each message from `m_nextId` and buffers incoming bytes in `m_pending` until the answer with
 * that id arrives. Evaluate, WaitFor, Navigate, Screenshot and Drag are all built on Call, so they
 * need a successful Start first.
 */
#include "tests/web/Chromium.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Checks the two fixed paths in order and returns the first one this process may execute; an
// install anywhere else is not found.
std::string Chromium::Binary()
{
    for (const char* name : {"/usr/bin/chromium", "/usr/bin/chromium-browser"}) {
        if (::access(name, X_OK) == 0) {
            return name;
        }
    }
    return {};
}

// The command pipe is closed, then SIGTERM is sent, then waitpid reaps the child so no zombie is
// left. A field still at -1 means Start never reached that step.
Chromium::~Chromium()
{
    if (m_toBrowser >= 0) {
        ::close(m_toBrowser);
    }
    if (m_fromBrowser >= 0) {
        ::close(m_fromBrowser);
    }
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
}

bool Chromium::Start(const std::string& profileDir, std::string* error)
{
    const std::string binary = Binary();
    // `error` is written without a null check, so callers must pass a valid pointer.
    if (binary.empty()) {
        *error = "chromium is not installed";
        return false;
    }
    // `commands[1]` stays here for writing and `commands[0]` becomes the browser's fd 3.
    // `answers[0]` stays here for reading and `answers[1]` becomes its fd 4.
    int commands[2];
    int answers[2];
    // O_CLOEXEC keeps the parent's ends out of the browser. The copies that dup2 makes in the
    // child lack that flag, so fds 3 and 4 survive execv.
    if (::pipe2(commands, O_CLOEXEC) != 0 || ::pipe2(answers, O_CLOEXEC) != 0) {
        *error = "no pipe";
        return false;
    }
    std::vector<std::string> argv{binary,
                                  "--headless=new",
                                  "--disable-gpu",
                                  "--no-first-run",
                                  "--no-default-browser-check",
                                  "--disable-extensions",
                                  "--disable-dev-shm-usage",
                                  "--hide-scrollbars",
                                  "--window-size=1280,900",
                                  "--remote-debugging-pipe",
                                  "--user-data-dir=" + profileDir,
                                  "about:blank"};
    if (::geteuid() == 0) {
        // Inserted after the program name so that `args[0]` is still the binary.
        argv.insert(argv.begin() + 1, "--no-sandbox"); // the sandbox refuses root
    }
    m_pid = ::fork();
    // In the child, the pipe ends move to the fd numbers that --remote-debugging-pipe uses, and
    // stdout and stderr go to /dev/null so browser logging stays out of the test output.
    if (m_pid == 0) {
        ::dup2(commands[0], 3);
        ::dup2(answers[1], 4);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        // execv needs a mutable, null-terminated `char*` array. The strings in `argv` stay alive
        // because exec either replaces the process or `_exit(127)` follows.
        std::vector<char*> args;
        for (std::string& a : argv) {
            args.push_back(a.data());
        }
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(commands[0]);
    ::close(answers[1]);
    // The parent keeps only its own ends; closing the child's ends lets a read see end of file
    // once the browser exits.
    m_toBrowser = commands[1];
    m_fromBrowser = answers[0];
    // This is a browser-level command (toPage false) because no session exists yet. If several
    // page targets are listed, the loop keeps the last one.
    const QJsonObject targets = Send("Target.getTargets", {}, false);
    QString page;
    for (const QJsonValue& t : targets["targetInfos"].toArray()) {
        if (t["type"].toString() == "page") {
            page = t["targetId"].toString();
        }
    }
    if (page.isEmpty()) {
        *error = "no page in the browser: " +
                 QJsonDocument(targets).toJson(QJsonDocument::Compact).toStdString();
        return false;
    }
    // With flatten true, the session id travels as a field of each later message, which is how
    // Send addresses the page.
    m_session =
        Send("Target.attachToTarget", {{"targetId", page}, {"flatten", true}}, false)["sessionId"]
            .toString();
    Call("Page.enable");
    // A missing sessionId makes Start fail, although the browser keeps running until the
    // destructor.
    return !m_session.isEmpty();
}

QJsonObject Chromium::Send(const QString& method, const QJsonObject& params, bool toPage)
{
    // Ids start at 1 and rise per message, so each answer can be matched to the command it belongs
    // to.
    const int id = m_nextId++;
    QJsonObject message{{"id", id}, {"method", method}, {"params", params}};
    if (toPage) {
        message["sessionId"] = m_session;
    }
    QByteArray text = QJsonDocument(message).toJson(QJsonDocument::Compact);
    // The NUL ends the message on the pipe; compact JSON text never contains one itself.
    text.append('\0');
    // Loops because a write to a pipe may accept fewer bytes than asked.
    for (qsizetype done = 0; done < text.size();) {
        const ssize_t n = ::write(m_toBrowser, text.constData() + done,
                                  static_cast<std::size_t>(text.size() - done));
        if (n <= 0) {
            return {{"error", "write failed"}};
        }
        done += n;
    }
    // The 60 s deadline covers the whole wait for this answer, not each single read.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        qsizetype end;
        // Complete messages left by earlier reads are handled first. Events and answers with other
        // ids are dropped, and a partial message stays in `m_pending` for the next read.
        while ((end = m_pending.indexOf('\0')) >= 0) {
            const QJsonObject answer = QJsonDocument::fromJson(m_pending.left(end)).object();
            m_pending.remove(0, end + 1);
            // An event has no id, so toInt gives 0, which never matches because ids start at 1.
            if (answer["id"].toInt() == id) {
                // Protocol errors come back as an object whose only key is "error", the same shape
                // as the local failures, so callers check one key.
                return answer.contains("error") ? QJsonObject{{"error", answer["error"]}}
                                                : answer["result"].toObject();
            }
        }
        pollfd p{m_fromBrowser, POLLIN, 0};
        // The one-second timeout only returns control to the deadline check; poll errors are
        // treated the same way.
        if (::poll(&p, 1, 1000) <= 0) {
            continue;
        }
        char buffer[65536];
        const ssize_t n = ::read(m_fromBrowser, buffer, sizeof buffer);
        // Zero bytes means every writer has closed, i.e. the browser exited.
        if (n <= 0) {
            return {{"error", "the browser went away"}};
        }
        m_pending.append(buffer, n);
    }
    return {{"error", "no answer"}};
}

QJsonObject Chromium::Call(const QString& method, const QJsonObject& params)
{
    return Send(method, params, true);
}

QJsonValue Chromium::Evaluate(const QString& expression)
{
    const QJsonObject result =
        Call("Runtime.evaluate",
             {{"expression", expression}, {"returnByValue", true}, {"awaitPromise", true}});
    // With returnByValue the JSON value sits under result.value. When no value is present, an
    // undefined QJsonValue results, which toBool and toInt read as false and 0.
    return result["result"].toObject()["value"];
}

bool Chromium::WaitFor(const QString& expression, double seconds)
{
    // For example, the default 20 s gives a deadline 20000 ms away. Each round is one Evaluate
    // plus a 50 ms sleep, so the last check can begin just before the deadline.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    while (std::chrono::steady_clock::now() < deadline) {
        // The `!!` turns any JavaScript result into a boolean, so truthy objects and strings also
        // count as true.
        if (Evaluate("!!(" + expression + ")").toBool()) {
            return true;
        }
        QThread::msleep(50);
    }
    return false;
}

bool Chromium::Navigate(const std::string& url)
{
    // The marker lives on the current document and vanishes with it, so the wait below cannot pass
    // on the old page, which is still complete.
    Evaluate("window.__left = true");
    Call("Page.navigate", {{"url", QString::fromStdString(url)}});
    return WaitFor("!window.__left && document.readyState === 'complete'");
}

QByteArray Chromium::Screenshot()
{
    // The whole page, not only the window's part of it.
    const double height =
        Evaluate("Math.max(document.documentElement.scrollHeight, window.innerHeight)").toDouble();
    const double width = Evaluate("window.innerWidth").toDouble();
    // captureBeyondViewport with a clip as tall as the scroll height takes in content below the
    // window. Scale 1 keeps one image pixel per CSS pixel, so a 1280-wide window yields a
    // 1280-wide PNG.
    const QJsonObject shot = Call(
        "Page.captureScreenshot",
        {{"format", "png"},
         {"captureBeyondViewport", true},
         {"clip",
          QJsonObject{{"x", 0}, {"y", 0}, {"width", width}, {"height", height}, {"scale", 1}}}});
    // The image arrives base64-encoded in "data"; an error answer has no data and yields an empty
    // array.
    return QByteArray::fromBase64(shot["data"].toString().toLatin1());
}

void Chromium::Drag(double x1, double y1, double x2, double y2)
{
    // `buttons` is the mask of held buttons: 1 while the left button is down, 0 otherwise.
    const auto mouse = [this](const char* type, double x, double y, int buttons) {
        Call("Input.dispatchMouseEvent", {{"type", type},
                                          {"x", x},
                                          {"y", y},
                                          {"button", "left"},
                                          {"buttons", buttons},
                                          {"clickCount", 1}});
    };
    mouse("mouseMoved", x1, y1, 0);
    mouse("mousePressed", x1, y1, 1);
    // Eight intermediate moves are sent. For example, going from x 100 to x 180, step 1 lands at
    // 110, so the page sees a gradual drag rather than a jump.
    for (int step = 1; step <= 8; ++step) {
        mouse("mouseMoved", x1 + (x2 - x1) * step / 8, y1 + (y2 - y1) * step / 8, 1);
    }
    mouse("mouseReleased", x2, y2, 0);
}
