#pragma once

#include <QString>

namespace varnel {

// The module's PDF export filter (frxPDFExport1): what makes PDF export available in the
// report previews of the module, with its design settings. The report engine reads the ones
// that mean something for its output (document author and subject, image quality, outline,
// background); the others are kept as designed.
struct PdfExportSettings {
    bool useFileCache = true;
    bool showProgress = true;
    bool overwritePrompt = false;
    bool dataOnly = false;
    bool printOptimized = false;
    bool outline = false;
    bool background = false;
    bool htmlTags = true;
    int quality = 95;
    bool transparency = false;
    QString author = QStringLiteral("FastReport");
    QString subject = QStringLiteral("FastReport PDF export");
    bool allowPrint = true;
    bool allowModify = true;
    bool allowCopy = true;
    bool allowAnnotate = true;
    bool hideToolbar = false;
    bool hideMenubar = false;
    bool hideWindowUI = false;
    bool fitWindow = false;
    bool centerWindow = false;
    bool printScaling = false;
    bool pdfA = false;
};

} // namespace varnel
