// Read-only access to a zip archive held in memory (libzip), with limits
// against members that inflate without end.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Document.h"

struct zip;

namespace tavrik::files {

class ZipArchive {
  public:
    // Opens the archive over `bytes`, which must outlive it. On failure
    // returns nullptr and sets `error` (Damaged).
    static std::unique_ptr<ZipArchive> open(std::string_view bytes, ReadError& error);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    bool contains(const char* name) const;
    // The member's inflated bytes. Refuses (TooLarge) a member that inflates
    // past kMaxInflatedBytes, or past kMaxInflationRatio times its packed
    // size once it is over a megabyte, whatever its header claims; a member
    // that does not inflate is Damaged.
    std::optional<std::string> read(const char* name, ReadError& error) const;

  private:
    explicit ZipArchive(zip* archive) : archive_(archive) {}
    zip* archive_;
};

}  // namespace tavrik::files
