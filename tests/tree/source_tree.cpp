/*
 * Reads the project's sources as text and checks two rules: which lines decide by a driver name,
 * and which includes cross the permitted levels. sourceFiles yields paths relative to the root,
 * the form that levelOf and layerViolations expect. layerViolations finds the file's level, takes
 * its entry from the levelRules table and tests each include line against it. decidesByDriverName
 * needs no tree and judges one line at a time.
 */
#include "source_tree.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

namespace varnel::tree {

namespace {

// Climbs from the file's folder towards the root and stops before testing the root itself, so a
// hidden name or a CMakeCache.txt there does not exclude the whole tree. With root /src and file
// /src/build/gen/a.cpp it tests gen, then build.
bool insideBuildOrHidden(const QString& root, const QString& absolute) {
    QDir dir = QFileInfo(absolute).absoluteDir();
    const QString top = QDir(root).absolutePath();
    while (dir.absolutePath().size() > top.size()) {
        if (dir.dirName().startsWith(QLatin1Char('.')) ||
            QFileInfo::exists(dir.filePath(QStringLiteral("CMakeCache.txt"))))
            return true;
        if (!dir.cdUp())
            break;
    }
    return false;
}

// A file that cannot be opened gives no lines, so layerViolations reports nothing for it.
QStringList linesOf(const QString& absolute) {
    QFile file(absolute);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
}

} // namespace

QString Finding::display() const {
    return QStringLiteral("%1:%2: %3").arg(path).arg(line).arg(text.trimmed());
}

QStringList sourceFiles(const QString& root) {
    QStringList files;
    QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    const QDir top(root);
    while (it.hasNext()) {
        const QString absolute = it.next();
        if (!insideBuildOrHidden(root, absolute))
            files.append(top.relativeFilePath(absolute));
    }
    // The directory iterator promises no order; sorting keeps reports the same between runs.
    files.sort();
    return files;
}

bool decidesByDriverName(const QString& line) {
    static const QRegularExpression kind(
        QStringLiteral(R"(\bKind::(Sqlite|Postgres|SqlServer|Oracle)\b)"));
    // The quotes are part of the match, so a longer text that merely contains a name does not
    // count. Case is ignored: "sqlite" matches too.
    static const QRegularExpression literal(
        QStringLiteral(R"re("(SQLITE|PG|MSSQL|ORA|QSQLITE|QPSQL|QODBC)")re"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression compares(
        QStringLiteral(R"((==|!=|\bcompare\(|\bcase\b|startsWith\(|endsWith\(|contains\())"));
    // Keeps only what precedes the first //, so a name mentioned in a trailing comment is not
    // reported.
    const QString code = line.section(QStringLiteral("//"), 0, 0);
    if (kind.match(code).hasMatch())
        return true;
    // A name alone is fine: driver = "SQLITE" has no comparison, while driver == "PG" has both
    // parts.
    return literal.match(code).hasMatch() && compares.match(code).hasMatch();
}

// The table is built on the first call and lives until the program ends, so callers may keep
// pointers into it. An entry with both lists empty means no restriction, not that nothing is
// allowed.
const QList<LevelRule>& levelRules() {
    const QStringList core{QStringLiteral("QtCore")};
    const QStringList sql{QStringLiteral("QtCore"), QStringLiteral("QtSql")};
    const QStringList gui{QStringLiteral("QtCore"), QStringLiteral("QtSql"),
                          QStringLiteral("QtGui")};
    const QStringList widgets{QStringLiteral("QtCore"), QStringLiteral("QtSql"),
                              QStringLiteral("QtGui"), QStringLiteral("QtWidgets"),
                              QStringLiteral("QtPrintSupport")};
    const QString runtime = QStringLiteral("host/runtime");
    const QString data = QStringLiteral("host/data");
    const QString hostCore = QStringLiteral("host/core");
    const QString report = QStringLiteral("host/report");
    const QString gnlibre = QStringLiteral("gnlibre");
    const QString engine = QStringLiteral("engine");
    const QString resources = QStringLiteral("resources");
    const QString framework = QStringLiteral("host/framework");
    const QString process = QStringLiteral("process");
    const QStringList belowFramework{runtime, data, hostCore, report, gnlibre, engine, resources};
    static const QList<LevelRule> rules = {
        {"host/runtime", {runtime}, core},
        {"host/data", {runtime, data}, sql},
        {"host/core", {runtime, hostCore}, core},
        {"host/report", {runtime, data, report}, gui},
        {"gnlibre", {runtime, data, hostCore, report, gnlibre}, gui},
        {"resources", {runtime, data, resources}, gui},
        {"engine", {runtime, data, hostCore, report, gnlibre, engine}, gui},
        {"host/framework", belowFramework + QStringList{framework}, widgets},
        {"process", belowFramework + QStringList{framework, process}, widgets},
        {"plugin", {}, {}}, // everything
        {"host/app", {}, {}},
    };
    return rules;
}

// The added slash makes the match end at a folder name: host/datax/a.h does not belong to
// host/data. Taking the longest match makes the result independent of the table's order.
QString levelOf(const QString& path) {
    QString best;
    for (const LevelRule& rule : levelRules()) {
        const QString level = QString::fromLatin1(rule.level);
        if (path.startsWith(level + QLatin1Char('/')) && level.size() > best.size())
            best = level;
    }
    return best;
}

QList<Finding> layerViolations(const QString& root, const QString& path, const QString& qtRoot) {
    const QString level = levelOf(path);
    const LevelRule* rule = nullptr;
    for (const LevelRule& r : levelRules())
        if (level == QLatin1String(r.level))
            rule = &r;
    // Files outside the known levels, such as the tests, and levels without restrictions are not
    // examined.
    if (!rule || (rule->mayInclude.isEmpty() && rule->qtModules.isEmpty()))
        return {};
    // Group 1 is the opening delimiter, which tells project includes from system ones; group 2 is
    // the name.
    static const QRegularExpression include(
        QStringLiteral(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])"));
    const QDir top(root);
    const QString folder = QFileInfo(path).path();
    QList<Finding> found;
    const QStringList lines = linesOf(top.filePath(path));
    for (int i = 0; i < lines.size(); ++i) {
        const auto m = include.match(lines[i]);
        if (!m.hasMatch())
            continue;
        const QString name = m.captured(2);
        bool allowed = true;
        if (m.captured(1) == u"\"") {
            if (QFileInfo::exists(top.filePath(folder + QLatin1Char('/') + name)))
                continue; // beside the file
            // A quoted name not found beside the file must start with a permitted folder, so a
            // bare x.h is reported.
            allowed = false;
            for (const QString& may : rule->mayInclude)
                allowed = allowed || name.startsWith(may + QLatin1Char('/'));
        } else if (name.startsWith(QLatin1Char('Q')) && !qtRoot.isEmpty()) {
            // QtSql/QSqlQuery names its module directly; a plain QSqlQuery is looked up in each
            // folder under qtRoot.
            const QString header = name.section(QLatin1Char('/'), -1);
            const QString module =
                name.contains(QLatin1Char('/')) ? name.section(QLatin1Char('/'), 0, 0) : QString();
            QStringList providers;
            if (!module.isEmpty())
                providers << module;
            else
                for (const QString& dir : QDir(qtRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
                    if (QFileInfo::exists(qtRoot + QLatin1Char('/') + dir + QLatin1Char('/') +
                                          header))
                        providers << dir;
            // A header that no folder provides is let through. If several provide it, one
            // permitted module is enough.
            allowed = providers.isEmpty();
            for (const QString& p : providers)
                allowed = allowed || rule->qtModules.contains(p);
        }
        if (!allowed)
            found.append({path, i + 1, lines[i]});
    }
    return found;
}

} // namespace varnel::tree
