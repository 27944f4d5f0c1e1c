// The wide-vector front of the UTF-8 validator in TextDecoding.cpp.
#pragma once

#include <cstddef>
#include <string_view>

namespace tavrik::files::detail {

// How far the bytes are known to be valid UTF-8, checked 64 bytes at a time
// with AVX2 where the processor has it: the returned offset is the start of
// a character (or of a CR whose partner is not yet known), and every byte
// before it is well-formed. `loneBreaks` gets the number of CRs and LFs
// before that offset that are not part of a CR LF pair. The rest (the last
// bytes, or the block that holds a fault) is left to the byte-wise scanner,
// which also finds the exact place of an invalid byte. Returns 0 when the
// processor lacks AVX2.
std::size_t validUtf8Prefix(std::string_view bytes, std::size_t& loneBreaks);

}  // namespace tavrik::files::detail
