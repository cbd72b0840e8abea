/*
 * Supplies the PostgreSQL side of the catalogue test engine: each fresh catalogue is a newly
 * created database on the test's own server, and raw connections go straight to it through Qt's
 * QPSQL driver.
 */
#include "catalogue/CatalogueLocation.h"
#include "tests/catalogue/CatalogueEngine.h"
#include "tests/catalogue/PgServer.h"

#include <QString>
#include <algorithm>
#include <cctype>
#include <gtest/gtest.h>

const char* EngineName()
{
    return "PostgreSQL";
}

std::string FreshCatalogueSetting(const std::string& name)
{
    // Letters and digits are lower-cased and anything else becomes an underscore, so "GoneMidAdd"
    // gives t_gonemidadd.
    std::string database = "t_" + name;
    std::transform(database.begin(), database.end(), database.begin(), [](unsigned char c) {
        return static_cast<char>(std::isalnum(c) ? std::tolower(c) : '_');
    });
    std::string why;
    EXPECT_TRUE(PgServer::CreateDatabase(database, &why)) << why;
    return PgServer::Url(database);
}

QSqlDatabase RawConnection(const std::string& setting, const QString& connectionName)
{
    const CatalogueLocation location = *ParseCatalogueLocation(setting);
    QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", connectionName);
    db.setHostName(QString::fromStdString(location.host));
    db.setPort(location.port);
    db.setUserName(QString::fromStdString(location.user));
    db.setDatabaseName(QString::fromStdString(location.database));
    db.open();
    return db;
}
