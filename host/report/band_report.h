#pragma once

#include "prepared_report.h"
#include "report_export.h"
#include "report_layout.h"

#include "host/runtime/date_time.h"
#include "host/runtime/variant.h"

#include <QHash>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace varnel {
class Dataset;
}

namespace varnel::report {

// A band report: a layout, the datasets its bands and expressions name, and the handler that
// answers its variables. prepare() lays out the pages; print them with PreparedReport.
// Needs a QGuiApplication (fonts); offscreen is enough.
class VARNEL_REPORT_EXPORT BandReport {
public:
    // Asked for each declared variable an expression names; `value` comes in null and stays
    // so (printing as empty text) when the handler leaves it.
    using ValueHandler = std::function<void(const QString& varName, Variant& value)>;

    explicit BandReport(ReportLayout layout);

    const ReportLayout& layout() const { return m_layout; }
    // The name under which bands and expressions refer to the dataset; null removes it.
    void setDataset(const QString& name, Dataset* dataset);
    Dataset* dataset(const QString& name) const;
    void setValueHandler(ValueHandler handler) { m_valueHandler = std::move(handler); }
    // [DATE] and [TIME] print this moment; by default the moment prepare() starts.
    void setPrintTime(std::optional<TDateTime> moment) { m_printTime = moment; }

    // Detail bands print one band per row of their dataset, in the layout's order; a closed or
    // empty dataset prints none. Throws Exception for an expression that names an unknown
    // dataset, field or variable, and the datasets' own errors, unchanged.
    PreparedReport prepare() const;

private:
    ReportLayout m_layout;
    QHash<QString, QPointer<Dataset>> m_datasets;
    ValueHandler m_valueHandler;
    std::optional<TDateTime> m_printTime;
};

} // namespace varnel::report
