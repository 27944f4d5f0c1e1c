// What the tests of saved documents share: files read and written whole,
// the members of a zip package, and a package read as the program reads it.
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

namespace tavrik::test {

// The file's bytes; "<missing>" when it cannot be read.
QByteArray fileBytes(const QString& path);
void writeFile(const QString& path, const QByteArray& bytes);

struct PackageMember {
    QByteArray name;
    QByteArray bytes;
    bool stored;  // not compressed
};

// The members of a zip in memory, in their order; none when libzip finds it
// inconsistent.
std::vector<PackageMember> packageMembers(const QByteArray& package);
// The bytes of the member `name`; empty when there is none.
QByteArray packageMember(const QByteArray& package, const char* name);

// Every member of `saved` but `changed` as it was in `original`, in the
// same order.
void compareUnchangedMembers(const QByteArray& original, const QByteArray& saved,
                             const char* changed);

// A document as the program reads it: its text in the editor's terms ('\n'
// between paragraphs) and the text of its bold runs. `name`: a file name
// the reader knows the format by.
struct ReadPackage {
    QString text;
    QString bold;
};
ReadPackage readPackage(const QByteArray& package, const char* name);

// `text` with its first `from` replaced; the test stops when there is none.
QString replacedOnce(QString text, const QString& from, const QString& to);

}  // namespace tavrik::test
