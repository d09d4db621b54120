#pragma once

#include "engine/explanation.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QTemporaryFile>

#include <memory>
#include <optional>
#include <utility>

namespace varnel {

class SClientDataSet;

namespace report {
class PreparedReport;
}

// One teacher's explanation as a clerk reads it: Spanish, dates and numbers in the regional
// format, one block ending in an empty line.
QString explanationText(const TeacherExplanation& teacher);

// The CSV rows of one teacher: one per day judged, one for a line without days, one for the
// subsidy novelty, one for a teacher left out (CsvWriter's RFC 4180, like the register).
QByteArray explanationCsvRows(const TeacherExplanation& teacher);
QByteArray explanationCsvHeader();

// One teacher's section of the printed explanation under the company's header: the teacher,
// the line table and a strip per line with its days coloured by verdict. Needs a
// QGuiApplication; throws the report engine's errors.
report::PreparedReport prepareExplanation(const TeacherExplanation& teacher,
                                          SClientDataSet& company, const QString& user,
                                          const QString& program, bool preview);

// A file the run's explanations go to as each teacher ends: text, CSV or PDF after the name's
// extension (anything but .csv and .pdf is text). It appears whole once commit() is called,
// not at all when the run ends otherwise (AtomicFile). Throws Exception(Io) naming the file.
class ExplanationFile : public ExplanationSink {
public:
    static std::unique_ptr<ExplanationFile> open(const QString& path, SClientDataSet& company,
                                                 const QString& user, const QString& program,
                                                 bool preview);
    virtual void commit() = 0;
};

// The explanations of the window's last run, kept in a temporary file so that a run of many
// teachers holds only where each one lies; read back for the teacher a clerk asks about.
class ExplanationSpool : public ExplanationSink {
public:
    ExplanationSpool();
    void teacher(const TeacherExplanation& t) override;
    // The teacher's explanation (by COD_EMPL and contract, trailing blanks aside), or none
    // when the run did not reach it. Throws Exception(Io) when the file cannot be read.
    std::optional<TeacherExplanation> find(double employee, const QString& contract);
    bool isEmpty() const { return m_where.isEmpty(); }

private:
    QTemporaryFile m_file;
    QHash<std::pair<double, QString>, qint64> m_where;
};

} // namespace varnel
