#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <initializer_list>
#include <optional>
#include <string>

// Small helpers over Qt SQL shared by the catalogue's files; the caller's
// thread owns the connection.

// Prepares `sql` with '?' placeholders, binds `values` in order and runs it.
inline bool RunQuery(QSqlQuery& query, const QString& sql, std::initializer_list<QVariant> values)
{
    if (!query.prepare(sql)) {
        return false;
    }
    for (const QVariant& value : values) {
        query.addBindValue(value);
    }
    return query.exec();
}

inline QVariant SqlText(const std::string& text)
{
    return QString::fromStdString(text);
}

inline QVariant SqlNumber(const std::optional<double>& value)
{
    return value ? QVariant(*value) : QVariant(QMetaType::fromType<double>());
}

inline std::optional<double> NumberOf(const QVariant& value)
{
    if (value.isNull()) {
        return std::nullopt;
    }
    return value.toDouble();
}

inline std::string TextOf(const QVariant& value)
{
    return value.toString().toStdString();
}

// "%" and "_" match only themselves in a LIKE pattern with ESCAPE '\'.
inline QString LikeContains(const std::string& text)
{
    QString escaped = QString::fromStdString(text).toLower();
    escaped.replace("\\", "\\\\").replace("%", "\\%").replace("_", "\\_");
    return "%" + escaped + "%";
}
