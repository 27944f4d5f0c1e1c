// The readers of the word processors' formats and of HTML, used by
// readDocument(); see Document.h for what text they give.
#pragma once

#include <optional>
#include <string_view>

#include "Document.h"

namespace tavrik::files {

class ZipArchive;

// The mark Word shows for the `number`th footnote (1, 2, ...) or endnote
// (i, ii, ...) of a document.
QString docxNoteMark(bool endnote, int number);

// The "mimetype" member of an OpenDocument text.
bool isOdtMimetype(std::string_view mimetype);

// `name` names the file in warnings.
std::optional<Document> readDocx(const ZipArchive& zip, std::string_view name,
                                 const ReadOptions& options, ReadError& error);
std::optional<Document> readOdt(const ZipArchive& zip, const ReadOptions& options,
                                ReadError& error);
// `name` names the file in warnings about its encoding.
std::optional<Document> readHtml(std::string_view bytes, std::string_view name,
                                 const ReadOptions& options, ReadError& error);

}  // namespace tavrik::files
