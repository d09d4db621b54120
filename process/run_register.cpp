/*
 * Builds the register of one run, the novelties it left in NM_NOVED with their totals, and gives
 * it out as CSV or as a printed report. collect reads the rows for the run's payment dates, keeps
 * those of its own teachers and merges them into lines; the constructor then adds up the cost
 * centres. csv and prepare both work from those stored lines and the run's counts, without going
 * back to the table. The list kColumns drives the query, the merging and both outputs, so its
 * order and its From and Kind values decide what is read, how lines are sorted and how values
 * look.
 */
#include "process/run_register.h"

#include "engine/module_datasets.h"
#include "host/data/client_dataset.h"
#include "host/data/local_dataset.h"
#include "host/report/band_report.h"
#include "host/report/prepared_report.h"
#include "host/runtime/atomic_file.h"
#include "host/runtime/csv_writer.h"
#include "host/runtime/date_text.h"
#include "host/runtime/exception.h"
#include "host/runtime/number_format.h"
#include "host/runtime/text.h"

#include <QStringList>
#include <QVariant>

#include <cstdlib>
#include <map>
#include <set>
#include <tuple>
#include <vector>

namespace varnel {

// Zeros are cut before the point, and the point stops the cutting: 100 goes from 100.000000 to
// 100. and then 100, never 1. A tiny negative such as -0.0000001 rounds to -0.000000, shrinks to
// -0 and is returned as 0.
QString plainNumber(double value) {
    QString text = QString::number(value, 'f', 6);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

// Parts are padded with zeros, so 5 March 2024 gives 2024-03-05 and the texts sort in date order.
QString isoDate(TDateTime value) {
    const DateParts d = decodeDate(value);
    return QString::asprintf("%04d-%02d-%02d", d.year, d.month, d.day);
}

namespace {

using TeacherKey = std::tuple<TDateTime, double, QString>; // payment date, COD_EMPL, NRO_CONT
// A line's group: its payment date and the values of the columns it is grouped by.
using LineKey = std::pair<TDateTime, std::vector<double>>;

QString amount(double value) {
    return formatFloat(QStringLiteral("#,##0.00"), value);
}

// How a column is written: in the CSV (ISO date, plain number or text) and in print.
enum class Kind { Date, Code, Text, Quantity, Amount };
// Where a column's value comes from: the run, a column of NM_NOVED the lines are grouped by,
// or one summed over the group (and totalled per cost centre and for the run).
enum class From { Run, Group, Sum };

// The register's columns, in their order: the statement that reads them, the CSV and the
// printed register (whose fields the layout names) all follow this list.
struct Column {
    const char* field;  // NM_NOVED's column, and the printed register's field
    const char* header; // the CSV's
    Kind kind;
    From from;
    // Reads the column's value out of a line; both outputs and sumOf go through it, so they cannot
    // disagree about a column.
    QVariant (*value)(const RunRegister::Line&);
    // Null for From::Run columns, which collect fills by itself. Values arrive as double, and
    // LineKey holds doubles, so a column to group by must be numeric.
    void (*read)(RunRegister::Line&, double); // From::Group sets, From::Sum adds
};
using Line = RunRegister::Line;
// A new From::Sum column reaches the query, the CSV and the report's datasets from here, but
// CentreTotal and the grand totals in the constructor are added up by hand. The printed layout
// must name the field too.
const Column kColumns[] = {
    {"FEC_PAGO", "Fecha Pago", Kind::Date, From::Run,
     [](const Line& l) { return QVariant(l.paymentDate); }, nullptr},
    {"COD_EMPL", "Identificación", Kind::Code, From::Group,
     [](const Line& l) { return QVariant(l.codEmpl); }, [](Line& l, double v) { l.codEmpl = v; }},
    {"NOM_EMPL", "Nombre", Kind::Text, From::Run, [](const Line& l) { return QVariant(l.name); },
     nullptr},
    {"COD_CONC", "Concepto", Kind::Code, From::Group,
     [](const Line& l) { return QVariant(double(l.codConc)); },
     [](Line& l, double v) { l.codConc = int(v); }},
    {"COD_CCOS", "Centro de Costo", Kind::Code, From::Group,
     [](const Line& l) { return QVariant(double(l.codCcos)); },
     [](Line& l, double v) { l.codCcos = int(v); }},
    {"CAN_NOVE", "Cantidad", Kind::Quantity, From::Sum,
     [](const Line& l) { return QVariant(l.quantity); },
     [](Line& l, double v) { l.quantity += v; }},
    {"VAL_CUOT", "Valor", Kind::Amount, From::Sum, [](const Line& l) { return QVariant(l.value); },
     [](Line& l, double v) { l.value += v; }},
};
// The cost centre's column: its totals' rows and the chart are by it.
const char* const kCentreColumn = "COD_CCOS";
// The column the run's counts stand in, in the CSV.
const char* const kCountColumn = "CAN_NOVE";
// The column the chart draws per cost centre.
const char* const kChartColumn = "VAL_CUOT";

// The process's own novelties of one payment date, summed over the register's groups and per
// contract (the run's teachers are told apart by their contract).
QString noveltiesOfDate() {
    // The contract is grouped by although it is no column of the register: collect needs it to
    // recognise the run's teachers, and merges a person's contracts afterwards.
    QStringList group{QStringLiteral("NRO_CONT")};
    QStringList sums;
    for (const Column& c : kColumns) {
        const QString field = QLatin1String(c.field);
        if (c.from == From::Group)
            group.append(field);
        else if (c.from == From::Sum)
            sums.append(QStringLiteral("SUM(%1) AS %1").arg(field));
    }
    // The same list fills the SELECT and the GROUP BY, so the two cannot drift apart. Hour
    // novelties are found by the start of their observation, the subsidy by its whole text.
    return QStringLiteral("SELECT %1, %2 FROM NM_NOVED WHERE COD_EMPR = :PSM_COD_EMPR AND "
                          "FEC_PAGO = :PDT_FEC_PAGO AND (OBS_ERVA LIKE :PST_OBS_HORA OR "
                          "OBS_ERVA = :PST_OBS_SUBS) GROUP BY %1")
        .arg(group.join(QStringLiteral(", ")), sums.join(QStringLiteral(", ")));
}

// A value as the CSV writes it.
CsvWriter::Cell csvCell(Kind kind, const QVariant& value) {
    switch (kind) {
    case Kind::Date:
        return CsvWriter::text(isoDate(value.toDouble()));
    case Kind::Text:
        return CsvWriter::text(value.toString());
    default:
        // Codes, quantities and amounts share one form without thousands separators, so a program
        // reading the CSV gets 1234.5 where the printed amount is grouped and has two decimals.
        return CsvWriter::number(plainNumber(value.toDouble()));
    }
}

// A value as the printed register shows it.
QString printed(Kind kind, const QVariant& value) {
    switch (kind) {
    case Kind::Date:
        return dateToStr(value.toDouble());
    case Kind::Text:
        return value.toString();
    case Kind::Code:
        return plainNumber(value.toDouble());
    case Kind::Quantity:
        // Decimals appear only when there are some, unlike amounts, which keep two: 12 hours print
        // without a fraction, 12.5 with one digit.
        return formatFloat(QStringLiteral("#,##0.##"), value.toDouble());
    case Kind::Amount:
        return amount(value.toDouble());
    }
    return {};
}

// The sum of a column over the lines that pass.
template <typename Pass> double sumOf(const std::vector<Line>& lines, const Column& c, Pass pass) {
    // No matching line gives 0, so a run without novelties still has totals to show.
    double sum = 0;
    for (const Line& l : lines)
        if (pass(l))
            sum += c.value(l).toDouble();
    return sum;
}

const Column& columnNamed(const char* field) {
    for (const Column& c : kColumns)
        if (qstrcmp(c.field, field) == 0)
            return c;
    std::abort(); // our own constant names a column of the list
}

} // namespace

// Shared header set-up for a report: the company's data under a fixed dataset name, and the texts
// the layout asks for by name. The definition line also says when the run was a preview, since a
// preview's figures look just like real ones.
void setRunHeader(report::BandReport& report, SClientDataSet& company, const QString& title,
                  TDateTime processDate, bool preview, const QString& user,
                  const QString& program) {
    report.setDataset(QStringLiteral("QryGnEmpre"), &company);
    const QString definition =
        QStringLiteral("Fecha de Proceso: %1").arg(dateToStr(processDate)) +
        (preview ? QStringLiteral(" - Vista previa: no se grabó ninguna novedad") : QString());
    // Captures by value, so the handler keeps its own copies of the texts. A name it does not know
    // leaves the value untouched.
    report.setValueHandler([=](const QString& name, Variant& value) {
        if (name == QLatin1String("gStTituloReporte"))
            value = Variant(title);
        else if (name == QLatin1String("gStRptDefinicion"))
            value = Variant(definition);
        else if (name == QLatin1String("gStCodUsua"))
            value = Variant(user);
        else if (name == QLatin1String("gStNomProg"))
            value = Variant(program);
    });
}

// The outer trim removes the joining space when one of the two parts is empty.
QString RunResult::Teacher::name() const {
    return trim(trim(firstNames) + u' ' + trim(lastNames));
}

// Both arguments are moved into the members, so the body must read m_lines; the parameter is
// already emptied.
RunRegister::RunRegister(RunResult run, std::vector<Line> lines)
    : m_run(std::move(run))
    , m_lines(std::move(lines)) {
    // The map orders the centres by code, and m_centres takes that order into the CSV rows, the
    // printed totals and the chart.
    std::map<int, CentreTotal> centres;
    for (const Line& line : m_lines) {
        CentreTotal& centre = centres[line.codCcos];
        centre.codCcos = line.codCcos;
        centre.quantity += line.quantity;
        centre.value += line.value;
        m_totalQuantity += line.quantity;
        m_totalValue += line.value;
    }
    for (const auto& [code, centre] : centres)
        m_centres.push_back(centre);
}

// For a preview this has to run before the rollback, while the rows still exist. A run without
// teachers has no dates, so nothing is queried and the register holds only the counts.
RunRegister RunRegister::collect(RemoteConnection& connection, const RunResult& run) {
    // Teachers whose steps failed are in here too, because runTeachers adds them before it starts
    // those steps; any novelties left for them are listed.
    std::set<TeacherKey> written;
    std::map<double, QString> names;
    std::set<TDateTime> dates;
    for (const RunResult::Teacher& t : run.teachers) {
        // The contract loses its trailing blanks here and again when the rows are read. Without
        // both, a padded value would not match and the teacher's novelties would drop out.
        written.emplace(t.paymentDate, t.codEmpl, trimRight(t.nroCont));
        // The first name stays when a person appears with several contracts; the name depends on
        // the code alone.
        names.emplace(t.codEmpl, t.name());
        // Usually few dates: teachers share the process date unless their contract ends before it,
        // and each distinct date is queried once.
        dates.insert(t.paymentDate);
    }

    SClientDataSet query;
    query.setObjectName(QStringLiteral("QryRegistro"));
    query.setRemoteServer(&connection);
    query.setProviderName(QStringLiteral("DtsPTemporal"));
    query.setCommandText(noveltiesOfDate());
    std::map<LineKey, Line> lines;
    for (const TDateTime date : dates) {
        // One dataset serves all the dates, so it is closed before its parameters change and
        // opened again with the new ones.
        query.close();
        query.paramByName(QStringLiteral("PSM_COD_EMPR")).setAsSmallInt(run.company);
        query.paramByName(QStringLiteral("PDT_FEC_PAGO")).setAsDateTime(date);
        query.paramByName(QStringLiteral("PST_OBS_HORA"))
            .setAsString(DNmDphdn::kHourObservationPrefix + u'%');
        query.paramByName(QStringLiteral("PST_OBS_SUBS"))
            .setAsString(DNmDphdn::kSubsidyObservation);
        query.open();
        query.forEachRow([&] {
            const double code = query.fieldByName(QStringLiteral("COD_EMPL")).asFloat();
            const QString contract =
                trimRight(query.fieldByName(QStringLiteral("NRO_CONT")).asString());
            // Another run's novelties of the same date stay out: only this run's teachers.
            if (!written.count({date, code, contract}))
                return;
            Line read;
            // The name cannot be missing: a row that passed the check above has a code that was
            // put in names together with written.
            read.paymentDate = date;
            read.name = names[code];
            LineKey key{date, {}};
            for (const Column& c : kColumns)
                if (c.from == From::Group) {
                    // The value is stored first and then taken back for the key, so the key holds
                    // what the line shows, such as a code cut to an int.
                    c.read(read, query.fieldByName(QLatin1String(c.field)).asFloat());
                    key.second.push_back(c.value(read).toDouble());
                }
            // The key has no contract, so rows differing only in that meet in one line: 10 hours
            // under one contract and 6 under another, same date, person, concept and centre,
            // become 16. The first row inserts the line, later ones find it, and the sums are
            // added in both cases.
            Line& line = lines.try_emplace(std::move(key), read).first->second;
            for (const Column& c : kColumns)
                if (c.from == From::Sum)
                    c.read(line, query.fieldByName(QLatin1String(c.field)).asFloat());
        });
    }
    query.close();

    std::vector<Line> ordered;
    ordered.reserve(lines.size());
    // Map order is the register's order: date, then the grouped columns as kColumns lists them, so
    // person, concept and cost centre. Moving a grouped column in that list changes the sorting.
    for (auto& [key, line] : lines)
        ordered.push_back(std::move(line));
    return RunRegister(run, std::move(ordered));
}

QByteArray RunRegister::csv() const {
    using Cell = CsvWriter::Cell;
    CsvWriter out;
    // The first cell tells the kinds of row apart, as novelties, totals and counts share one
    // table. A reader adding up a column must filter by it, or totals are counted twice.
    std::vector<Cell> row{CsvWriter::text(QStringLiteral("Tipo"))};
    // Headers hold accented letters and are read as UTF-8; the field names are plain ASCII.
    for (const Column& c : kColumns)
        row.push_back(CsvWriter::text(QString::fromUtf8(c.header)));
    out.row(row);
    for (const Line& l : m_lines) {
        row = {CsvWriter::text(QStringLiteral("Novedad"))};
        for (const Column& c : kColumns)
            row.push_back(csvCell(c.kind, c.value(l)));
        out.row(row);
    }
    // A totals' row: the sums, and the cost centre on a centre's row.
    const auto totals = [&](const QString& title, const CentreTotal* centre) {
        row = {CsvWriter::text(title)};
        // Each column gets a cell, blank where a total has nothing to say, to keep values under
        // their headers. For centre 10 with amounts 100.5 and 50, the date, person, name and
        // concept are blank, then come 10, the quantity and 150.5. The run's row, with a null
        // centre, leaves the centre blank too.
        for (const Column& c : kColumns) {
            if (centre && qstrcmp(c.field, kCentreColumn) == 0)
                row.push_back(CsvWriter::number(QString::number(centre->codCcos)));
            else if (c.from == From::Sum)
                row.push_back(CsvWriter::number(plainNumber(sumOf(m_lines, c, [&](const Line& l) {
                    return !centre || l.codCcos == centre->codCcos;
                }))));
            else
                row.push_back({});
        }
        out.row(row);
    };
    for (const CentreTotal& c : m_centres)
        totals(QStringLiteral("Total Centro de Costo"), &c);
    totals(QStringLiteral("Total Proceso"), nullptr);
    // Processed counts each teacher the run started on, the inactive and failed ones included, so
    // these figures do not add up to the selected. A run of 40 cancelled after 25 shows 40 and 25.
    const std::pair<const char*, int> counts[] = {
        {"Docentes Seleccionados", m_run.selected},
        {"Docentes Procesados", m_run.processed},
        {"Docentes Inactivos", m_run.inactive},
        {"Docentes con Error", m_run.failed},
    };
    for (const auto& [label, count] : counts) {
        row = {CsvWriter::text(QString::fromUtf8(label))};
        for (const Column& c : kColumns)
            row.push_back(qstrcmp(c.field, kCountColumn) == 0
                              ? CsvWriter::number(QString::number(count))
                              : Cell{});
        out.row(row);
    }
    return out.bytes();
}

void RunRegister::writeCsv(const QString& path) const {
    // The whole text is built before the file is touched, so an error while building it leaves an
    // existing file as it was.
    AtomicFile::writeWhole(path, csv());
}

// Lays the register out as three in-memory datasets, for lines, cost centres and totals, and has
// the report made from them. Values go in already formatted, so the layout has only to place them.
report::PreparedReport RunRegister::prepare(SClientDataSet& company, const QString& user,
                                            const QString& program) const {
    const auto set = [](Dataset& d, const char* field, const QString& text) {
        d.fieldByName(QLatin1String(field)).setAsString(text);
    };
    LocalDataset lines;
    lines.setObjectName(QStringLiteral("CdsRegistro"));
    for (const Column& c : kColumns)
        lines.addField(QLatin1String(c.field), FieldType::String, 60);
    lines.createDataSet();
    for (const Line& l : m_lines) {
        // Each record is opened with append, filled and closed with post; the set helper writes to
        // the current record and needs one open.
        lines.append();
        for (const Column& c : kColumns)
            set(lines, c.field, printed(c.kind, c.value(l)));
        lines.post();
    }

    // Per cost centre: each sum as printed, and the chart's as a number.
    const Column& chart = columnNamed(kChartColumn);
    LocalDataset centres;
    centres.setObjectName(QStringLiteral("CdsCentros"));
    centres.addField(QLatin1String(kCentreColumn), FieldType::String, 20);
    for (const Column& c : kColumns)
        if (c.from == From::Sum)
            centres.addField(QLatin1String(c.field), FieldType::String, 30);
    // Kept apart from the printed sum of the same column, because the chart needs a number and not
    // text with separators.
    centres.addField(QStringLiteral("VAL_GRAF"), FieldType::Float);
    centres.createDataSet();
    for (const CentreTotal& centre : m_centres) {
        // Sums are taken again from the lines for each column, so a new From::Sum column needs no
        // change here.
        const auto ofCentre = [&](const Line& l) { return l.codCcos == centre.codCcos; };
        centres.append();
        set(centres, kCentreColumn, QString::number(centre.codCcos));
        for (const Column& c : kColumns)
            if (c.from == From::Sum)
                set(centres, c.field, printed(c.kind, sumOf(m_lines, c, ofCentre)));
        centres.fieldByName(QStringLiteral("VAL_GRAF")).setAsFloat(sumOf(m_lines, chart, ofCentre));
        centres.post();
    }

    LocalDataset totals;
    totals.setObjectName(QStringLiteral("CdsTotal"));
    // These names create the fields, and the set calls below fill them by the same names; a change
    // must be made in both places and in the layout.
    const char* const counts[] = {"SELECCIONADOS", "PROCESADOS", "INACTIVOS", "CON_ERROR"};
    for (const Column& c : kColumns)
        if (c.from == From::Sum)
            totals.addField(QLatin1String(c.field), FieldType::String, 30);
    for (const char* name : counts)
        totals.addField(QLatin1String(name), FieldType::String, 30);
    totals.createDataSet();
    // Exactly one record, added even when the run wrote nothing, so the report can still show
    // zeros and the counts.
    totals.append();
    const auto all = [](const Line&) { return true; };
    for (const Column& c : kColumns)
        if (c.from == From::Sum)
            set(totals, c.field, printed(c.kind, sumOf(m_lines, c, all)));
    set(totals, "SELECCIONADOS", QString::number(m_run.selected));
    set(totals, "PROCESADOS", QString::number(m_run.processed));
    set(totals, "INACTIVOS", QString::number(m_run.inactive));
    set(totals, "CON_ERROR", QString::number(m_run.failed));
    totals.post();

    report::BandReport report(
        report::ReportLayout::fromFile(QStringLiteral(":/varnel/process/rpt_registro.json")));
    // The datasets are handed over by address and live only until this function returns, which is
    // why the report is prepared here and the finished result returned instead of the report
    // object. Their names have to match those the layout uses.
    report.setDataset(QStringLiteral("CdsRegistro"), &lines);
    report.setDataset(QStringLiteral("CdsCentros"), &centres);
    report.setDataset(QStringLiteral("CdsTotal"), &totals);
    setRunHeader(report, company, QStringLiteral("Registro del Proceso de Horario Docentes"),
                 m_run.processDate, m_run.preview, user, program);
    return report.prepare();
}

} // namespace varnel
