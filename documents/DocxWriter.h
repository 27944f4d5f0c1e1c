// A .docx (Office Open XML word-processing package) of a QTextDocument.
//
// One w:p per paragraph of the document, one w:r per run of equal character
// format, with these properties of the run when it has them: font
// (w:rFonts), bold (w:b), italic (w:i), colour (w:color), size (w:sz, in half
// points) and underline (w:u). A tab is w:tab, a manual line break w:br;
// runs of spaces are kept (xml:space="preserve"). Nothing else of the
// document (images, tables as tables, paragraph formats) is written.
#pragma once

#include <QByteArray>

class QTextDocument;

namespace tavrik::documents {

// The package's bytes. Throws SaveError when the zip cannot be built.
QByteArray docxBytes(const QTextDocument& document);

// The XML of word/document.xml alone (what docxBytes() packs).
QByteArray docxDocumentXml(const QTextDocument& document);

}  // namespace tavrik::documents
