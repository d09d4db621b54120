#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <vector>

namespace varnel::test {

// Reads a written PDF back through poppler's tools, as a user's viewer would see it.
// Each call fails the running test (and returns nothing) when the tool cannot run.
class PdfProbe {
public:
    explicit PdfProbe(QString path);

    int pageCount() const;
    // pdftotext -layout of one page (1-based) or, with 0, of all pages.
    QString text(int page = 0) const;

    // A piece of text as pdftohtml -xml reports it: the line it is on (millimetres from the
    // page's top left corner), its text, the font family and whether it is bold.
    struct Run {
        int page = 0;
        QRectF rect;
        QString text;
        QString font;
        bool bold = false;
    };
    std::vector<Run> runs() const;
    // The first run whose text contains `needle`, or an empty run (page 0).
    Run findRun(const QString& needle) const;

    // The page rendered at `dpi`; colorAt() reads it at a position in millimetres.
    QImage render(int page, int dpi) const;
    static QColor colorAt(const QImage& image, int dpi, double xMm, double yMm);

private:
    QString run(const QString& program, const QStringList& arguments) const;
    QString m_path;
};

} // namespace varnel::test
