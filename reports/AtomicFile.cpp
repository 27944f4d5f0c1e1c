#include "AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tavrik::reports {

AtomicFile::AtomicFile(const QString& path)
    : path_(QFileInfo(path).absoluteFilePath()),
      temporary_(QFileInfo(path_).absoluteDir().filePath(QStringLiteral(".tavrik-XXXXXX.part"))) {}

bool AtomicFile::open(QString& error) {
    if (!temporary_.open()) {
        error = temporary_.errorString();
        return false;
    }
    temporary_.close();  // the name stays reserved, and removed, by the object
    // A new file gets the usual permissions of a document rather than the
    // temporary file's owner-only ones; a replaced file keeps its own.
    const QFileInfo target(path_);
    const QFile::Permissions permissions =
        target.exists()
            ? target.permissions()
            : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    QFile::setPermissions(temporary_.fileName(), permissions);
    return true;
}

bool AtomicFile::commit(QString& error) {
    const QByteArray from = QFile::encodeName(temporary_.fileName());
    const QByteArray to = QFile::encodeName(path_);
    if (std::rename(from.constData(), to.constData()) != 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    temporary_.setAutoRemove(false);  // it is the target now
    return true;
}

}  // namespace tavrik::reports
