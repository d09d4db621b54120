#pragma once

#include "gnlibre/state.h"

#include "host/data/client_dataset.h"
#include "host/data/local_dataset.h"
#include "host/runtime/variant.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace varnel {

namespace report {
class BandReport;
class ReportPresenter;
} // namespace report

// The error report RptErrores: the entries of the in-memory error list, then the database log
// rows of the session, under the company's header. Its layout is resources/report's
// rpt_errores.json; it goes to the presenter handed in (a preview on a screen, a PDF without
// one), or to the process-wide default.
class GnErrorReport : public virtual GnLibreState {
public:
    GnErrorReport();
    virtual ~GnErrorReport();
    GnErrorReport(const GnErrorReport&) = delete;
    GnErrorReport& operator=(const GnErrorReport&) = delete;

    // Fills and shows the report; returns when the presenter is done. pBoCliente is not used:
    // both bands always print what their sources hold. Errors of the data service and of the
    // report are raised unchanged; InvalidOperation when there is nowhere to show it.
    void GenerarRptError(int32_t pInSessionID, SClientDataSet& pQryGnEmpre, bool pBoCliente);
    // The report's variables; any other name leaves Value as it came.
    void RptErroresGetValue(const QString& VarName, Variant& Value) const;
    // Appends the TEX_EROR of every row of a local-dataset XML packet to the in-memory list
    // (cut to 1024 characters). A malformed packet raises the dataset's error, appending nothing.
    void CopiarErrores(const QString& pStErrores);

    // Null returns to the process-wide default presenter.
    void setReportPresenter(report::ReportPresenter* presenter) { m_presenter = presenter; }

    // The report's title (one blank prints "Reporte Errores") and definition; set by callers.
    QString gStTituloRpt;
    QString gStRptDefinicion;

    SClientDataSet QryGnDloge;
    LocalDataset CdsRptErrorAux;

    static constexpr const char* kProviderGnDloge = "DtsPGnDloge";

private:
    std::unique_ptr<report::BandReport> m_report;
    report::ReportPresenter* m_presenter = nullptr;
};

} // namespace varnel
