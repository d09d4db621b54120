#pragma once

#include "report_export.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QPagedPaintDevice;
class QPainter;
class QPaintDevice;
class QTextDocument;

namespace varnel::report {

// One bar of a chart: its label, its value and the value as the field displays it.
struct ChartBar {
    QString label;
    double value = 0;
    QString valueText;
};

// One cell of a strip: its label and its colour.
struct StripCell {
    QString label;
    QColor color;
};

// What a prepared page shows, in millimetres from the paper's top left corner.
struct VARNEL_REPORT_EXPORT PreparedItem {
    enum class Kind { Fill, Text, Picture, Chart, Strip };
    Kind kind = Kind::Fill;
    QString element; // the layout element's name
    QRectF rect;     // the element's area; drawing is clipped to it
    QColor color;    // Fill
    // Text: the part [docFrom, docTo) of the laid-out document (millimetres within it), drawn
    // from rect.left() + gapX and rect.top() + textOffset.
    std::shared_ptr<QTextDocument> document;
    double docFrom = 0;
    double docTo = 0;
    double textOffset = 0;
    double gapX = 0;
    QRectF imageRect; // Picture: where the image lands
    QImage image;
    std::vector<ChartBar> bars; // Chart: in the dataset's order, drawn in `color`
    QFont font;                 // Chart: labels and values; Strip: labels
    std::vector<StripCell> cells; // Strip: left to right

    // The plain text of the part shown (Text items); a chart's labels and values, one bar a
    // line; a strip's labels, one line.
    QString text() const;
};

struct PreparedPage {
    std::vector<PreparedItem> items;
};

// What a preview offers beside printing and export: a button that takes the reader from the
// report to more of its subject (a teacher's explanation from the run's register).
struct ReportAction {
    QString name; // the button's object name
    QString text;
    QString shortcut; // "Ctrl+D"; empty for none
    std::function<void()> run;
};

// The pages of a report, ready to paint on any paged device (a PDF writer, a printer).
class VARNEL_REPORT_EXPORT PreparedReport {
public:
    PreparedReport(QString title, QSizeF pageSize, std::shared_ptr<QPaintDevice> measure);
    ~PreparedReport();
    PreparedReport(PreparedReport&&) noexcept;
    PreparedReport& operator=(PreparedReport&&) noexcept;

    // The document's name: the preview's caption and the PDF's title.
    const QString& title() const { return m_title; }
    void setTitle(const QString& title) { m_title = title; }
    QSizeF pageSize() const { return m_pageSize; } // millimetres
    int pageCount() const { return static_cast<int>(m_pages.size()); }
    const PreparedPage& page(int index) const { return m_pages.at(static_cast<size_t>(index)); }
    std::vector<PreparedPage>& pages() { return m_pages; }
    const std::vector<ReportAction>& actions() const { return m_actions; }
    void addAction(ReportAction action) { m_actions.push_back(std::move(action)); }

    // Sets the device's page to the report's size without margins and paints every page.
    // Throws Exception when the device cannot be painted on.
    void print(QPagedPaintDevice& device) const;
    // Written whole or not at all (AtomicFile): throws Exception(Io) naming the file and the
    // system's reason, the earlier file left as it was.
    void writePdf(const QString& path) const;

    // Paints the pages on a painter already begun on the device, the first on the device's
    // current page and each further one on a new page.
    void paintPages(QPainter& painter, QPagedPaintDevice& device) const;

private:
    QString m_title;
    QSizeF m_pageSize;
    std::shared_ptr<QPaintDevice> m_measure; // the documents are laid out on it
    std::vector<PreparedPage> m_pages;
    std::vector<ReportAction> m_actions;
};

// A PDF file written report after report, each starting on a new page: the pages are painted
// as they come, so a long series needs no more memory than its largest report. The file
// appears when commit() is called (AtomicFile), not at all otherwise. Throws Exception(Io)
// naming the file and the system's reason.
class VARNEL_REPORT_EXPORT PdfStream {
public:
    PdfStream(const QString& path, const QString& title);
    ~PdfStream();
    PdfStream(const PdfStream&) = delete;
    PdfStream& operator=(const PdfStream&) = delete;

    void append(const PreparedReport& report);
    void commit();

private:
    struct Writer;
    std::unique_ptr<Writer> m_writer;
    bool m_empty = true;
};

} // namespace varnel::report
