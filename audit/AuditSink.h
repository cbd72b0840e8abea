#pragma once

#include "audit/AuditEntry.h"

#include <string>

class AuditTrail;

// Where the program's pages record what the user does: the application keeps
// one for the catalogue in use, so a page need not know which that is. GUI
// thread only.
class AuditSink
{
public:
    virtual ~AuditSink() = default;
    // Whether an entry can be written now; false with the cause. An action
    // asks this before it touches an instrument or a file.
    virtual bool Writable(std::string* cause) = 0;
    // Appends `entry` (see AuditTrail::Append). False when it could not be
    // written; the sink has then told the user.
    virtual bool Record(AuditEntry entry) = 0;
    // The trail, for reading entries and signing keys; null when the
    // catalogue cannot be opened.
    virtual AuditTrail* Trail() = 0;
};
