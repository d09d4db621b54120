/*
 * Shows a prepared report in Qt's modal print preview and adds tool bar actions for PDF export and
 * for the report's own actions. present() covers the dialog's whole life, from wiring to closing.
 * A painting error is kept until exec() returns and then rethrown to the caller, while errors in
 * tool bar actions go through guard.
 */
#include "host/framework/report_preview.h"

#include "host/framework/error_display.h"
#include "host/report/prepared_report.h"

#include <QAction>
#include <QFileDialog>
#include <QKeySequence>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolBar>

#include <exception>

namespace varnel {

ReportPreview::ReportPreview(QWidget* parent)
    : m_parent(parent) {
    // The default chooser gives an empty path when the user cancels, which the export takes as
    // nothing to do.
    m_chooser = [](QWidget* owner) {
        return QFileDialog::getSaveFileName(owner, QStringLiteral("Exportar a PDF"), QString(),
                                            QStringLiteral("Documentos PDF (*.pdf)"));
    };
}

void ReportPreview::present(const report::PreparedReport& report) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true); // the report places its own margins
    printer.setDocName(report.title());
    QPrintPreviewDialog dialog(&printer, m_parent);
    dialog.setWindowTitle(report.title());
    m_dialog = &dialog;

    std::exception_ptr failure;
    // The exception is caught here because it must not travel through Qt's signal delivery.
    // Capturing locals by reference holds, as the dialog ends before they do.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter* target) {
        try {
            target->setFullPage(true);
            report.print(*target);
        } catch (...) {
            // A blank preview would hide the error; close and raise it.
            failure = std::current_exception();
            // Queued, so that the dialog closes from the event loop and not in the middle of its
            // own painting.
            QMetaObject::invokeMethod(&dialog, &QDialog::reject, Qt::QueuedConnection);
        }
    });

    // The dialog offers no accessor for its inner widgets, so they are looked up; when one is not
    // found, its setup is skipped.
    if (auto* preview = dialog.findChild<QPrintPreviewWidget*>()) {
        preview->setZoomMode(QPrintPreviewWidget::CustomZoom);
        preview->setZoomFactor(1.0);
    }
    if (auto* toolBar = dialog.findChild<QToolBar*>()) {
        QAction* exportPdf = toolBar->addAction(QStringLiteral("Exportar PDF"));
        exportPdf->setObjectName(QStringLiteral("ActExportarPdf"));
        QObject::connect(exportPdf, &QAction::triggered, &dialog, [this, &report, &dialog] {
            guard([&] {
                QString path = m_chooser(&dialog);
                if (path.isEmpty())
                    return;
                // "ventas" becomes "ventas.pdf", while "ventas.PDF" stays as typed.
                if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
                    path += QLatin1String(".pdf");
                report.writePdf(path);
            });
        });
        for (const report::ReportAction& action : report.actions()) {
            QAction* button = toolBar->addAction(action.text);
            button->setObjectName(action.name);
            if (!action.shortcut.isEmpty())
                button->setShortcut(QKeySequence(action.shortcut));
            // Copies the callable, so the connection does not depend on the loop's reference.
            QObject::connect(button, &QAction::triggered, &dialog,
                             [run = action.run] { guard([&] { run(); }); });
        }
    }

    dialog.exec();
    // The dialog object still exists here, so the pointer is cleared by hand for dialog() to give
    // null as soon as the preview has closed.
    m_dialog = nullptr;
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace varnel
