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

std::string CatalogueSettingOf(const CatalogueLocation& location)
{
    if (location.engine == CatalogueLocation::Engine::Sqlite) {
        const QString path = QString::fromStdString(location.sqlitePath);
        const QString fallback =
            QFileInfo(QString::fromStdString(DefaultCatalogueSetting())).absoluteFilePath();
        return path.isEmpty() || QFileInfo(path).absoluteFilePath() == fallback
                   ? std::string()
                   : location.sqlitePath;
    }
    QUrl url;
    url.setScheme(QStringLiteral("postgresql"));
    url.setHost(QString::fromStdString(location.host), QUrl::DecodedMode);
    url.setPort(location.port);
    url.setPath("/" + QString::fromStdString(location.database), QUrl::DecodedMode);
    url.setUserName(QString::fromStdString(location.user), QUrl::DecodedMode);
    url.setPassword(QString::fromStdString(location.password), QUrl::DecodedMode);
    QUrlQuery query;
    for (const QString& item :
         QString::fromStdString(location.options).split(';', Qt::SkipEmptyParts)) {
        const qsizetype equals = item.indexOf('=');
        // Query items travel encoded; '%' itself must be too.
        auto encoded = [](const QString& text) {
            return QString::fromLatin1(QUrl::toPercentEncoding(text));
        };
        query.addQueryItem(encoded(item.left(equals)),
                           equals < 0 ? QString() : encoded(item.mid(equals + 1)));
    }
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded).toStdString();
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
