/*
 * Shows a two-row report in the print preview, drives the dialog from a timer callback and reads
 * the exported PDF back through PdfProbe. The callback copies what it sees into locals, which are
 * checked once present() has returned.
 */
#include "host/framework/report_preview.h"
#include "host/report/band_report.h"

#include "pdf_probe.h"

#include "host/data/local_dataset.h"

#include <QAction>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace varnel {
namespace {

TEST(ReportPreview, OpensAtFullSizeAndExportsPdf) {
    LocalDataset rows;
    rows.addField(QStringLiteral("TXT"), FieldType::Memo);
    rows.createDataSet();
    for (const char* text : {"uno", "dos"}) {
        rows.append();
        rows.fieldByName(QStringLiteral("TXT")).setAsString(QString::fromUtf8(text));
        rows.post();
    }
    // The detail band prints once for each row, so two rows of height 5 fit on one page.
    report::BandReport band(report::ReportLayout::fromJson(R"({"name": "Vista",
      "page": {"margins": {"left": 10, "top": 10, "right": 10, "bottom": 10}},
      "bands": [{"kind": "detail", "dataset": "Filas", "height": 5, "elements": [
        {"left": 0, "top": 0, "width": 100, "height": 5, "text": "fila [Filas.\"TXT\"]"}]}]})"));
    band.setDataset(QStringLiteral("Filas"), &rows);
    const report::PreparedReport prepared = band.prepare();

    QTemporaryDir dir;
    const QString exported = dir.filePath(QStringLiteral("exportado"));
    ReportPreview preview;
    preview.setFileChooser([&](QWidget*) { return exported; });
    // These start at values that the checks below reject, so a callback that never ran cannot
    // pass.
    double zoom = 0;
    bool modal = false;
    int pages = 0;
    // Queued before present(), which returns only after the dialog closes; the callback runs from
    // the event loop inside it.
    QTimer::singleShot(0, [&] {
        QPrintPreviewDialog* dialog = preview.dialog();
        ASSERT_NE(dialog, nullptr);
        modal = dialog->isModal();
        auto* widget = dialog->findChild<QPrintPreviewWidget*>();
        ASSERT_NE(widget, nullptr);
        zoom = widget->zoomFactor();
        pages = widget->pageCount();
        auto* exportPdf = dialog->findChild<QAction*>(QStringLiteral("ActExportarPdf"));
        ASSERT_NE(exportPdf, nullptr);
        exportPdf->trigger();
        // Closes the dialog and so lets present() return.
        dialog->reject();
    });
    preview.present(prepared);

    EXPECT_TRUE(modal);
    EXPECT_DOUBLE_EQ(zoom, 1.0);
    EXPECT_EQ(pages, 1);
    // The chooser's path has no extension; the file is expected with .pdf added.
    const test::PdfProbe pdf(exported + QStringLiteral(".pdf"));
    const QString text = pdf.text(1);
    EXPECT_TRUE(text.contains(QLatin1String("fila uno")) &&
                text.contains(QLatin1String("fila dos")))
        << text.toStdString();
}

} // namespace
} // namespace varnel
