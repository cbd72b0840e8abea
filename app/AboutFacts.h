#pragma once

#include <QString>
#include <vector>

// What the About box says of the program: its version, when it was built,
// its licence and the libraries it is made with. Versions of the libraries
// are those it was built against (Qt's is the one running). Any thread.
struct LibraryCredit
{
    QString name;
    QString version; // empty when the build could not tell
    QString licence; // an SPDX identifier or expression
};

QString ProgramVersion();
// The day the build was configured, as 2026-12-16 (UTC).
QString BuildDate();
// The program's own licence, an SPDX identifier: "MIT".
QString ProgramLicence();
std::vector<LibraryCredit> LibraryCredits();
