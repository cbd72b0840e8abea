#pragma once

#include "audit/AuditEntry.h"

#include <string>

// Who this process acts for: the operating-system account (its login name,
// else the numeric id), the host name, `program` and its edition ("en" or
// "zh"), and the program's version. The database role is the trail's to add.
AuditActor ThisProcessActor(const std::string& program, const std::string& edition);

// The program's version ("1.0.0").
std::string ProgramVersion();
