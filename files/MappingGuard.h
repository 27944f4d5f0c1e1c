// Keeps a mapped file from killing the process when another program makes
// the file shorter while it is mapped.
//
// Reading a page of a mapping that lies past the end of its file raises
// SIGBUS. While a guard lives, such a fault inside its range is answered by
// mapping zero pages over the rest of the range, and the guard remembers it:
// the reader then reads zeros instead of dying, and asks faulted() afterwards
// to report the file as changed. A SIGBUS anywhere else goes where it went
// before the first guard came (the previous handler, or the default action
// that ends the process).
//
// The handler is installed when the first guard is made and the previous
// one put back when the last goes, so the process's own handling of SIGBUS
// is untouched while nothing is mapped.
#pragma once

#include <cstddef>

namespace tavrik::files {

class MappingGuard {
  public:
    // Guards the mapping of `size` bytes at `begin`.
    MappingGuard(const void* begin, std::size_t size);
    ~MappingGuard();
    MappingGuard(const MappingGuard&) = delete;
    MappingGuard& operator=(const MappingGuard&) = delete;

    // False when the range could not be guarded (too many guards at once):
    // the mapping must then not be read.
    bool active() const { return slot_ >= 0; }
    // Whether a read of the range hit a page the file no longer has.
    bool faulted() const;

  private:
    int slot_ = -1;
};

}  // namespace tavrik::files
