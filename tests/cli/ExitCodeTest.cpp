// The exit codes and one-line messages the manual promises for command lines
// the tool does not accept.
#include "tests/cli/CliRunner.h"

#include <gtest/gtest.h>

namespace {

struct Case
{
    std::vector<std::string> args;
    int code;
    std::string message; // stderr without the "quorvel-cli: " prefix and line end
};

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
        const std::string shown = c.args.empty() ? "(none)" : c.args.front();
        EXPECT_EQ(r.exitCode, c.code) << shown;
        EXPECT_EQ(r.err, "quorvel-cli: " + c.message + "\n") << shown;
        EXPECT_EQ(r.out, "") << shown;
    }
    EXPECT_EQ(RunCli({"--help"}).exitCode, 0);
}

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

} // namespace
