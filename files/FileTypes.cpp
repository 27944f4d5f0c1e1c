/*
 * Matches file names against the extension table and builds dialog filters and default names from
 * the same table, so that recognising and naming a type agree.
 */
#include "FileTypes.h"

#include <QFileInfo>

namespace tavrik::files {

namespace {

const FileTypeInfo& infoOf(FileType type) {
    for (const FileTypeInfo& info : kFileTypes) {
        if (info.type == type) {
            return info;
        }
    }
    // A type without a table row gets the first row, so callers always have a valid reference.
    return kFileTypes.front();
}

bool endsWithExtension(std::string_view name, std::string_view extension) {
    // Unused table slots are empty: without the first test "notes." would match one. The size test
    // keeps the index below from wrapping; ".txt" still counts as a text.
    if (extension.empty() || name.size() <= extension.size() ||
        name[name.size() - extension.size() - 1] != '.') {
        return false;
    }
    const std::string_view tail = name.substr(name.size() - extension.size());
    for (std::size_t i = 0; i < tail.size(); ++i) {
        const char c = tail[i];
        // Only the name is folded to lower case, so "A.TXT" matches solely because the table's
        // entries are lower case.
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != extension[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<FileType> fileTypeOf(std::string_view name) {
    for (const FileTypeInfo& info : kFileTypes) {
        for (const std::string_view extension : info.extensions) {
            if (endsWithExtension(name, extension)) {
                return info.type;
            }
        }
    }
    return std::nullopt;
}

std::optional<FileType> fileTypeOf(const QString& name) {
    // Extensions are ASCII: the name's bytes in UTF-8 end in them or not.
    const QByteArray bytes = name.toUtf8();
    // The view points into `bytes`, which must outlive the call.
    return fileTypeOf(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

QString filterPatterns(FileType type) {
    QString patterns;
    for (const std::string_view extension : infoOf(type).extensions) {
        // An empty slot would add a stray "*." pattern.
        if (extension.empty()) {
            continue;
        }
        if (!patterns.isEmpty()) {
            patterns += u' ';
        }
        patterns += QStringLiteral("*.") +
                    QString::fromLatin1(extension.data(), static_cast<qsizetype>(extension.size()));
    }
    return patterns;
}

QString dialogFilter(const char* caption, FileType type) {
    return QString::fromUtf8(caption) + QStringLiteral(" (") + filterPatterns(type) +
           QLatin1Char(')');
}

QString withExtension(const QString& path, FileType type) {
    // For Html, "a.htm" stays as it is, while "a.txt" becomes "a.txt.html": a foreign extension is
    // kept, not replaced.
    if (fileTypeOf(QFileInfo(path).fileName()) == type) {
        return path;
    }
    const std::string_view first = infoOf(type).extensions.front();
    return path + QLatin1Char('.') +
           QString::fromLatin1(first.data(), static_cast<qsizetype>(first.size()));
}

}  // namespace tavrik::files
