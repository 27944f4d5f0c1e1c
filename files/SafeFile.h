// Writing a file so that a failure never costs the file that was there.
//
// The one way every file is written: the reports of tavrik-check and of the
// window, the documents the window saves, Settings.ini. Bytes go in through
// QIODevice::write() (or writeFileSafely()); commit() puts them in place.
//
// What the path names decides how:
// - a regular file, or none: the bytes go to a temporary file beside it,
//   which replaces it by a rename once every write, the flush to the disk
//   and the close have succeeded. Any failure (a full disk, a size limit)
//   leaves the old file as it was and removes the temporary one. The new
//   file keeps the replaced one's mode (and its owner and group where the
//   system lets us); a new file gets the usual mode for the user's umask.
//   Like any replacement by rename, this gives the path a new file: other
//   hard links to the old one keep the old content.
// - a symbolic link: the same for the file it leads to (through any chain of
//   links), beside that file; the link stays a link.
// - a character device or a FIFO: written straight into, with no temporary
//   file (there is nothing to replace; /dev/null stays /dev/null). A FIFO
//   nobody reads from is refused unless waitForReader() was asked for.
// - anything else (a directory, a block device, a socket) is refused.
//
// Failures are reported with the reason in errorString(), without the
// file's name; the caller names the file.
#pragma once

#include <QByteArrayView>
#include <QIODevice>
#include <QString>
#include <memory>
#include <string>

class QSaveFile;

namespace tavrik::files {

class SafeFile : public QIODevice {
  public:
    explicit SafeFile(const QString& path);
    ~SafeFile() override;
    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;

    // A FIFO nobody reads from yet: open() waits for a reader (as a shell's
    // `>` does) instead of refusing it. For tavrik-check; the window must
    // not hang on a save.
    void setWaitForReader(bool wait) { waitForReader_ = wait; }

    // Write only. False, with the reason in errorString(), when the target
    // cannot be written or its folder cannot take the temporary file.
    bool open(OpenMode mode) override;
    // Puts what was written in place and closes the file. False, with the
    // reason in errorString(), when any write, the flush or the rename
    // failed; the target is then as it was (for a device or a FIFO, what was
    // written is out).
    bool commit();
    // Drops what was written; the target stays as it was.
    void cancel();
    // Without commit(), close() is cancel().
    void close() override;

    bool isSequential() const override { return true; }
    // Whether a write has failed since open().
    bool failed() const { return writeError_ != 0; }

  protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

  private:
    bool fail(const QString& reason);
    bool failErrno(int error);

    std::string path_;       // as given, in the system's bytes
    std::string target_;     // where the bytes end up: path_, or what its links lead to
    std::string temporary_;  // empty when writing straight into the target
    int fd_ = -1;
#ifdef _WIN32
    std::unique_ptr<QSaveFile> saver_;
#endif
    int writeError_ = 0;
    bool waitForReader_ = false;
};

// Writes `bytes` to `path` through a SafeFile. False with the reason in
// `error` (without the file name) on failure; the old file is then kept.
bool writeFileSafely(const QString& path, QByteArrayView bytes, QString& error);

}  // namespace tavrik::files
