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

#include <map>
#include <set>
#include <tuple>

namespace varnel {

namespace {

// The process's own novelties of one payment date, summed per contract, concept and centre.
const char* const kNoveltiesOfDate =
    "SELECT COD_EMPL, NRO_CONT, COD_CONC, COD_CCOS, SUM(CAN_NOVE) AS CAN_NOVE, "
    "SUM(VAL_CUOT) AS VAL_CUOT FROM NM_NOVED WHERE COD_EMPR = :PSM_COD_EMPR AND "
    "FEC_PAGO = :PDT_FEC_PAGO AND (OBS_ERVA LIKE :PST_OBS_HORA OR OBS_ERVA = :PST_OBS_SUBS) "
    "GROUP BY COD_EMPL, NRO_CONT, COD_CONC, COD_CCOS";

using TeacherKey = std::tuple<TDateTime, double, QString>; // payment date, COD_EMPL, NRO_CONT
using LineKey = std::tuple<TDateTime, double, int, int>;   // date, COD_EMPL, concept, centre

// A number as a machine reads it: a dot, no grouping, no exponent, no trailing zeros.
QString plainNumber(double value) {
    QString text = QString::number(value, 'f', 6);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

QString isoDate(TDateTime value) {
    const DateParts d = decodeDate(value);
    return QString::asprintf("%04d-%02d-%02d", d.year, d.month, d.day);
}

QString amount(double value) {
    return formatFloat(QStringLiteral("#,##0.00"), value);
}

} // namespace

RunRegister::RunRegister(RunResult run, std::vector<Line> lines)
    : m_run(std::move(run))
    , m_lines(std::move(lines)) {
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

RunRegister RunRegister::collect(RemoteConnection& connection, const RunResult& run) {
    std::set<TeacherKey> written;
    std::map<double, QString> names;
    std::set<TDateTime> dates;
    for (const RunResult::Teacher& t : run.teachers) {
        written.emplace(t.paymentDate, t.codEmpl, trimRight(t.nroCont));
        names.emplace(t.codEmpl, t.name);
        dates.insert(t.paymentDate);
    }

    SClientDataSet query;
    query.setObjectName(QStringLiteral("QryRegistro"));
    query.setRemoteServer(&connection);
    query.setProviderName(QStringLiteral("DtsPTemporal"));
    query.setCommandText(QString::fromLatin1(kNoveltiesOfDate));
    std::map<LineKey, Line> lines;
    for (const TDateTime date : dates) {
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
            const int codConc = query.fieldByName(QStringLiteral("COD_CONC")).asInteger();
            const int centre = query.fieldByName(QStringLiteral("COD_CCOS")).asInteger();
            Line& line = lines[{date, code, codConc, centre}];
            line.paymentDate = date;
            line.codEmpl = code;
            line.name = names[code];
            line.codConc = codConc;
            line.codCcos = centre;
            line.quantity += query.fieldByName(QStringLiteral("CAN_NOVE")).asFloat();
            line.value += query.fieldByName(QStringLiteral("VAL_CUOT")).asFloat();
        });
    }
    query.close();

