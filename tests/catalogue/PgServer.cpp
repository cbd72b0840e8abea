/*
 * Brings up a throwaway PostgreSQL cluster for the tests and tears it down again. Start finds the
 * server binaries, makes a temporary folder and runs initdb. It then hooks StopServer to process
 * exit and fatal signals and starts pg_ctl on a loopback port. Url and CreateDatabase read the
 * port Start chose, so they need a successful Start first. The folder, data path, pg_ctl path,
 * port and run-as-postgres flag live in file globals that the signal handler reads. Stop and
 * StopServer check that state first, so calling them again does nothing further.
 */
#include "tests/catalogue/PgServer.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <array>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <pwd.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Plain arrays, so the signal handler reads them without allocating.
char g_dir[256] = {};
char g_data[300] = {};
char g_binCtl[300] = {};
int g_port = 0;
bool g_asPostgres = false;
// Set only once pg_ctl start succeeds and cleared before stopping, so StopServer stops each
// started server at most once.
bool g_running = false;

std::string BinFolder()
{
    // An explicit QUORVEL_PG_BIN wins without any check of what it holds.
    if (const char* env = std::getenv("QUORVEL_PG_BIN"); env != nullptr) {
        return env;
    }
    std::error_code ec;
    std::string best;
    // Keeps the greatest path by string comparison among folders holding bin/initdb, e.g. .../16
    // over .../15; the error code keeps a missing /usr/lib/postgresql from throwing and leaves the
    // result empty.
    for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ec)) {
        if (fs::exists(entry.path() / "bin" / "initdb") && entry.path().string() > best) {
            best = entry.path().string();
        }
    }
    return best.empty() ? std::string() : best + "/bin";
}

// Runs argv (as postgres when needed) with its output in `log`; the exit status.
int Run(std::vector<std::string> argv, const char* log)
{
    if (g_asPostgres) {
        // As root, runuser switches to postgres before the command runs; execv does no PATH
        // search, so each argv[0] must be a full path.
        argv.insert(argv.begin(), {"/usr/sbin/runuser", "-u", "postgres", "--"});
    }
    std::vector<char*> args;
    for (std::string& a : argv) {
        args.push_back(a.data());
    }
    args.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The child appends stdout and stderr to the log; exit code 127 reports an exec that
        // failed, and a command killed by a signal returns -1.
        const int fd = ::open(log, O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
        }
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Tail(const std::string& file)
{
    std::ifstream in(file);
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    // Keeps only the last 600 characters so a failure reason stays short.
    return text.size() > 600 ? text.substr(text.size() - 600) : text;
}

int FreePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    int port = 0;
    // Binding to port 0 lets the kernel choose a free loopback port, read back with getsockname;
    // the socket is closed again, so the port is only likely free, and 0 comes back if either call
    // fails.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) == 0) {
        port = ntohs(addr.sin_port);
    }
    ::close(fd);
    return port;
}

// Only async-signal-safe calls: fork, execv, waitpid.
void StopServer()
{
    if (!g_running) {
        return;
    }
    // Cleared before forking, so a signal during the stop, or the atexit call afterwards, finds
    // nothing to do.
    g_running = false;
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        // Writable stack copies because execv takes char*; immediate mode with -w waits for a fast
        // shutdown to finish.
        char mode[] = "immediate";
        char stop[] = "stop";
        char dashD[] = "-D";
        char dashM[] = "-m";
        char dashW[] = "-w";
        if (g_asPostgres) {
            char runuser[] = "/usr/sbin/runuser";
            char u[] = "-u";
            char user[] = "postgres";
            char dashes[] = "--";
            char* argv[] = {runuser, u,     user, dashes, g_binCtl, dashD,
                            g_data,  dashM, mode, dashW,  stop,     nullptr};
            ::execv(argv[0], argv);
        } else {
            char* argv[] = {g_binCtl, dashD, g_data, dashM, mode, dashW, stop, nullptr};
            ::execv(argv[0], argv);
        }
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
}

