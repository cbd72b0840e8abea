#pragma once

#include <QSqlDatabase>
#include <string>

// The engine a catalogue test program runs its rules against. The SQLite
// program and the PostgreSQL program link different implementations of
// these, so one set of rules is checked on both.

// The name of the engine, for messages.
const char* EngineName();
// A catalogue setting for a new, empty catalogue named after `name`.
std::string FreshCatalogueSetting(const std::string& name);
// A plain Qt SQL connection to the catalogue a setting names, for tests that
// shape its tables by hand. Closed and removed by the caller.
QSqlDatabase RawConnection(const std::string& setting, const QString& connectionName);
