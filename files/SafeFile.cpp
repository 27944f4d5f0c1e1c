/*
 * Two implementations of one write-then-commit device, chosen by platform: POSIX calls on a
 * descriptor, or a QSaveFile on Windows. In both, open() prepares the destination,
 * QIODevice::write() reaches writeData(), and commit() finishes the job; cancel() undoes whatever
 * is pending and also serves close() and the destructor. The first write error stays in
 * writeError_, so later writes are refused and commit() fails even if the caller ignored a write's
 * result. In the POSIX half an empty temporary_ means that the bytes go straight into the target,
 * with nothing to rename or remove.
 */
#include "SafeFile.h"

#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <QSaveFile>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tavrik::files {

namespace {

// strerror() gives its text in the locale's encoding, hence fromLocal8Bit().
QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

}  // namespace

#ifndef _WIN32

namespace {

// Text before the last slash, with two special cases: "notes.txt" gives "." and "/notes.txt" gives
// "/", where plain cutting would give an empty string. "/tmp/a" gives "/tmp".
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file `path` leads to through any symbolic links: the last link's
// target, which need not exist yet (it is then created, as a shell's `>`
// would). Sets `error` (an errno) when the chain cannot be followed.
std::string followLinks(std::string path, int& error) {
    // The limit ends a circular chain: after 40 links the result is ELOOP.
    for (int hop = 0; hop < 40; ++hop) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0) {
            // A missing file is no error here: the path is returned with `error` untouched, so
            // open() can go on to create it.
            if (errno != ENOENT) {
                error = errno;
            }
            return path;
        }
        if (!S_ISLNK(status.st_mode)) {
            return path;
        }
        // The size lstat() reports can be 0 for some special links, so there is room to spare.
        // readlink() adds no terminator; the returned length trims the buffer.
        std::string link(static_cast<std::size_t>(status.st_size) + 256, '\0');
        const ssize_t length = ::readlink(path.c_str(), link.data(), link.size());
        if (length < 0) {
            error = errno;
            return path;
        }
        link.resize(static_cast<std::size_t>(length));
        // A relative target counts from the link's own folder, not the current one: "docs/a"
        // pointing to "b" leads to "docs/b".
        path = link.starts_with('/') ? link : folderOf(path) + '/' + link;
    }
    error = ELOOP;
    return path;
}

// write() may take only part of the bytes: if it takes 4 of 10, the next round starts 4 further on
// with 6 left. A signal before anything was written just repeats the call. On failure some bytes
// may already be out.
bool writeAll(int fd, const char* data, std::size_t size, int& error) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = errno;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

SafeFile::SafeFile(const QString& path) : path_(QFile::encodeName(path).toStdString()) {}

SafeFile::~SafeFile() {
    cancel();
}

bool SafeFile::fail(const QString& reason) {
    setErrorString(reason);
    return false;
}

bool SafeFile::failErrno(int error) {
    return fail(systemError(error));
}

