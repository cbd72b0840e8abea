// The "serve" verb: the record library for web browsers, read-only.
#include "catalogue/Catalogue.h"
#include "cli/Commands.h"
#include "cli/OffscreenGui.h"
#include "model/TextFormat.h"
#include "model/Texts.h"
#include "web/WebServer.h"
#include "web/WebSite.h"
#include "web/WebUsers.h"

#include <QMetaObject>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <memory>
#include <pthread.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

// The defaults serve on the loopback address with four worker threads and no TLS.
struct ServeCliOptions
{
    std::string catalogue;
    std::string listen = "127.0.0.1:8080";
    // Limited to 1–32 by the option check in AddServeCommand.
    int threads = 4;
    std::string certFile;
    std::string keyFile;
    std::string addUser;
};

// One line typed at the terminal without echo, or the next line of standard
// input when that is no terminal (a provisioning script).
std::optional<std::string> AskPassword(const std::string& prompt)
{
    // With no terminal attached, the line is taken as it stands, with no prompt printed and no
    // echo to turn off.
    if (::isatty(STDIN_FILENO) == 0) {
        std::string line;
        if (!std::getline(std::cin, line)) {
            return std::nullopt;
        }
        return line;
    }
    termios saved{};
    // If the terminal settings cannot be read, the prompt still appears but the typed text is
    // echoed, and nothing is restored afterwards.
    const bool quiet = ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (quiet) {
        termios silent = saved;
        silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
    }
    // The prompt goes to stderr so it stays off stdout.
    std::fputs(prompt.c_str(), stderr);
    std::string line;
    const bool got = static_cast<bool>(std::getline(std::cin, line));
    if (quiet) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    }
    // Echo was off, so the user's Enter printed no line break; this one ends the prompt line.
    std::fputs("\n", stderr);
    // End of input gives no value, which callers treat as a failed entry.
    return got ? std::optional<std::string>(line) : std::nullopt;
}

int RunAddUser(const ServeCliOptions& o)
{
    const std::optional<std::string> first =
        AskPassword(FormatPrintf(Text(TextId::WebPasswordPrompt).data(), o.addUser.c_str()));
    // The second prompt is skipped when the first gets no line.
    const std::optional<std::string> second =
        first ? AskPassword(std::string(Text(TextId::WebPasswordAgain))) : std::nullopt;
    // A missing entry, a mismatch and an empty password all end with the same message and exit 1,
    // before the catalogue is touched.
    if (!first || !second || *first != *second || first->empty()) {
        PrintError(std::string(Text(TextId::WebPasswordMismatch)));
        return 1;
    }
    std::string error;
    const std::unique_ptr<Catalogue> catalogue = Catalogue::Open(o.catalogue, &error);
    if (!catalogue) {
        PrintError(FormatPrintf(Text(TextId::CatCannotOpen).data(), error.c_str()));
        return 1;
    }
    if (!SetWebPassword(*catalogue, o.addUser, *first, &error)) {
        PrintError(FormatPrintf(Text(TextId::WebUserFailed).data(), error.c_str()));
        return 1;
    }
    std::printf("%s\n", FormatPrintf(Text(TextId::WebUserAdded).data(), o.addUser.c_str()).c_str());
    return 0;
}

// Runs work on the GUI thread and waits for it: fonts and the PDF writer
// belong there.
void RunOnGuiThread(const std::function<void()>& work)
{
    QCoreApplication* app = QCoreApplication::instance();
    // Work already on the GUI thread, or with no application, runs directly; queuing it with a
    // blocking connection from the GUI thread itself would wait on its own event loop forever.
    if (app == nullptr || QThread::currentThread() == app->thread()) {
        work();
        return;
    }
    // BlockingQueuedConnection returns only after the lambda has run, so capturing work by
    // reference stays valid for the whole call.
    QMetaObject::invokeMethod(
        app, [&work] { work(); }, Qt::BlockingQueuedConnection);
}

