#pragma once

#include <QString>
#include <QStringList>

// What the program was asked to do when it was started.
struct CommandLine
{
    QString recordFile;      // a record file to open, or empty
    QStringList simulate;    // product names of simulated instruments
    QString simulateControl; // file of commands for the simulated instruments, or empty
    bool quitAfterShow = false;
    bool verbose = false; // --verbose: switch the diagnostics log on
    bool help = false;    // --help or -h: print the usage and stop
    bool ok = true;
    QString error; // why the line was refused, when !ok
};

// Reads the arguments after the program name. "--simulate A,B" and
// "--simulate=A,B" both add instruments; a second file name is refused.
CommandLine ParseCommandLine(const QStringList& arguments);
