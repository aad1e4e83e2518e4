#pragma once

#include "listening_record.h"
#include "platform/console.h"
#include "record_json.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <nlohmann/json.hpp>

// The statements of the stores that keep their tables in the library file
// (the listening records, the follows, the downloads index): bound values
// only, every failure a console line; and the JSON columns an item is kept in.
namespace orvel::library_sql {

inline QString describe(const QSqlError &error)
{
    return error.text().isEmpty() ? QStringLiteral("unknown failure") : error.text();
}

inline QString jsonText(const nlohmann::ordered_json &json)
{
    return QString::fromStdString(json.dump());
}

// The song and context columns of an item back; throws JsonError.
inline ListenedItem readItem(const QString &songJson, const QString &contextJson)
{
    const QByteArray song = songJson.toUtf8();
    const QByteArray context = contextJson.toUtf8();
    ListenedItem item;
    item.song = recordFromJson<Song>(JsonDocument::parse(song)->object());
    item.context = ListeningContext::fromJson(JsonDocument::parse(context)->object());
    return item;
}

// One statement with its values bound; a failure is written to the console.
class Statement {
public:
    Statement(const QSqlDatabase &db, const char *sql) : m_query(db), m_sql(sql)
    {
        m_query.setForwardOnly(true);
        m_prepared = m_query.prepare(QString::fromLatin1(sql));
        if (!m_prepared)
            report();
    }

    template <typename... Values>
    bool run(const Values &...values)
    {
        if (!m_prepared)
            return false;
        int i = 0;
        (m_query.bindValue(i++, QVariant::fromValue(values)), ...);
        if (m_query.exec())
            return true;
        report();
        return false;
    }

    QSqlQuery &query() { return m_query; }

private:
    void report() const
    {
        console(QStringLiteral("library: ") + describe(m_query.lastError()) + QStringLiteral(" in ") +
                QString::fromLatin1(m_sql).left(60));
    }

    QSqlQuery m_query;
    const char *m_sql;
    bool m_prepared = false;
};

// A write transaction, begun IMMEDIATE so it holds the write lock from its
// first statement (a deferred one could find another writer when it upgrades
// and fail at once instead of waiting). Rolled back unless committed.
class WriteTransaction {
public:
    explicit WriteTransaction(const QSqlDatabase &db) : m_db(db)
    {
        QSqlQuery begin(m_db);
        m_active = begin.exec(QStringLiteral("BEGIN IMMEDIATE"));
        if (!m_active)
            console(QStringLiteral("library: no write lock: ") + describe(begin.lastError()));
    }
    ~WriteTransaction()
    {
        if (m_active) {
            QSqlQuery rollback(m_db);
            rollback.exec(QStringLiteral("ROLLBACK"));
        }
    }
    [[nodiscard]] bool active() const { return m_active; }
    bool commit()
    {
        QSqlQuery commit(m_db);
        if (!commit.exec(QStringLiteral("COMMIT"))) {
            console(QStringLiteral("library: commit failed: ") + describe(commit.lastError()));
            return false;
        }
        m_active = false;
        return true;
    }

private:
    QSqlDatabase m_db;
    bool m_active = false;
};

} // namespace orvel::library_sql