bool SafeFile::open(OpenMode mode) {
    if (isOpen()) {
        return fail(QStringLiteral("the file is already open"));
    }
    // ReadWrite contains the ReadOnly bit, so it is refused too.
    if ((mode & ReadOnly) != 0 || (mode & WriteOnly) == 0) {
        return fail(QStringLiteral("the file can only be written"));
    }
    if (path_.empty()) {
        return fail(QStringLiteral("empty file name"));
    }
    writeError_ = 0;
    int error = 0;
    target_ = followLinks(path_, error);
    if (error != 0) {
        return failErrno(error);
    }
    struct stat status {};
    const bool exists = ::stat(target_.c_str(), &status) == 0;
    if (exists && (S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode))) {
        // Straight in: there is nothing to replace.
        const bool fifo = S_ISFIFO(status.st_mode);
        // Opening a FIFO for writing normally blocks until a reader comes. With O_NONBLOCK it
        // fails at once with ENXIO instead, which is how a missing reader is noticed.
        int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY;
        if (fifo) {
            flags |= O_NONBLOCK;
        }
        fd_ = ::open(target_.c_str(), flags);
        if (fd_ < 0 && fifo && errno == ENXIO) {
            if (!waitForReader_) {
                return fail(QStringLiteral("no program reads from this FIFO"));
            }
            // Without O_NONBLOCK this second open() sleeps until a reader arrives.
            fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
        }
        if (fd_ < 0) {
            return failErrno(errno);
        }
        // Back to blocking writes: otherwise a full pipe would fail with EAGAIN, which writeAll()
        // treats as an error, instead of waiting for the reader.
        if (fifo) {
            ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
        }
        temporary_.clear();
        return QIODevice::open(mode | Unbuffered);
    }
    if (exists && !S_ISREG(status.st_mode)) {
        return fail(S_ISDIR(status.st_mode) ? QStringLiteral("is a directory")
                                            : QStringLiteral("not a regular file"));
    }
    // A rename needs write permission on the folder only, so without this check a read-only file
    // would be replaced.
    if (exists && ::access(target_.c_str(), W_OK) != 0) {
        return failErrno(errno);
    }
    // The temporary file is created with the usual mode (the umask applies);
    // a replaced file's own mode is put on it below.
    const std::string folder = folderOf(target_);
    // O_EXCL makes open() fail with EEXIST if the name is taken, so no existing file is
    // overwritten; only that error leads to another random name. The file lies in the target's
    // folder because rename() cannot cross file systems.
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        char name[40];
        std::snprintf(name, sizeof name, "/.tavrik-%08x.part",
                      QRandomGenerator::global()->generate());
        temporary_ = folder + name;
        fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd_ < 0 && errno != EEXIST) {
            // errno is saved before other calls can change it. temporary_ is emptied because no
            // file was created under that name.
            const int reason = errno;
            temporary_.clear();
            return failErrno(reason);
        }
    }
    if (fd_ < 0) {
        // The last name tried belongs to someone else's file; left in temporary_, it would be
        // unlinked by cancel().
        temporary_.clear();
        return failErrno(EEXIST);
    }
    // Owner first, mode second: changing the owner can clear the set-user-ID and set-group-ID
    // bits, which fchmod() then puts back.
    if (exists) {
        if (status.st_uid != ::geteuid() || status.st_gid != ::getegid()) {
            // Only root may give the file away; the group, where we are in it.
            if (::fchown(fd_, status.st_uid, status.st_gid) != 0) {
                (void)::fchown(fd_, static_cast<uid_t>(-1), status.st_gid);
            }
        }
        ::fchmod(fd_, status.st_mode & 07777);
    }
    // The device counts as open only from here, so after any earlier failure isOpen() is still
    // false.
    return QIODevice::open(mode | Unbuffered);
}

qint64 SafeFile::readData(char* /*data*/, qint64 /*maxSize*/) {
    return -1;
}

// Takes all of `size` or reports -1, never a partial count. After one failure nothing more is
// written, so no later block can follow a gap.
qint64 SafeFile::writeData(const char* data, qint64 size) {
    if (fd_ < 0 || writeError_ != 0) {
        return -1;
    }
    if (!writeAll(fd_, data, static_cast<std::size_t>(size), writeError_)) {
        setErrorString(systemError(writeError_));
        return -1;
    }
    return size;
}

