#include "app/AboutFacts.h"

#include "app/AboutBuild.h"

#include <QtGlobal>

QString ProgramVersion()
{
    return QStringLiteral(QUORVEL_VERSION);
}

QString BuildDate()
{
    return QStringLiteral(QUORVEL_BUILD_DATE);
}

QString ProgramLicence()
{
    return QStringLiteral("MIT");
}

std::vector<LibraryCredit> LibraryCredits()
{
    // One entry per library, in the order the About table lists them; each entry's version is
    // whatever its macro expands to.
    return {
        {QStringLiteral("Qt"), QString::fromLatin1(qVersion()), QStringLiteral("LGPL-3.0-only")},
        {QStringLiteral("hidapi"), QStringLiteral(QUORVEL_HIDAPI_VERSION),
         QStringLiteral("BSD-3-Clause")},
        {QStringLiteral("libudev"), QStringLiteral(QUORVEL_UDEV_VERSION),
         QStringLiteral("LGPL-2.1-or-later")},
        {QStringLiteral("libxlsxwriter"), QStringLiteral(QUORVEL_XLSXWRITER_VERSION),
         QStringLiteral("BSD-2-Clause")},
        {QStringLiteral("minizip"), QStringLiteral(QUORVEL_MINIZIP_VERSION),
         QStringLiteral("Zlib")},
        {QStringLiteral("zlib"), QStringLiteral(QUORVEL_ZLIB_VERSION), QStringLiteral("Zlib")},
        {QStringLiteral("GMime"), QStringLiteral(QUORVEL_GMIME_VERSION),
         QStringLiteral("LGPL-2.1-or-later")},
        {QStringLiteral("SQLite"), QStringLiteral(QUORVEL_SQLITE_VERSION),
         QStringLiteral("blessing")},
        {QStringLiteral("libpq"), QStringLiteral(QUORVEL_LIBPQ_VERSION),
         QStringLiteral("PostgreSQL")},
    };
}
