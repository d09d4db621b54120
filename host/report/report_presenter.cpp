/*
 * Keeps the process-wide default presenter in one plain pointer, which a new setting replaces
 * without deleting the old presenter, and forwards PDF output to the report itself with the path
 * stored at construction.
 */
#include "host/report/report_presenter.h"

#include "host/report/prepared_report.h"

namespace varnel::report {

namespace {
ReportPresenter* gDefaultPresenter = nullptr;
}

ReportPresenter::~ReportPresenter() = default;

PdfReportPresenter::PdfReportPresenter(QString path)
    : m_path(std::move(path)) {}

void PdfReportPresenter::present(const PreparedReport& report) {
    report.writePdf(m_path);
}

ReportPresenter* defaultReportPresenter() {
    return gDefaultPresenter;
}

void setDefaultReportPresenter(ReportPresenter* presenter) {
    gDefaultPresenter = presenter;
}

} // namespace varnel::report