bool SafeFile::commit() {
    if (!isOpen() || fd_ < 0) {
        return fail(QStringLiteral("the file is not open"));
    }
    // The reason is turned into text first and set last, because cancel() closes the QIODevice,
    // which resets its error string.
    const auto giveUp = [this](int error) {
        const QString reason = systemError(error);
        cancel();
        return fail(reason);
    };
    if (writeError_ != 0) {
        return giveUp(writeError_);
    }
    // Some file systems report a full disk or a lost connection only when
    // the data reach the disk, or at the close: both are checked before the
    // old file is given up.
    if (!temporary_.empty() && ::fsync(fd_) != 0) {
        return giveUp(errno);
    }
    const int fd = fd_;
    // Forgotten before the close, so that cancel() cannot close the same number again after a
    // failure, when it might already belong to another file.
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) {
        return giveUp(errno);
    }
    if (!temporary_.empty()) {
        if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
            return giveUp(errno);
        }
        // The temporary name no longer exists after the rename; emptying it leaves the
        // destructor's cancel() nothing to unlink.
        temporary_.clear();
    }
    QIODevice::close();
    return true;
}

// May be called repeatedly and after commit(): each step checks its own state and resets it. It
// calls QIODevice::close() explicitly, since SafeFile::close() would lead back here.
void SafeFile::cancel() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
    if (isOpen()) {
        QIODevice::close();
    }
}

void SafeFile::close() {
    cancel();
}

#else  // _WIN32: no links, devices or FIFOs to care for; QSaveFile replaces the file.

// Held as UTF-8; open() converts it back with fromStdString().
SafeFile::SafeFile(const QString& path) : path_(path.toStdString()) {}

SafeFile::~SafeFile() {
    cancel();
}

bool SafeFile::fail(const QString& reason) {
    setErrorString(reason);
    return false;
}

bool SafeFile::failErrno(int error) {
    return fail(systemError(error));
}

bool SafeFile::open(OpenMode mode) {
    if (isOpen() || (mode & ReadOnly) != 0 || (mode & WriteOnly) == 0) {
        return fail(QStringLiteral("the file can only be written"));
    }
    writeError_ = 0;
    saver_ = std::make_unique<QSaveFile>(QString::fromStdString(path_));
    if (!saver_->open(QIODevice::WriteOnly)) {
        // Copied out before reset() destroys the object that holds it.
        const QString reason = saver_->errorString();
        saver_.reset();
        return fail(reason);
    }
    return QIODevice::open(mode | Unbuffered);
}

qint64 SafeFile::readData(char* /*data*/, qint64 /*maxSize*/) {
    return -1;
}

qint64 SafeFile::writeData(const char* data, qint64 size) {
    if (!saver_ || writeError_ != 0) {
        return -1;
    }
    // A short write counts as a failure. EIO here only marks the error as set; the text comes from
    // the QSaveFile.
    if (saver_->write(data, size) != size) {
        writeError_ = EIO;
        setErrorString(saver_->errorString());
        return -1;
    }
    return size;
}

bool SafeFile::commit() {
    if (!saver_) {
        return fail(QStringLiteral("the file is not open"));
    }
    // QSaveFile::commit() does not notice a failure of its last flush.
    if (writeError_ != 0 || !saver_->flush() || !saver_->commit()) {
        // After a failed write the device's own text names the first cause; if the flush or the
        // commit failed, only the QSaveFile knows why. Either is copied before cancel() destroys
        // it.
        const QString reason =
            errorString().isEmpty() || writeError_ == 0 ? saver_->errorString() : errorString();
        cancel();
        return fail(reason);
    }
    saver_.reset();
    QIODevice::close();
    return true;
}

// Destroying an uncommitted QSaveFile discards its temporary file and leaves the target alone.
void SafeFile::cancel() {
    if (saver_) {
        saver_->cancelWriting();
        saver_.reset();
    }
    if (isOpen()) {
        QIODevice::close();
    }
}

void SafeFile::close() {
    cancel();
}

#endif

// The steps stop at the first failure, and the reason is copied while `file` still exists. Its
// destructor then cancels what was pending. `error` is left untouched on success.
bool writeFileSafely(const QString& path, QByteArrayView bytes, QString& error) {
    SafeFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(bytes.data(), bytes.size()) != bytes.size() || !file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

}  // namespace tavrik::files
