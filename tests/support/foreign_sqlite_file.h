#pragma once

// Header only; needs Qt Sql.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

namespace varnel::test {

// Builds an SQLite file the way another tool would: SQLite's own rollback journal, no settings
// of ours; `fill` runs first, then the statements. The connection is closed again on return.
inline void makeForeignSqliteFile(const QString& path, const QStringList& statements,
                                  const std::function<void(QSqlDatabase&)>& fill = {}) {
    const QString name = QStringLiteral("foreign-tool");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        if (fill)
            fill(db);
        for (const QString& sql : statements) {
            QSqlQuery query(db);
            ASSERT_TRUE(query.exec(sql)) << sql.toStdString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace varnel::test
