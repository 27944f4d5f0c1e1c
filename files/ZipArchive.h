// Read-only access to a zip archive held in memory (libzip), with limits
// against members that inflate without end.
#pragma once

#include <cstdint>
#include <functional>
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
    // The same, the bytes handed to `take` chunk by chunk as they inflate
    // (up to 64 KB each); false with `error` set where read() fails, once
    // the member is found to be damaged or too large, which may be after
    // some chunks were taken.
    bool inflate(const char* name, const std::function<void(std::string_view)>& take,
                 ReadError& error) const;
    // What the member's header says it inflates to, when that is within
    // the limits (else 0, as for no such member): good for a reservation,
    // not to be trusted beyond it.
    std::int64_t inflatedSize(const char* name) const;

  private:
    explicit ZipArchive(zip* archive) : archive_(archive) {}
    zip* archive_;
};

}  // namespace tavrik::files
