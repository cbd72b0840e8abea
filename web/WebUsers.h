#pragma once

#include <optional>
#include <string>

class Catalogue;

// The people who may sign in to the web viewer when it listens beyond this
// computer: names and Argon2id password hashes (libsodium's
// crypto_pwhash_str, its "interactive" cost: 2 passes over 64 MiB) in the
// web layer's own table of the catalogue's database, `web_users`, made by
// the first SetPassword(). The only thing the web viewer ever writes.
//
// Threads: the catalogue's (the thread that opened it). Errors: false or
// nothing, with the cause in `error` (English, one line).

// Adds the user or gives them a new password. Refuses an empty name or
// password, and a name with control characters or longer than 64 bytes.
bool SetWebPassword(Catalogue& catalogue, const std::string& name, const std::string& password,
                    std::string* error);

// The users registered; nothing when the table cannot be read (none made
// yet counts as zero).
std::optional<int> WebUserCount(Catalogue& catalogue, std::string* error);

// The stored hash of `name`; empty when there is no such user.
std::string WebPasswordHash(Catalogue& catalogue, const std::string& name);

// Checks a password against a stored hash; at most one check runs at a time
// in the process, so sign-in attempts cannot take more than one hash's
// memory. Any thread.
bool WebPasswordMatches(const std::string& hash, const std::string& password);
