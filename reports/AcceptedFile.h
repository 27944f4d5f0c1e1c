// The accepted findings of a document, kept beside it as NAME.tavrik.json
// (NAME being the document's whole file name: interview.docx.tavrik.json),
// never inside it. The window writes it, tavrik-check --accepted reads it.
//
//   {
//     "tavrik": "accepted",
//     "version": 1,
//     "accepted": [
//       {
//         "kind": "no-end-mark",
//         "context": "…двадцать знаков до и после…",
//         "line": 12,
//         "message": "Нет знака: чать:"
//       }
//     ]
//   }
//
// "kind" and "context" know the finding (see tavrik/accepted.h); "line" and
// "message" are what it was when accepted, for a reader, and are not needed.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <string>

#include "tavrik/accepted.h"

namespace tavrik::reports {

// "/path/interview.docx" -> "/path/interview.docx.tavrik.json".
QString acceptedFilePath(const QString& documentPath);

// The list as the file holds it, with a line break at the end.
std::string acceptedJson(const AcceptedList& accepted);

// Reads the list from the file's bytes into `accepted`. False with the
// reason in `error` when they are not such a list; `accepted` is then left
// as it was.
bool parseAcceptedJson(QByteArrayView bytes, AcceptedList& accepted, QString& error);

// The file at `path`, read or written. False with the reason in `error`
// (without the file's name).
bool readAcceptedFile(const QString& path, AcceptedList& accepted, QString& error);
bool writeAcceptedFile(const QString& path, const AcceptedList& accepted, QString& error);

}  // namespace tavrik::reports
