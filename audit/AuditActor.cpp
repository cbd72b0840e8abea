/*
 * Describes the running process as an AuditActor: the account name looked up by uid (else "uid
 * N"), the host name, the given program and edition, and the built-in version.
 */
#include "audit/AuditActor.h"

#include <climits>
#include <pwd.h>
#include <unistd.h>
#include <vector>

AuditActor ThisProcessActor(const std::string& program, const std::string& edition)
{
    AuditActor actor;
    const uid_t uid = ::getuid();
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_name != nullptr) {
        actor.osUser = found->pw_name;
    } else {
        actor.osUser = "uid " + std::to_string(uid);
    }
    char host[HOST_NAME_MAX + 1] = {};
    // One byte is held back so the name stays terminated even if gethostname cuts it short; on
    // failure host stays empty.
    if (::gethostname(host, sizeof host - 1) == 0) {
        actor.host = host;
    }
    actor.program = program;
    actor.version = ProgramVersion();
    actor.edition = edition;
    return actor;
}

std::string ProgramVersion()
{
    return QUORVEL_PROGRAM_VERSION;
}
