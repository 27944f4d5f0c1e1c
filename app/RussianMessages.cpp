/*
 * Puts the readers' English messages into Russian by table lookup. A text is first compared whole
 * with the C library's error texts and a list of fixed phrases, then matched against patterns
 * whose captures go into a Russian template. The lookup and the template filling call each other,
 * so a reason nested inside a message goes through the same tables. A text that nothing matches
 * comes back unchanged. A message already in Russian takes a second entry point, which cuts off
 * its closing reason and sends only that through the lookup.
 */
#include "RussianMessages.h"

#include <QRegularExpression>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace tavrik::app {

namespace {

// The system's error texts by their codes: the English text is that of the
// C library, which the readers pass on.
struct SystemText {
    // The errno value stands in for the English text: wholeText asks strerror for the wording at
    // each lookup, so an entry matches what the running C library says and not a copy kept here.
    int code;
    const char* russian;
};

constexpr SystemText kSystemTexts[] = {
    {ENOENT, "нет такого файла или папки"},
    {EACCES, "нет прав на доступ"},
    {EPERM, "операция не позволена"},
    {EISDIR, "это папка"},
    {ENOTDIR, "часть пути не папка"},
    {ENOSPC, "на диске нет места"},
    {EDQUOT, "превышена дисковая квота"},
    {EROFS, "диск только для чтения"},
    {ENAMETOOLONG, "слишком длинное имя файла"},
    {ELOOP, "слишком много символических ссылок"},
    {EMFILE, "открыто слишком много файлов"},
    {ENFILE, "в системе открыто слишком много файлов"},
    {EIO, "ошибка ввода-вывода"},
    {ENOMEM, "не хватает памяти"},
    {EFBIG, "файл слишком велик"},
    {EBUSY, "устройство или ресурс заняты"},
    {ENXIO, "нет такого устройства или адреса"},
    {ETXTBSY, "файл занят"},
    {EINVAL, "недопустимый аргумент"},
};

// libzip's texts the zip reader passes on.
struct Phrase {
    // Compared through QLatin1String, so this side must stay within Latin-1, while the Russian
    // side is read as UTF-8.
    const char* english;
    const char* russian;
};

// An entry has to equal the whole text, apart from case. A phrase inside a longer message gets
// here only when a \t capture or withRussianReason cuts it out first.
constexpr Phrase kPhrases[] = {
    {"Not a zip archive", "не zip-архив"},
    {"Premature end of file", "файл обрывается раньше конца"},
    {"Zip archive inconsistent", "zip-архив противоречив"},
    {"Read error", "ошибка чтения"},
    {"Seek error", "ошибка позиционирования"},
    {"CRC error", "ошибка контрольной суммы"},
    {"Compression method not supported", "способ сжатия не поддерживается"},
    {"Encryption method not supported", "способ шифрования не поддерживается"},
    {"No password provided", "файл зашифрован паролем"},
    {"Wrong password provided", "неверный пароль"},
    {"Malloc failure", "не хватает памяти"},
    {"No such file", "нет такого файла"},
    {"Can't open file", "файл не открывается"},
    {"is a directory", "это папка"},
    {"empty file name", "пустое имя файла"},
    {"the file changed while it was read", "файл изменился, пока его читали"},
    {"the HTML is larger than 2 GB", "HTML больше 2 ГБ"},
    {"the HTML cannot be read", "HTML не читается"},
    {"word/document.xml cannot be parsed", "word/document.xml не разбирается"},
    {"not valid UTF-8", "текст не в UTF-8"},
    {"not a Word document (the archive has no word/document.xml)",
     "не документ Word (в архиве нет word/document.xml)"},
    {"not a Word document (the archive has no main document part, word/document.xml or one its "
     "relationships name)",
     "не документ Word (в архиве нет основной части: ни word/document.xml, ни названной в его "
     "связях)"},
    {"not an OpenDocument text (no text mimetype)", "не текст OpenDocument (нет типа text)"},
    {"the text of the notes is too long", "текст сносок слишком длинный"},
};

// Gives an empty string when neither table has the text. The caller takes emptiness as "not
// found", so no entry may have an empty Russian text.
QString wholeText(const QString& english) {
    for (const SystemText& text : kSystemTexts) {
        // strerror answers in the locale's encoding, hence fromLocal8Bit. This comparison minds
        // case, unlike the one for the phrases below.
        if (english == QString::fromLocal8Bit(std::strerror(text.code))) {
            return QString::fromUtf8(text.russian);
        }
    }
    for (const Phrase& phrase : kPhrases) {
        if (english.compare(QLatin1String(phrase.english), Qt::CaseInsensitive) == 0) {
            return QString::fromUtf8(phrase.russian);
        }
    }
    return {};
}

// A message of a known form: its pattern, and its Russian form in which \N
// stands for capture N and \tN for capture N said in Russian in turn.
struct Form {
    // Anchored at both ends, so a form takes a whole message and never a part of one. A group that
    // only offers a choice is written (?:...) to keep the capture numbers in step with the
    // template.
    const char* pattern;
    // One digit is read after the backslash, so a template can name captures 1 to 9 only.
    const char* russian;
};

// Tried from the top, and the first match wins. The short "read as" form cannot swallow the longer
// ones with a note in brackets, because its last capture, \S+, takes no spaces before the end of
// the text.
const Form kForms[] = {
    {R"(^(.*): not UTF-8 \(the first invalid byte at line (\d+), column (\d+)\), read as (\S+)$)",
     "\\1: текст не в UTF-8 (первый неверный байт — строка \\2, столбец \\3), прочитан как \\4"},
    {R"(^(.*): not UTF-8 \(the first invalid byte at line (\d+), column (\d+)\), read as (\S+) \(too little Russian text to tell it from koi8-r and cp866\)$)",
     "\\1: текст не в UTF-8 (первый неверный байт — строка \\2, столбец \\3), прочитан как "
     "\\4 (русского текста слишком мало, чтобы отличить его от koi8-r и cp866)"},
    {R"(^(.*): not UTF-8 \(the first invalid byte at line (\d+), column (\d+)\), read as (\S+) \(its letters make Russian text as no other of windows-1251, koi8-r and cp866 does\)$)",
     "\\1: текст не в UTF-8 (первый неверный байт — строка \\2, столбец \\3), прочитан как "
     "\\4 (по буквам русского текста, из windows-1251, koi8-r и cp866)"},
    {R"(^(.*): read as (\S+) \(no byte-order mark; every other byte is zero\)$)",
     "\\1: прочитан как \\2 (без метки порядка байтов; каждый второй байт нулевой)"},
    {R"(^(.*): read as (\S+), (\d+) invalid (?:byte|code unit)s? replaced by U\+FFFD \(the first at line (\d+), column (\d+)\)$)",
     "\\1: прочитан как \\2, неверных знаков заменено на U+FFFD: \\3 (первый — строка \\4, "
     "столбец \\5)"},
    {R"(^not a readable zip archive \((.*)\)$)", "не читается как zip-архив (\\t1)"},
    {R"(^(.*) cannot be unpacked \((.*)\)$)", "\\1 не распаковывается (\\t2)"},
    {R"(^the archive has no (.*)$)", "в архиве нет \\1"},
    {R"(^(.*) is not well-formed XML \(line (\d+): (.*)\)$)",
     "\\1 — неправильный XML (строка \\2: \\3)"},
    {R"(^(.*) inflates past (\d+) bytes from (\d+) \(a zip bomb\?\)$)",
     "\\1 распаковывается больше чем в \\2 байт из \\3 (zip-бомба?)"},
    {R"(^(.*): a block is not a subtitle cue \(no timing line\); kept as text: line (\d+)$)",
     "\\1: блок без строки времени — не субтитр, оставлен как текст: строка \\2"},
    {R"(^(.*): (\d+) blocks are not a subtitle cue \(no timing line\); kept as text: line (.*)$)",
     "\\1: блоков без строки времени — не субтитров, оставлены как текст: \\2, строки \\3"},
    {R"(^(.*): the embedded part (.*) is in a format that is not read; its text is left out$)",
     "\\1: вложенная часть \\2 в формате, который не читается; её текст пропущен"},
    {R"re(^(.*) has no WordprocessingML body \(its root element is in the namespace "(.*)"\)$)re",
     "в \\1 нет тела документа Word (корневой элемент в пространстве имён «\\2»)"},
    {R"(^too large to read: (\d+) MB, more than half of this machine's memory \((\d+) MB\)$)",
     "слишком велик для чтения: \\1 МБ, больше половины памяти этой машины (\\2 МБ)"},
    {R"(^the stream goes on past (\d+) bytes, the most that is read from one \(--max-size\)$)",
     "поток длиннее \\1 байт, больше, чем читается из одного"},
    {R"(^(.*) documents cannot be read; save the document as \.docx or \.odt$)",
     "документы \\1 не читаются; сохраните документ как .docx или .odt"},
};

// Walks the template once and appends to a separate string. Captured text is not scanned again, so
// a backslash in a file name comes out as it is.
QString fill(const QString& russian, const QRegularExpressionMatch& match) {
    QString out;
    for (qsizetype i = 0; i < russian.size(); ++i) {
        // A backslash that ends the template has nothing to name and is copied like any other
        // character.
        if (russian[i] != QLatin1Char('\\') || i + 1 >= russian.size()) {
            out += russian[i];
            continue;
        }
        const bool translate = russian[i + 1] == QLatin1Char('t');
        // The digit stands one place after the backslash, or two when a t comes between: for \t1
        // at index 5 it is at index 7. A digit must follow there in every template, since its
        // place is not checked.
        const qsizetype digit = i + (translate ? 2 : 1);
        const int group = russian[digit].digitValue();
        const QString captured = match.captured(group);
        // The recursion ends because a \t capture is shorter than the message it was cut from.
        // "not a readable zip archive (CRC error)" sends "CRC error" back through inRussian, which
        // finds it among the phrases.
        out += translate ? inRussian(captured) : captured;
        i = digit;
    }
    return out;
}

}  // namespace

