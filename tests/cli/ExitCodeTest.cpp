// The exit codes and one-line messages the manual promises for command lines
// the tool does not accept.
#include "tests/cli/CliRunner.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// One refused command line: the arguments passed to the tool, the exit code expected, and stderr
// as it must read once the tool's prefix and the final newline are taken off.
struct Case
{
    std::vector<std::string> args;
    int code;
    std::string message; // stderr without the "quorvel-cli: " prefix and line end
};

// Every case must print exactly one line, the prefix plus the message plus a newline, on stderr
// and nothing on stdout. Parse errors exit 2, while a file that cannot be opened exits 1.
TEST(ExitCodeTest, EveryRefusedCommandLineExitsTwoWithOneLine)
{
    const Case cases[] = {
        {{"frob"}, 2, "'frob' is not a verb; 'quorvel-cli --help' lists them."},
        {{}, 2, "a verb is needed; 'quorvel-cli --help' lists them."},
        {{"--device", "0", "status"},
         2,
         "--device: this value is not accepted; 'quorvel-cli help VERB' shows the allowed values."},
        {{"--edition", "fr", "info", "x"},
         2,
         "--edition: this value is not accepted; 'quorvel-cli help VERB' shows the allowed "
         "values."},
        {{"info"}, 2, "missing: FILE."},
        {{"export", "a.LQRec", "-o", "b.txt", "--days", "2", "--months", "1"},
         2,
         "these options do not go together: --days, --months."},
        {{"export", "a.LQRec", "-o", "b.txt", "--from", "2023-01-01"},
         2,
         "these options go only together: --from, --to."},
        {{"export", "a.LQRec", "-o", "b.txt", "--bogus"}, 2, "not an option here: --bogus."},
        {{"export", "a.LQRec", "-o", "b.txt", "--from", "2023-02-30", "--to", "2023-03-01"},
         2,
         "2023-02-30: no such day."},
        {{"help", "frob"}, 2, "'frob' is not a verb; 'quorvel-cli --help' lists them."},
        {{"info", "/nonexistent/a.LQRec"},
         1,
         "File:/nonexistent/a.LQRec Can not be opened! (missing or unreadable)"},
    };
    for (const Case& c : cases) {
        const CliResult r = RunCli(c.args);
        // The first argument labels a failure in the output; the empty command line has none, so
        // it shows as "(none)".
        const std::string shown = c.args.empty() ? "(none)" : c.args.front();
        EXPECT_EQ(r.exitCode, c.code) << shown;
        EXPECT_EQ(r.err, "quorvel-cli: " + c.message + "\n") << shown;
        EXPECT_EQ(r.out, "") << shown;
    }
    // `--help` exits 0, which shows that the codes above come from the refusals themselves and not
    // from a tool that fails on every command line.
    EXPECT_EQ(RunCli({"--help"}).exitCode, 0);
}

// The edition is honoured even when the error comes from a later argument. Both the spaced form
// and the `=` form of `--edition` are accepted.
TEST(ExitCodeTest, ParseErrorsSpeakTheEditionAskedFor)
{
    CliResult r = RunCli({"--edition", "zh", "frob"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "quorvel-cli: 'frob' 不是命令; 'quorvel-cli --help' 可列出所有命令.\n");
    r = RunCli({"--edition=zh", "--device", "0", "status"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err,
              "quorvel-cli: --device: 取值无效; 'quorvel-cli help 命令' 可查看允许的取值.\n");
}

// A record is saved only under its own extension; checked before the
// instrument is asked for anything.
TEST(ExitCodeTest, DownloadSavesOnlyUnderARecordName)
{
    // The process id in the folder name keeps test processes that run at the same time from
    // sharing a folder.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("quorvel-cli-download-name-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // Three names are refused: one with the wrong extension, one where `.LQRec` is not the last
    // extension, and one where the extension is the whole name.
    for (const char* name : {"x.txt", "x.LQRec.pdf", "LQRec"}) {
        const std::string out = (dir / name).string();
        // The catalogue is pointed into the test folder, so the emptiness check below also proves
        // that no catalogue file was created.
        const CliResult r = RunCli({"--simulate", "LQ310", "download", "-o", out, "--yes"},
                                   {"QUORVEL_CATALOGUE=" + (dir / "catalogue.sqlite").string()});
        EXPECT_EQ(r.exitCode, 1) << name;
        EXPECT_EQ(r.err, "quorvel-cli: " + out +
                             ": a record is saved only under a name ending in .LQRec, or in a "
                             "folder; nothing was downloaded.\n");
        EXPECT_EQ(r.out, "") << name;
    }
    // An empty folder means that neither a record nor the catalogue was written, so the name check
    // ran before any other step.
    EXPECT_TRUE(std::filesystem::is_empty(dir));
    std::filesystem::remove_all(dir);
}

// `library` given alone exits 2 with its usage on stderr, in both editions. The sub-verb and
// option names are looked for in both editions, so they must stay untranslated.
TEST(ExitCodeTest, AVerbThatGroupsOthersAloneShowsItsUsage)
{
    for (const char* edition : {"en", "zh"}) {
        const CliResult r = RunCli({"--edition", edition, "library"});
        EXPECT_EQ(r.exitCode, 2) << edition;
        EXPECT_EQ(r.out, "") << edition;
        for (const char* sub : {"add", "list", "rebuild", "--catalogue"}) {
            EXPECT_NE(r.err.find(sub), std::string::npos) << edition << ": " << sub << "\n"
                                                          << r.err;
        }
    }
}

// A headless machine without a runtime folder: Qt would say so on stderr,
// where a script reads the tool's own messages.
TEST(ExitCodeTest, QtsOwnNotesNeverReachTheTerminal)
{
    const auto dir = std::filesystem::temp_directory_path() /
                     ("quorvel-cli-qt-notes-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // An empty XDG_RUNTIME_DIR stands for a machine without a runtime folder.
    const std::vector<std::string> env{"QUORVEL_CATALOGUE=" + (dir / "catalogue.sqlite").string(),
                                       "XDG_RUNTIME_DIR="};
    const std::string record = (dir / "run.LQRec").string();
    const CliResult saved = RunCli({"--simulate", "LQ310", "download", "-o", record, "--yes"}, env);
    // The report below reads this record, so a failed download ends the test at this point instead
    // of running on.
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    EXPECT_EQ(saved.err, "");
    const CliResult report = RunCli({"report", record, "-o", (dir / "run.pdf").string()}, env);
    EXPECT_EQ(report.exitCode, 0) << report.err;
    EXPECT_EQ(report.err, "");
    std::filesystem::remove_all(dir);
}

} // namespace
