/*
 * Builds and shows the error report from three sources: the company dataset the caller passes, an
 * in-memory list of messages, and the log rows of one session read through the data service. The
 * constructor sets up the datasets and the layout once; CopiarErrores can then fill the list, and
 * GenerarRptError binds the sources, queries the session's rows and hands the prepared pages to a
 * presenter. The company code, user and program come from inherited shared state, so they must be
 * set before the report is generated.
 */
#include "gnlibre/errorreport.h"

#include "host/data/provider_registry.h"
#include "host/report/band_report.h"
#include "host/report/report_presenter.h"
#include "host/runtime/exception.h"
#include "host/runtime/text.h"

namespace varnel {

namespace {

// Counted in UTF-16 units, as QString::left does: an entry of 1500 units keeps its first 1024, and
// a character outside the basic plane takes two.
constexpr int kMaxEntry = 1024;

// The log rows of one session of a company, in the order they were written.
const char* const kGnDlogeStatement =
    "SELECT COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, FEC_PROC, RMT_ERRO, TXT_ERRO FROM GN_DLOGE "
    "WHERE COD_EMPR = :PSM_COD_EMPR AND RMT_LOGP = :PIN_RMT_LOGP ORDER BY RMT_ERRO";

} // namespace

GnErrorReport::GnErrorReport() {
    ProviderRegistry::instance().add({QString::fromLatin1(kProviderGnDloge),
                                      QString::fromLatin1(kGnDlogeStatement),
                                      QString(),
                                      {},
                                      false});

    QryGnDloge.setObjectName(QStringLiteral("QryGnDloge"));
    QryGnDloge.setProviderName(QString::fromLatin1(kProviderGnDloge));
    QryGnDloge.params().add(QStringLiteral("PSM_COD_EMPR"), FieldType::SmallInt);
    QryGnDloge.params().add(QStringLiteral("PIN_RMT_LOGP"), FieldType::Integer);
    QryGnDloge.params().add(QStringLiteral("PST_COD_PROG"), FieldType::String);
    QryGnDloge.addField(QStringLiteral("COD_EMPR"), FieldType::SmallInt).setRequired(true);
    QryGnDloge.addField(QStringLiteral("RMT_LOGP"), FieldType::Integer).setRequired(true);
    QryGnDloge.addField(QStringLiteral("COD_USUA"), FieldType::FixedChar, 8).setRequired(true);
    QryGnDloge.addField(QStringLiteral("COD_PROG"), FieldType::FixedChar, 8).setRequired(true);
    QryGnDloge.addField(QStringLiteral("FEC_PROC"), FieldType::DateTime).setRequired(true);
    QryGnDloge.addField(QStringLiteral("RMT_ERRO"), FieldType::Integer).setRequired(true);
    QryGnDloge.addField(QStringLiteral("TXT_ERRO"), FieldType::Memo);

    CdsRptErrorAux.setObjectName(QStringLiteral("CdsRptErrorAux"));
    CdsRptErrorAux.addField(QStringLiteral("TEX_EROR"), FieldType::Memo);

    m_report = std::make_unique<report::BandReport>(
        report::ReportLayout::fromFile(QStringLiteral(":/varnel/gnlibre/rpt_errores.json")));
    // The report gets the address of a member and the handler below captures this, which holds
    // because the class cannot be copied. The other two datasets are bound at each GenerarRptError
    // call.
    m_report->setDataset(QStringLiteral("QryGnDloge"), &QryGnDloge);
    m_report->setValueHandler(
        [this](const QString& name, Variant& value) { RptErroresGetValue(name, value); });
}

// Defined here, where BandReport is a complete type, as unique_ptr needs to delete it. m_report is
// declared after the datasets, so it is destroyed before those it points to.
GnErrorReport::~GnErrorReport() = default;

void GnErrorReport::GenerarRptError(int32_t pInSessionID, SClientDataSet& pQryGnEmpre,
                                    bool pBoCliente) {
    (void)pBoCliente;
    // Chosen before any dataset is touched, so a call with nowhere to show the report fails
    // without running the query.
    report::ReportPresenter* presenter =
        m_presenter ? m_presenter : report::defaultReportPresenter();
    if (!presenter)
        throw Exception(QStringLiteral("No hay una vista previa ni un archivo de salida para el "
                                       "reporte de errores"),
                        ErrorKind::InvalidOperation);

    m_report->setDataset(QStringLiteral("QryGnEmpre"), &pQryGnEmpre);
    // The comma operator runs ensureErrorList before the list's address is handed over.
    m_report->setDataset(QStringLiteral("CdsRptErrores"), (ensureErrorList(), &CdsRptErrores));
    QryGnDloge.setRemoteServer(pQryGnEmpre.remoteServer());
    // Closed first so that open runs the query with this call's company and session instead of
    // keeping the rows of an earlier one.
    QryGnDloge.close();
    QryGnDloge.paramByName(QStringLiteral("PSM_COD_EMPR")).setValue(Variant(gSmCodigoEmpresa));
    QryGnDloge.paramByName(QStringLiteral("PIN_RMT_LOGP")).setValue(Variant(pInSessionID));
    QryGnDloge.open();

    // Prepared anew each time: the pages of an earlier call are not kept.
    report::PreparedReport prepared = m_report->prepare();
    // The preview is captioned with the title the header prints, not the layout's name.
    Variant title;
    RptErroresGetValue(QStringLiteral("gStTituloReporte"), title);
    if (!trim(title.toString()).isEmpty())
        prepared.setTitle(title.toString());
    presenter->present(prepared);
}

// Serves both the report's handler and the caption in GenerarRptError, so the two agree. The
// default title replaces a title of exactly one space; any other text is passed on as it is.
void GnErrorReport::RptErroresGetValue(const QString& VarName, Variant& Value) const {
    if (VarName == QLatin1String("gStCodUsua"))
        Value = gStCodUsua;
    else if (VarName == QLatin1String("gStNomProg"))
        Value = gStCodProg;
    else if (VarName == QLatin1String("gStRptDefinicion"))
        Value = gStRptDefinicion;
    else if (VarName == QLatin1String("gStTituloReporte"))
        Value =
            gStTituloRpt == QLatin1String(" ") ? QStringLiteral("Reporte Errores") : gStTituloRpt;
}

void GnErrorReport::CopiarErrores(const QString& pStErrores) {
    CdsRptErrorAux.loadFromXml(pStErrores);
    ensureErrorList();
    LocalDataset& list = CdsRptErrores;
    Field& target = list.fieldByName(QStringLiteral("TXT_ERRO"));
    // Looked up once: the field reads the row the cursor stands on, so next() in the loop changes
    // what it returns.
    const Field& source = CdsRptErrorAux.fieldByName(QStringLiteral("TEX_EROR"));
    for (CdsRptErrorAux.first(); !CdsRptErrorAux.eof(); CdsRptErrorAux.next()) {
        list.append();
        target.setAsString(source.asString().left(kMaxEntry));
        list.post();
    }
}

} // namespace varnel
