// The pdf report: the content of the html report (name, options, date, the
// summary in its green and red, the findings with their places and kinds,
// the table's cells in red and lime, the line around each finding with the
// finding marked), laid out on A4 pages across (the findings' ten columns
// need the width) and painted through Qt's PDF writer, which embeds the
// fonts' subsets and compresses the pages. The text stays
// text: a viewer selects and searches it. Needs a QGuiApplication (fonts);
// tavrik-check makes one on the offscreen platform.
#pragma once

#include <memory>
#include <string>

#include "Reports.h"

class QIODevice;

namespace tavrik::reports {

class PdfReport {
  public:
    // The document goes to `out`, which must be open for writing and stay
    // so until close().
    explicit PdfReport(QIODevice& out);
    ~PdfReport();
    PdfReport(const PdfReport&) = delete;
    PdfReport& operator=(const PdfReport&) = delete;

    // A file's section; each starts on a page of its own.
    void add(const FileReport& report);
    // Finishes the document. Returns an empty text on success, the reason
    // otherwise.
    std::string close();

  private:
    struct Writer;
    std::unique_ptr<Writer> writer_;
};

}  // namespace tavrik::reports
