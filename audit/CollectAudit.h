#pragma once

#include "audit/AuditEntry.h"
#include "device/Collector.h"

// The trail's entry for one act of a collection (connect, download, set
// time, set parameters), as the program's and the tool's own commands enter
// theirs: a download's file is hashed here, so call it after the file was
// written. Any thread.
AuditEntry CollectAuditEntry(const CollectAct& act, const CollectReport& instrument);
