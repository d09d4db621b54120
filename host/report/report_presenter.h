#pragma once

#include "report_export.h"

#include <QString>

namespace varnel::report {

class PreparedReport;

// Where a prepared report goes: a preview on a screen, a PDF file without one.
// present() returns when the user is done with the report; errors are raised as Exception.
class VARNEL_REPORT_EXPORT ReportPresenter {
public:
    virtual ~ReportPresenter();
    virtual void present(const PreparedReport& report) = 0;
};

// Writes every report it is given to one PDF file, replacing it.
class VARNEL_REPORT_EXPORT PdfReportPresenter : public ReportPresenter {
public:
    explicit PdfReportPresenter(QString path);
    void present(const PreparedReport& report) override;
    const QString& path() const { return m_path; }

private:
    QString m_path;
};

// The process-wide presenter that the host hands in (a preview when there is a screen, a PDF
// writer otherwise); null until one is set. The caller keeps ownership.
VARNEL_REPORT_EXPORT ReportPresenter* defaultReportPresenter();
VARNEL_REPORT_EXPORT void setDefaultReportPresenter(ReportPresenter* presenter);

// Makes a presenter the default for as long as it lives, and the previous one the default again
// after, on every way out.
class VARNEL_REPORT_EXPORT ScopedReportPresenter {
public:
    explicit ScopedReportPresenter(ReportPresenter* presenter)
        : m_previous(defaultReportPresenter()) {
        setDefaultReportPresenter(presenter);
    }
    ~ScopedReportPresenter() { setDefaultReportPresenter(m_previous); }
    ScopedReportPresenter(const ScopedReportPresenter&) = delete;
    ScopedReportPresenter& operator=(const ScopedReportPresenter&) = delete;

private:
    ReportPresenter* m_previous;
};

} // namespace varnel::report