void StopOnSignal(int signal)
{
    StopServer();
    // Restores the default action and raises again so the process still ends by the original
    // signal.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace

bool PgServer::Start(std::string* why)
{
    const std::string bin = BinFolder();
    if (bin.empty()) {
        *why = "no PostgreSQL server installed (/usr/lib/postgresql/*/bin/initdb)";
        return false;
    }
    if (!QSqlDatabase::isDriverAvailable("QPSQL")) {
        *why = "Qt's PostgreSQL driver (libqt6sql6-psql) is not installed";
        return false;
    }
    char dir[] = "/tmp/quorvel-pg-XXXXXX";
    if (::mkdtemp(dir) == nullptr) {
        *why = std::string("cannot make a temporary folder: ") + std::strerror(errno);
        return false;
    }
    std::snprintf(g_dir, sizeof g_dir, "%s", dir);
    std::snprintf(g_data, sizeof g_data, "%s/data", dir);
    std::snprintf(g_binCtl, sizeof g_binCtl, "%s/pg_ctl", bin.c_str());
    g_asPostgres = ::geteuid() == 0;
    if (g_asPostgres) {
        const passwd* user = ::getpwnam("postgres");
        // Fails here, with the folder removed, when there is no postgres account to own it.
        if (user == nullptr || ::chown(dir, user->pw_uid, user->pw_gid) != 0) {
            *why = "running as root, but there is no postgres user to run the server as";
            fs::remove_all(dir);
            return false;
        }
    }
    const std::string log = std::string(dir) + "/setup.log";
    const std::string serverLog = std::string(dir) + "/server.log";
    if (Run({bin + "/initdb", "-D", g_data, "-U", "postgres", "--auth=trust", "-E", "UTF8",
             "--no-sync"},
            log.c_str()) != 0) {
        *why = "initdb failed: " + Tail(log);
        fs::remove_all(dir);
        return false;
    }
    // The cleanup hooks go in only after initdb worked; before that each failure path removes the
    // folder itself.
    std::atexit(StopServer);
    for (const int signal : {SIGINT, SIGTERM, SIGABRT, SIGSEGV, SIGBUS}) {
        std::signal(signal, StopOnSignal);
    }
    // Up to three attempts, each with a newly chosen port in case another process took the last
    // one; -k puts the server's socket in the temporary folder.
    for (int attempt = 0; attempt < 3 && !g_running; ++attempt) {
        g_port = FreePort();
        const std::string options = "-c listen_addresses=127.0.0.1 -p " + std::to_string(g_port) +
                                    " -k " + dir + " -c fsync=off -c max_connections=60";
        g_running = Run({bin + "/pg_ctl", "-D", g_data, "-l", serverLog, "-w", "-t", "30", "-o",
                         options, "start"},
                        log.c_str()) == 0;
    }
    if (!g_running) {
        *why = "the server did not start: " + Tail(serverLog) + Tail(log);
        // Stop still removes the folder even though no server is running.
        Stop();
        return false;
    }
    return true;
}

void PgServer::Stop()
{
    StopServer();
    if (g_dir[0] != '\0') {
        std::error_code ec;
        fs::remove_all(g_dir, ec);
        g_dir[0] = '\0';
    }
}

std::string PgServer::Url(const std::string& database)
{
    return "postgresql://postgres@127.0.0.1:" + std::to_string(g_port) + "/" + database;
}

bool PgServer::CreateDatabase(const std::string& name, std::string* why)
{
    bool done = false;
    {
        // The handle lives in this block so it is destroyed before removeDatabase drops the named
        // connection, which Qt expects with no handles left.
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "quorvel-pg-admin");
        db.setHostName("127.0.0.1");
        db.setPort(g_port);
        db.setUserName("postgres");
        db.setDatabaseName("postgres");
        if (!db.open()) {
            *why = db.lastError().text().toStdString();
        } else {
            QSqlQuery q(db);
            // Silences the notice DROP DATABASE IF EXISTS gives for a database that is not there.
            q.exec("SET client_min_messages = WARNING");
            // Dropping first lets a rerun start from an empty database of the same name.
            q.exec(QString::fromStdString("DROP DATABASE IF EXISTS " + name));
            done = q.exec(QString::fromStdString("CREATE DATABASE " + name));
            if (!done) {
                *why = q.lastError().text().toStdString();
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("quorvel-pg-admin");
    return done;
}
