// A zip package with one member's bytes replaced: every other member is
// copied as it was stored (its compressed bytes, order and names), so that
// what the program does not touch stays byte for byte.
#pragma once

#include <QByteArray>

namespace tavrik::documents {

// Throws SaveError when the package does not open or cannot be rebuilt, or
// has no member `name`.
QByteArray replacePackageMember(const QByteArray& package, const char* name,
                                const QByteArray& bytes);

}  // namespace tavrik::documents