QString inRussian(const QString& english) {
    if (const QString whole = wholeText(english); !whole.isEmpty()) {
        return whole;
    }
    // Built at the first message that is no whole-text match and kept for the later ones, so the
    // expressions are not constructed again for each message.
    static const std::vector<std::pair<QRegularExpression, QString>> forms = [] {
        std::vector<std::pair<QRegularExpression, QString>> built;
        for (const Form& form : kForms) {
            built.emplace_back(QRegularExpression(QString::fromUtf8(form.pattern)),
                               QString::fromUtf8(form.russian));
        }
        return built;
    }();
    for (const auto& [pattern, russian] : forms) {
        const QRegularExpressionMatch match = pattern.match(english);
        if (match.hasMatch()) {
            return fill(russian, match);
        }
    }
    return english;
}

// The bracket form is tried first; a message that does not end in ")" or has no "(" goes on to the
// colon form.
QString withRussianReason(const QString& message) {
    if (message.endsWith(QLatin1Char(')'))) {
        const qsizetype open = message.lastIndexOf(QLatin1Char('('));
        if (open >= 0) {
            // The 2 leaves out both brackets: in "X (CRC error)", 13 characters with the bracket
            // at index 2, it takes 13 - 2 - 2 = 9 characters from index 3.
            const QString reason = message.mid(open + 1, message.size() - open - 2);
            return message.left(open + 1) + inRussian(reason) + QLatin1Char(')');
        }
    }
    // The last ": " is the one that counts, so earlier colons, as in a path, stay in the untouched
    // front part. The space is part of the search, and the 2 below steps over both characters.
    const qsizetype colon = message.lastIndexOf(QStringLiteral(": "));
    if (colon >= 0) {
        return message.left(colon + 2) + inRussian(message.mid(colon + 2));
    }
    return message;
}

}  // namespace tavrik::app
