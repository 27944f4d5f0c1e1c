// A file that takes its place whole or not at all. The content is written
// under a temporary name in the target's folder (by us, or by a library that
// only takes a path, such as the spreadsheet writer or the PDF printer) and
// renamed over the target by commit(), which is atomic within one file
// system. Until then the target stays as it was; a file never committed is
// removed.
#pragma once

#include <QString>
#include <QTemporaryFile>

namespace tavrik::reports {

class AtomicFile {
  public:
    explicit AtomicFile(const QString& path);

    // Reserves the temporary file. False, with a reason in `error`, when the
    // folder cannot take it.
    bool open(QString& error);
    // The path to write the content to.
    QString temporaryPath() const { return temporary_.fileName(); }
    // Puts the written content in the target's place.
    bool commit(QString& error);

  private:
    QString path_;
    QTemporaryFile temporary_;
};

}  // namespace tavrik::reports
