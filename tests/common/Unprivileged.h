#pragma once

#include <cerrno>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// Runs `work` as an ordinary user, so that file modes bind it even when the
// tests run as root (as they do in CI): a child process gives `folder` (and
// everything in it) to the user "nobody", drops root for good, runs `work`
// and sends its text back. Run by anyone else, `work` runs in this process
// as it is. The caller checks the returned text in its own process, where
// its assertions count; nullopt when the child could not run (`why` says why).
//
// Fork after threads: the child must only do plain work (files, its own new
// database connections, spawning a program), never use objects the parent
// had open.
inline std::optional<std::string> RunUnprivileged(const std::filesystem::path& folder,
                                                  const std::function<std::string()>& work,
                                                  std::string* why = nullptr)
{
    if (::geteuid() != 0) {
        return work();
    }
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) {
        if (why != nullptr) {
            *why = "no user named nobody";
        }
        return std::nullopt;
    }
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    bool given = ::lchown(folder.c_str(), uid, gid) == 0;
    std::error_code ignored;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        given = ::lchown(it->path().c_str(), uid, gid) == 0 && given;
    }
    if (!given) {
        if (why != nullptr) {
            *why = "the test folder could not be given to nobody";
        }
        return std::nullopt;
    }

    int channel[2];
    if (::pipe(channel) != 0) {
        return std::nullopt;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(channel[0]);
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0 ||
            ::setuid(0) == 0) {
            ::_exit(97);
        }
        const std::string text = work();
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(channel[1], text.data() + done, text.size() - done);
            if (n <= 0) {
                ::_exit(98);
            }
            done += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(channel[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (pid < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        if (why != nullptr) {
            *why = "the unprivileged child failed (status " + std::to_string(status) + ")";
        }
        return std::nullopt;
    }
    return text;
}
