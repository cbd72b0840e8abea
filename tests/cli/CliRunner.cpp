#include "tests/cli/CliRunner.h"

#include "tests/common/FileContents.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// posix_spawn with argv: no shell, so paths with spaces or quotes reach the
// tool exactly as a user's shell would pass them.
CliResult RunCli(const std::vector<std::string>& args, const std::vector<std::string>& env)
{
    const auto dir = std::filesystem::temp_directory_path();
    const auto stem = "quorvel-cli-run-" + std::to_string(::getpid());
    const auto outPath = dir / (stem + ".out");
    const auto errPath = dir / (stem + ".err");

    std::vector<std::string> argStorage{QUORVEL_CLI_PATH};
    argStorage.insert(argStorage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argStorage) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);

    // A variable given in `env` replaces the inherited one of that name: the
    // child would otherwise see whichever copy its C library finds first.
    auto overridden = [&env](const char* inherited) {
        for (const std::string& e : env) {
            const std::size_t name = e.find('=') + 1;
            if (name > 0 && std::strncmp(inherited, e.c_str(), name) == 0) {
                return true;
            }
        }
        return false;
    };
    std::vector<std::string> envStorage;
    for (char** e = environ; *e != nullptr; ++e) {
        if (!overridden(*e)) {
            envStorage.emplace_back(*e);
        }
    }
    envStorage.insert(envStorage.end(), env.begin(), env.end());
    std::vector<char*> envp;
    for (auto& e : envStorage) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Never a terminal on stdin: a verb that would ask must not wait for one.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    CliResult result;
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    result.out = Slurp(outPath);
    result.err = Slurp(errPath);
    std::filesystem::remove(outPath);
    std::filesystem::remove(errPath);
    return result;
}