    std::vector<Line> ordered;
    ordered.reserve(lines.size());
    for (auto& [key, line] : lines)
        ordered.push_back(std::move(line));
    return RunRegister(run, std::move(ordered));
}

QByteArray RunRegister::csv() const {
    using Cell = CsvWriter;
    CsvWriter out;
    out.row({Cell::text(QStringLiteral("Tipo")), Cell::text(QStringLiteral("Fecha Pago")),
             Cell::text(QStringLiteral("Identificación")), Cell::text(QStringLiteral("Nombre")),
             Cell::text(QStringLiteral("Concepto")), Cell::text(QStringLiteral("Centro de Costo")),
             Cell::text(QStringLiteral("Cantidad")), Cell::text(QStringLiteral("Valor"))});
    for (const Line& l : m_lines)
        out.row({Cell::text(QStringLiteral("Novedad")), Cell::text(isoDate(l.paymentDate)),
                 Cell::number(plainNumber(l.codEmpl)), Cell::text(l.name),
                 Cell::number(QString::number(l.codConc)), Cell::number(QString::number(l.codCcos)),
                 Cell::number(plainNumber(l.quantity)), Cell::number(plainNumber(l.value))});
    for (const CentreTotal& c : m_centres)
        out.row({Cell::text(QStringLiteral("Total Centro de Costo")),
                 {},
                 {},
                 {},
                 {},
                 Cell::number(QString::number(c.codCcos)),
                 Cell::number(plainNumber(c.quantity)),
                 Cell::number(plainNumber(c.value))});
    out.row({Cell::text(QStringLiteral("Total Proceso")),
             {},
             {},
             {},
             {},
             {},
             Cell::number(plainNumber(m_totalQuantity)),
             Cell::number(plainNumber(m_totalValue))});
    const std::pair<const char*, int> counts[] = {
        {"Docentes Seleccionados", m_run.selected},
        {"Docentes Procesados", m_run.processed},
        {"Docentes Inactivos", m_run.inactive},
        {"Docentes con Error", m_run.failed},
    };
    for (const auto& [label, count] : counts)
        out.row({Cell::text(QString::fromUtf8(label)),
                 {},
                 {},
                 {},
                 {},
                 {},
                 Cell::number(QString::number(count)),
                 {}});
    return out.bytes();
}

void RunRegister::writeCsv(const QString& path) const {
    AtomicFile::writeWhole(path, csv());
}

report::PreparedReport RunRegister::prepare(SClientDataSet& company, const QString& user,
                                            const QString& program) const {
    LocalDataset lines;
    lines.setObjectName(QStringLiteral("CdsRegistro"));
    for (const char* name :
         {"FEC_PAGO", "COD_EMPL", "NOM_EMPL", "COD_CONC", "COD_CCOS", "CAN_NOVE", "VAL_CUOT"})
        lines.addField(QLatin1String(name), FieldType::String, 60);
    lines.createDataSet();
    const auto set = [](Dataset& d, const char* field, const QString& text) {
        d.fieldByName(QLatin1String(field)).setAsString(text);
    };
    for (const Line& l : m_lines) {
        lines.append();
        set(lines, "FEC_PAGO", dateToStr(l.paymentDate));
        set(lines, "COD_EMPL", plainNumber(l.codEmpl));
        set(lines, "NOM_EMPL", l.name);
        set(lines, "COD_CONC", QString::number(l.codConc));
        set(lines, "COD_CCOS", QString::number(l.codCcos));
        set(lines, "CAN_NOVE", formatFloat(QStringLiteral("#,##0.##"), l.quantity));
        set(lines, "VAL_CUOT", amount(l.value));
        lines.post();
    }

    LocalDataset centres;
    centres.setObjectName(QStringLiteral("CdsCentros"));
    centres.addField(QStringLiteral("COD_CCOS"), FieldType::String, 20);
    centres.addField(QStringLiteral("CAN_NOVE"), FieldType::String, 30);
    centres.addField(QStringLiteral("VAL_CUOT"), FieldType::Float);
    centres.addField(QStringLiteral("VAL_TEXT"), FieldType::String, 30);
    centres.createDataSet();
    for (const CentreTotal& c : m_centres) {
        centres.append();
        set(centres, "COD_CCOS", QString::number(c.codCcos));
        set(centres, "CAN_NOVE", formatFloat(QStringLiteral("#,##0.##"), c.quantity));
        centres.fieldByName(QStringLiteral("VAL_CUOT")).setAsFloat(c.value);
        set(centres, "VAL_TEXT", amount(c.value));
        centres.post();
    }

    LocalDataset totals;
    totals.setObjectName(QStringLiteral("CdsTotal"));
    for (const char* name :
         {"CAN_NOVE", "VAL_CUOT", "SELECCIONADOS", "PROCESADOS", "INACTIVOS", "CON_ERROR"})
        totals.addField(QLatin1String(name), FieldType::String, 30);
    totals.createDataSet();
    totals.append();
    set(totals, "CAN_NOVE", formatFloat(QStringLiteral("#,##0.##"), m_totalQuantity));
    set(totals, "VAL_CUOT", amount(m_totalValue));
    set(totals, "SELECCIONADOS", QString::number(m_run.selected));
    set(totals, "PROCESADOS", QString::number(m_run.processed));
    set(totals, "INACTIVOS", QString::number(m_run.inactive));
    set(totals, "CON_ERROR", QString::number(m_run.failed));
    totals.post();

    report::BandReport report(
        report::ReportLayout::fromFile(QStringLiteral(":/varnel/process/rpt_registro.json")));
    report.setDataset(QStringLiteral("QryGnEmpre"), &company);
    report.setDataset(QStringLiteral("CdsRegistro"), &lines);
    report.setDataset(QStringLiteral("CdsCentros"), &centres);
    report.setDataset(QStringLiteral("CdsTotal"), &totals);
    const QString definition =
        QStringLiteral("Fecha de Proceso: %1").arg(dateToStr(m_run.processDate)) +
        (m_run.preview ? QStringLiteral(" - Vista previa: no se grabó ninguna novedad")
                       : QString());
    report.setValueHandler([&](const QString& name, Variant& value) {
        if (name == QLatin1String("gStTituloReporte"))
            value = Variant(QStringLiteral("Registro del Proceso de Horario Docentes"));
        else if (name == QLatin1String("gStRptDefinicion"))
            value = Variant(definition);
        else if (name == QLatin1String("gStCodUsua"))
            value = Variant(user);
        else if (name == QLatin1String("gStNomProg"))
            value = Variant(program);
    });
    return report.prepare();
}

} // namespace varnel
