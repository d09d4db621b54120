// Writes every dialect's schema script into the folder given, under its file name.
#include "schema_script.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

// Returns 2 for a wrong number of arguments and 1 for a folder or file that fails. The first
// failure ends the run, and scripts already written stay.
int main(int argc, char** argv) {
    QTextStream err(stderr);
    if (argc != 2) {
        err << "usage: varnel_schema_scripts FOLDER\n"
               "Writes the schema script of each database into FOLDER.\n";
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        err << "cannot create " << folder << "\n";
        return 1;
    }
    for (const QString& driver : varnel::SqlDialect::driverNames()) {
        const varnel::SqlDialect& dialect = varnel::SqlDialect::forDriver(driver);
        QFile file(QDir(folder).filePath(varnel::schemaScriptName(dialect)));
        // Truncate keeps the tail of a longer earlier script out of the new file; write returns -1
        // on an error.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(varnel::schemaScriptText(dialect).toUtf8()) < 0) {
            err << "cannot write " << file.fileName() << ": " << file.errorString() << "\n";
            return 1;
        }
    }
    return 0;
}
