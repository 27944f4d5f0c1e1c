// The PDF report: the content of the HTML report (name, options, date, the
// summary in its green and red, the findings with their places, the table's
// cells in red and lime, the line around each finding with the finding
// marked), laid out on A4 pages here and written as PDF directly.
//
// Printing the HTML through QTextDocument lays out and prints every cell
// through Qt's text engine and PDF engine, which takes many seconds for a
// report of 100 000 rows. This writer places the glyphs of one embedded
// TrueType font itself (the cells are plain text in one font: no shaping is
// needed beyond the font's character map and advances) and writes each
// line of a cell as one text string, so the same report takes well under a
// second.
#pragma once

#include <QIODevice>

#include "Reports.h"

namespace tavrik::app {

// Writes `report` as a PDF document to `out`. Returns false, writing
// nothing, when no TrueType font with outlines (DejaVu Sans, else the
// default sans-serif face) is to be had; the caller then prints the HTML
// report instead.
bool writePdfReport(QIODevice& out, const reports::FileReport& report);

}  // namespace tavrik::app
