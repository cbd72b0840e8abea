#include "catalogue/CatalogueLocation.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>
#include <QUrlQuery>
#include <cstdlib>

std::string CatalogueLocation::Describe() const
{
    if (engine == Engine::Sqlite) {
        return sqlitePath;
    }
    return "postgresql://" + (user.empty() ? std::string() : user + "@") + host + ":" +
           std::to_string(port) + "/" + database;
}

std::string DefaultCatalogueSetting()
{
    if (const char* env = std::getenv("QUORVEL_CATALOGUE"); env != nullptr && *env != '\0') {
        return env;
    }
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) {
        base = QDir::homePath() + "/.local/share";
    }
    return (base + "/quorvel/catalogue.sqlite").toStdString();
}

std::optional<CatalogueLocation> ParseCatalogueLocation(const std::string& setting)
{
    CatalogueLocation location;
    const QString text =
        QString::fromStdString(setting.empty() ? DefaultCatalogueSetting() : setting);
    if (!text.startsWith("postgresql://") && !text.startsWith("postgres://")) {
        location.sqlitePath = QFileInfo(text).absoluteFilePath().toStdString();
        return location;
    }
    const QUrl url(text);
    if (!url.isValid() || url.host().isEmpty()) {
        return std::nullopt;
    }
    location.engine = CatalogueLocation::Engine::Postgresql;
    location.host = url.host().toStdString();
    location.port = url.port(5432);
    location.database = url.path().mid(1).toStdString();
    location.user = url.userName().toStdString();
    location.password = url.password().toStdString();
    if (location.database.empty()) {
        return std::nullopt;
    }
    QStringList options;
    for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        options << key + "=" + value;
    }
    location.options = options.join(';').toStdString();
    return location;
}
