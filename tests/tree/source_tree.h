#pragma once

#include <QString>
#include <QStringList>

namespace varnel::tree {

// The C++ sources and headers of the tree, as paths relative to its root ("host/data/x.h"),
// sorted; build folders (those holding a CMakeCache.txt) and hidden folders left out.
QStringList sourceFiles(const QString& root);

// A place where a line breaks a rule: "path:line: text".
struct Finding {
    QString path;
    int line = 0;
    QString text;
    QString display() const;
};

// Lines that decide by a driver name: a driver name as a string literal ("SQLITE", "PG",
// "MSSQL", "ORA", "QSQLITE", "QPSQL", "QODBC") on a line that compares, or a dialect Kind.
bool decidesByDriverName(const QString& line);

// The level a file belongs to ("host/data", "gnlibre", ...), by the longest known folder its
// path starts with; blank for none.
QString levelOf(const QString& path);
// What a level may include: its own folder, the levels before it and Qt modules.
struct LevelRule {
    const char* level;
    QStringList mayInclude; // project folders
    QStringList qtModules;  // "QtCore", "QtSql", ...
};
const QList<LevelRule>& levelRules();

// The includes of a file that its level does not allow. qtRoot is the folder holding QtCore,
// QtSql, ...; a <QName> header is found in one of them.
QList<Finding> layerViolations(const QString& root, const QString& path, const QString& qtRoot);

} // namespace varnel::tree
