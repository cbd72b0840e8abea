#include "catalogue/CatalogueLocation.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>
#include <QUrlQuery>
#include <cstdlib>

namespace {

// The index of the ':' ending a leading URL scheme ("mysql:", "postgresql:"),
// or npos. One letter is no scheme, so a drive-letter path stays a path.
std::size_t SchemeEnd(const std::string& text)
{
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (text.empty() || !letter(text.front())) {
        return std::string::npos;
    }
    std::size_t end = 1;
    while (end < text.size() && (letter(text[end]) || digit(text[end]) || text[end] == '+' ||
                                 text[end] == '-' || text[end] == '.')) {
        ++end;
    }
    return end >= 2 && end < text.size() && text[end] == ':' ? end : std::string::npos;
}

std::optional<CatalogueLocation> ParseServerUrl(const QString& text)
{
    const QUrl url(text);
    if (!url.isValid() || url.host().isEmpty()) {
        return std::nullopt;
    }
    CatalogueLocation location;
    location.engine = CatalogueLocation::Engine::Postgresql;
    location.host = url.host().toStdString();
    location.port = url.port(5432);
    location.database = url.path().mid(1).toStdString();
    location.user = url.userName().toStdString();
    location.password = url.password().toStdString();
    if (location.database.empty() || location.port < 1 || location.port > 65535) {
        return std::nullopt;
    }
    QStringList options;
    for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        options << key + "=" + value;
    }
    location.options = options.join(';').toStdString();
    return location;
}

} // namespace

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
    const std::string raw = setting.empty() ? DefaultCatalogueSetting() : setting;
    const QString text = QString::fromStdString(raw);
    // The scheme is ASCII, so its end is the same index in both strings.
    if (const std::size_t colon = SchemeEnd(raw); colon != std::string::npos) {
        const QString scheme = text.left(static_cast<qsizetype>(colon)).toLower();
        const QString rest = text.mid(static_cast<qsizetype>(colon) + 1);
        if ((scheme == "postgresql" || scheme == "postgres") && rest.startsWith("//")) {
            return ParseServerUrl("postgresql:" + rest);
        }
        if (rest.startsWith('/')) {
            return std::nullopt;
        }
    }
    const QFileInfo file(text);
    if (!text.endsWith(".sqlite", Qt::CaseInsensitive) &&
        !text.endsWith(".db", Qt::CaseInsensitive) && !file.isFile()) {
        return std::nullopt;
    }
    location.sqlitePath = file.absoluteFilePath().toStdString();
    return location;
}

std::string MaskedCatalogueSetting(const std::string& setting)
{
    // Without "scheme:/" the user part starts the text: a forgotten or
    // slashless scheme still has its password after the first ':'.
    std::size_t start = 0;
    if (const std::size_t colon = SchemeEnd(setting);
        colon != std::string::npos && colon + 1 < setting.size() && setting[colon + 1] == '/') {
        start = colon + 1;
        while (start < setting.size() && setting[start] == '/') {
            ++start;
        }
    }
    // A password may hold an unencoded '@', '/' or '?', and the query may hold
    // an '@' too: the last '@' before the query, else the last one at all,
    // ends the user part. Masking too much is the safe mistake.
    const std::size_t query = setting.find('?', start);
    std::size_t at = query == std::string::npos ? std::string::npos : setting.rfind('@', query);
    if (at == std::string::npos || at < start) {
        at = setting.rfind('@');
    }
    if (at == std::string::npos || at < start) {
        return setting;
    }
    const std::size_t separator = setting.find(':', start);
    if (separator == std::string::npos || separator > at) {
        return setting;
    }
    return setting.substr(0, separator + 1) + "***" + setting.substr(at);
}
