/*
 * Reads a settings file into lines_ and writes it back with its other content kept. The
 * constructor detects the encoding and the line break, which save() uses again; in between, reads
 * and writes search the lines by section and key, and a write touches just the line concerned, so
 * comments, blank lines and foreign keys stay. Nothing reaches the disk before save(). A file that
 * could not be read sets unreadable_: reads then give defaults and save() throws.
 */
#include "IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <limits>

#include "SafeFile.h"

namespace tavrik {

namespace {

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

QString fullPath(const QString& path) {
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// A section header "[Name]"; the name trimmed of blanks.
std::optional<QString> sectionName(const QString& line) {
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(u'[')) {
        return std::nullopt;
    }
    // "[ Fixes ] ; note" gives "Fixes": what follows the bracket is ignored.
    const qsizetype close = trimmed.indexOf(u']');
    if (close < 0) {
        return std::nullopt;
    }
    return trimmed.mid(1, close - 1).trimmed();
}

// The key of a "key=value" line, trimmed; empty when the line holds none.
QString keyName(const QString& line) {
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? QString() : line.left(eq).trimmed();
}

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

int digitValue(QChar c, int base) {
    const char16_t u = c.unicode();
    int value = -1;
    if (u >= u'0' && u <= u'9') {
        value = u - u'0';
    } else if (u >= u'a' && u <= u'f') {
        value = u - u'a' + 10;
    } else if (u >= u'A' && u <= u'F') {
        value = u - u'A' + 10;
    }
    // In base 10 the letter "f" gives 15 and is turned down here.
    return value < base ? value : -1;
}

}  // namespace

// toStdString() gives UTF-8, so what() has to be decoded as UTF-8 for a path with Cyrillic letters
// to show.
IniWriteError::IniWriteError(const QString& path)
    : std::runtime_error(
          QStringLiteral("Unable to write to %1").arg(fullPath(path)).toStdString()) {}

// Accepts blanks around the number, a sign, then decimal digits, or hexadecimal ones after $, x or
// 0x: " -$1F " gives -31. Other characters, no digits at all or a value outside 32 bits give no
// number, not a partial one.
std::optional<std::int32_t> parseIniInteger(const QString& text) {
    const QString s = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) {
        negative = s[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < s.size() && (s[i] == u'$' || s[i] == u'x' || s[i] == u'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    if (i == s.size()) {
        return std::nullopt;
    }
    // The magnitude may reach 2^31 (the most negative value); stop beyond it.
    constexpr std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t magnitude = 0;
    for (; i < s.size(); ++i) {
        const int digit = digitValue(s[i], base);
        if (digit < 0) {
            return std::nullopt;
        }
        magnitude = magnitude * base + digit;
        // Checked after each digit, so that magnitude cannot overflow 64 bits however long the
        // text is.
        if (magnitude > limit) {
            return std::nullopt;
        }
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    // The limit above allows 2^31 for either sign: -2147483648 passes here, 2147483648 does not.
    if (value > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

IniFile::IniFile(QString path) : path_(std::move(path)) {
#ifdef Q_OS_WIN
    lineBreak_ = QStringLiteral("\r\n");
#else
    lineBreak_ = QStringLiteral("\n");
#endif
    QFile file(path_);
    if (!file.exists()) {
        return;
    }
    // Only a regular file (or a link to one) is read: a device or a FIFO
    // would never end, or never begin. Such a file starts empty, and saving
    // writes into it as into any device (SafeFile.h).
    const QFileInfo info(path_);
    if (!info.isFile()) {
        return;
    }
    // Far more than any settings file: one this large is not ours to rewrite.
    constexpr qint64 kMaxSize = qint64{1} << 20;
    if (info.size() > kMaxSize || !file.open(QIODevice::ReadOnly)) {
        // Makes save() refuse: writing back the empty lines_ would wipe out what the file holds.
        unreadable_ = true;
        return;
    }
    // One byte more than allowed, to notice a file that grew after its size was taken.
    QByteArray bytes = file.read(kMaxSize + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > kMaxSize) {
        unreadable_ = true;
        return;
    }
    QString text;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        form_ = bytes.startsWith("\xFF\xFE") ? Form::Utf16Le : Form::Utf16Be;
        QStringDecoder decoder(form_ == Form::Utf16Le ? QStringDecoder::Utf16LE
                                                      : QStringDecoder::Utf16BE);
        text = decoder.decode(QByteArrayView(bytes).sliced(2));
    } else {
        if (bytes.startsWith(kByteOrderMark)) {
            byteOrderMark_ = true;
            bytes.remove(0, 3);
        }
        QStringDecoder decoder(QStringDecoder::Utf8);
        text = decoder.decode(bytes);
        if (decoder.hasError()) {
            // Not valid UTF-8: each byte becomes the character of the same value, and toLatin1()
            // in save() turns it back into that byte, so text in a one-byte code page is not
            // damaged.
            form_ = Form::Bytes;
            text = QString::fromLatin1(bytes);
        }
    }
    // Lines end in CR LF, LF or a lone CR; the first break sets the style
    // that added lines get.
    qsizetype firstBreak = 0;
    while (firstBreak < text.size() && text[firstBreak] != u'\r' && text[firstBreak] != u'\n') {
        ++firstBreak;
    }
    if (firstBreak < text.size()) {
        if (text[firstBreak] == u'\n') {
            lineBreak_ = QStringLiteral("\n");
        } else if (firstBreak + 1 < text.size() && text[firstBreak + 1] == u'\n') {
            lineBreak_ = QStringLiteral("\r\n");
        } else {
            lineBreak_ = QStringLiteral("\r");
        }
    }
    if (text.isEmpty()) {
        return;
    }
    // Kept apart because lines_ cannot tell whether a break followed the last line.
    endsWithBreak_ = text.endsWith(u'\n') || text.endsWith(u'\r');
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (text[i] != u'\r' && text[i] != u'\n') {
            continue;
        }
        lines_.append(text.mid(start, i - start));
        // CR LF is one break; without the skip its LF would add an empty line.
        if (text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n') {
            ++i;
        }
        start = i + 1;
    }
    if (start < n) {
        lines_.append(text.mid(start));
    }
}

// The first section of that name wins, upper and lower case alike; a second one with the same name
// is not looked at.
qsizetype IniFile::findSection(const QString& section) const {
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        const auto name = sectionName(lines_[i]);
        if (name && name->compare(section, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

qsizetype IniFile::findKey(qsizetype header, const QString& key) const {
    // The next header ends the search, so an equal key in another section is not taken.
    for (qsizetype i = header + 1; i < lines_.size() && !sectionName(lines_[i]); ++i) {
        const QString name = keyName(lines_[i]);
        if (!name.isEmpty() && name.compare(key, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

std::optional<QString> IniFile::readString(const QString& section, const QString& key) const {
    const qsizetype header = findSection(section);
    if (header < 0) {
        return std::nullopt;
    }
    const qsizetype line = findKey(header, key);
    if (line < 0) {
        return std::nullopt;
    }
    const QString& text = lines_[line];
    // Cut at the first equals sign: "a=b=c" gives "b=c", and "a=" gives an empty string, which is
    // not the same as no key.
    return text.mid(text.indexOf(u'=') + 1).trimmed();
}

std::int32_t IniFile::readInteger(const QString& section, const QString& key,
                                  std::int32_t defaultValue) const {
    const auto text = readString(section, key);
    return text ? parseIniInteger(*text).value_or(defaultValue) : defaultValue;
}

// Any integer but 0 is true. A word such as "true" is no integer and gives the default.
bool IniFile::readBool(const QString& section, const QString& key, bool defaultValue) const {
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    qsizetype header = findSection(section);
    if (header < 0) {
        // A blank line sets the new section off, unless the file is empty or already ends with
        // one.
        if (!lines_.isEmpty() && !lines_.last().trimmed().isEmpty()) {
            lines_.append(QString());
        }
        lines_.append(QLatin1Char('[') + section + QLatin1Char(']'));
        lines_.append(key + QLatin1Char('=') + value);
        endsWithBreak_ = true;
        return;
    }
    if (const qsizetype line = findKey(header, key); line >= 0) {
        // Keep the key as written and the blanks after the equals sign.
        QString& text = lines_[line];
        qsizetype valueStart = text.indexOf(u'=') + 1;
        while (valueStart < text.size() && isBlank(text[valueStart])) {
            ++valueStart;
        }
        // Everything after the blanks is replaced: "Size = 10" set to 12 becomes "Size = 12".
        text = text.left(valueStart) + value;
        return;
    }
    // After the section's last key, so that blank lines and comments that
    // lead into the next section stay in front of it.
    qsizetype insertAt = header + 1;
    // For the lines "[A]", "x=1", "", "[B]" insertAt becomes 2, right after "x=1"; in a section
    // without keys it stays just under the header.
    for (qsizetype i = header + 1; i < lines_.size() && !sectionName(lines_[i]); ++i) {
        if (!keyName(lines_[i]).isEmpty()) {
            insertAt = i + 1;
        }
    }
    // The new line will be the last, so it gets a break of its own.
    if (insertAt == lines_.size()) {
        endsWithBreak_ = true;
    }
    lines_.insert(insertAt, key + QLatin1Char('=') + value);
}

void IniFile::writeInteger(const QString& section, const QString& key, std::int32_t value) {
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value) {
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::save() const {
    if (unreadable_) {
        throw IniWriteError(path_);
    }
    // One break style joins all lines, so a file of mixed breaks comes out with that of its first.
    QString text = lines_.join(lineBreak_);
    if (endsWithBreak_ && !lines_.isEmpty()) {
        text += lineBreak_;
    }
    QByteArray bytes;
    switch (form_) {
        case Form::Utf8:
            bytes = byteOrderMark_ ? QByteArray(kByteOrderMark) : QByteArray();
            bytes += text.toUtf8();
            break;
        case Form::Bytes:
            bytes = text.toLatin1();
            break;
        case Form::Utf16Le:
        case Form::Utf16Be: {
            const bool little = form_ == Form::Utf16Le;
            bytes = little ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
            bytes.reserve(bytes.size() + 2 * text.size());
            for (const QChar c : std::as_const(text)) {
                const char high = static_cast<char>(c.unicode() >> 8);
                const char low = static_cast<char>(c.unicode() & 0xFF);
                // "A", U+0041, is written as 41 00 in little-endian order and 00 41 in big-endian.
                // Surrogates pass through as the units they are.
                bytes.append(little ? low : high);
                bytes.append(little ? high : low);
            }
            break;
        }
    }

    QString error;
    // A failed write throws as well, so a normal return from save() means that the write
    // succeeded.
    if (!files::writeFileSafely(path_, bytes, error)) {
        throw IniWriteError(path_);
    }
}

}  // namespace tavrik