int RunServe(const ServeCliOptions& o)
{
    // --add-user changes the command entirely: it sets a password and exits without starting a
    // server.
    if (!o.addUser.empty()) {
        return RunAddUser(o);
    }
    const std::optional<ListenAddress> address = ParseListenAddress(o.listen);
    if (!address) {
        PrintError(FormatPrintf(Text(TextId::WebBadListen).data(), o.listen.c_str()));
        return 2;
    }
    // TLS needs both files; giving only one of them means plain HTTP.
    const bool tls = !o.certFile.empty() && !o.keyFile.empty();
    if (!IsLoopback(address->host) && !tls) {
        PrintError(FormatPrintf(Text(TextId::WebNeedsTls).data(), o.listen.c_str()));
        return 2;
    }
    // Beyond this computer only signed-in users see anything.
    const bool signIn = !IsLoopback(address->host);
    {
        // Said at once rather than on the first page.
        std::string error;
        const std::unique_ptr<Catalogue> catalogue = Catalogue::Open(o.catalogue, &error);
        if (!catalogue) {
            PrintError(FormatPrintf(Text(TextId::CatCannotOpen).data(), error.c_str()));
            return 1;
        }
        // A failed user count counts as zero users, so a catalogue whose users cannot be counted
        // also stops a non-loopback server.
        if (signIn && WebUserCount(*catalogue, &error).value_or(0) == 0) {
            PrintError(FormatPrintf(Text(TextId::WebNeedsUsers).data(), o.listen.c_str()));
            return 2;
        }
    }
    // Ctrl+C and SIGTERM end the server cleanly: every thread started from
    // here on has them blocked, and one thread waits for them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Blocking on the calling thread before any other thread is created means every later thread
    // inherits the mask, so these signals reach only sigwait below.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    const auto app = MakeGuiApplication();
    WebSiteOptions siteOptions;
    siteOptions.catalogue = o.catalogue;
    siteOptions.gui = RunOnGuiThread;
    siteOptions.secureCookies = tls;
    siteOptions.signIn = signIn;
    WebSite site(siteOptions);
    WebServerOptions serverOptions;
    serverOptions.address = *address;
    serverOptions.threads = o.threads;
    if (tls) {
        serverOptions.certFile = o.certFile;
        serverOptions.keyFile = o.keyFile;
    }
    WebServer server(site, serverOptions);
    std::string error;
    if (!server.Bind(&error)) {
        PrintError(
            FormatPrintf(Text(TextId::WebCannotListen).data(), o.listen.c_str(), error.c_str()));
        return 1;
    }
    const std::string host =
        address->host.find(':') != std::string::npos ? "[" + address->host + "]" : address->host;
    // The port comes from the bound server, not from the --listen text.
    const std::string url = std::string(tls ? "https://" : "http://") + host + ":" +
                            std::to_string(server.Port()) + "/";
    std::printf("%s\n", FormatPrintf(Text(TextId::WebListening).data(), url.c_str()).c_str());
    std::fflush(stdout);

    // When Run returns, for a signal or on its own, the quit is queued into the event loop so
    // app->exec() below returns.
    std::thread serving([&server, &app] {
        server.Run();
        QMetaObject::invokeMethod(
            app.get(), [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    });
    // This thread's only job is to turn the first SIGINT or SIGTERM into server.Stop(), which in
    // turn ends Run and then the event loop.
    std::thread waiting([&stopSignals, &server] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        server.Stop();
    });
    // The GUI event loop runs on this thread so RunOnGuiThread work can be served while the other
    // threads handle requests.
    app->exec();
    serving.join();
    // The waiting thread ends with the signal; a server that stopped by
    // itself sends one to let it go.
    if (waiting.joinable()) {
        pthread_kill(waiting.native_handle(), SIGTERM);
        waiting.join();
    }
    return 0;
}

} // namespace

void AddServeCommand(CLI::App& app, CliContext& context, CliAction& action)
{
    auto o = std::make_shared<ServeCliOptions>();
    CLI::App* cmd = app.add_subcommand("serve", std::string(Text(TextId::WebHelpServe)));
    cmd->add_option("--catalogue", o->catalogue, std::string(Text(TextId::CatHelpCatalogue)));
    cmd->add_option("--listen", o->listen, std::string(Text(TextId::WebHelpListen)))
        ->type_name("HOST:PORT");
    cmd->add_option("--threads", o->threads, std::string(Text(TextId::WebHelpThreads)))
        ->check(CLI::Range(1, 32));
    cmd->add_option("--tls-cert", o->certFile, std::string(Text(TextId::WebHelpTlsCert)))
        ->check(CLI::ExistingFile);
    cmd->add_option("--tls-key", o->keyFile, std::string(Text(TextId::WebHelpTlsKey)))
        ->check(CLI::ExistingFile);
    cmd->add_option("--add-user", o->addUser, std::string(Text(TextId::WebHelpAddUser)))
        ->type_name("NAME");
    cmd->callback([o, &context, &action] {
        action = [o, &context] {
            if (o->catalogue.empty()) { // the option after the verb wins
                o->catalogue = context.catalogue;
            }
            return RunServe(*o);
        };
    });
}
