#pragma once

#include "framework_export.h"

#include "host/report/report_presenter.h"

#include <QPointer>
#include <QString>

#include <functional>

class QWidget;
class QPrintPreviewDialog;

namespace varnel {

// The report's modal preview on a screen: opens at 100 %, prints to the default printer and
// exports to PDF. present() returns when the user closes it; a report that cannot be painted
// closes the preview and raises its error.
class VARNEL_FRAMEWORK_EXPORT ReportPreview : public report::ReportPresenter {
public:
    explicit ReportPreview(QWidget* parent = nullptr);
    void present(const report::PreparedReport& report) override;

    // The preview while it is open (tests drive it), else null.
    QPrintPreviewDialog* dialog() const { return m_dialog; }
    // Asks for the file of a PDF export; tests answer without a dialog.
    using FileChooser = std::function<QString(QWidget* parent)>;
    void setFileChooser(FileChooser chooser) { m_chooser = std::move(chooser); }

private:
    QPointer<QWidget> m_parent;
    QPointer<QPrintPreviewDialog> m_dialog;
    FileChooser m_chooser;
};

} // namespace varnel
