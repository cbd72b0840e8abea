// The positions studies give records, kept by content beside the records.
#include "catalogue/Catalogue.h"
#include "catalogue/SqlUtil.h"

#include <QSqlError>

std::string Catalogue::Position(const std::string& sha256)
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    if (!RunQuery(q, "SELECT label FROM positions WHERE sha256 = ?", {SqlText(sha256)})) {
        Fail("read a record's position", q.lastError());
        return {};
    }
    return q.next() ? TextOf(q.value(0)) : std::string();
}

bool Catalogue::SetPosition(const std::string& sha256, const std::string& label)
{
    return Transaction([&] {
        QSqlQuery q(QSqlDatabase::database(m_connection, false));
        const bool done =
            label.empty() ? RunQuery(q, "DELETE FROM positions WHERE sha256 = ?", {SqlText(sha256)})
                          : RunQuery(q,
                                     "INSERT INTO positions (sha256, label) VALUES (?, ?) "
                                     "ON CONFLICT (sha256) DO UPDATE SET label = excluded.label",
                                     {SqlText(sha256), SqlText(label)});
        return done || Fail("keep a record's position", q.lastError());
    });
}
