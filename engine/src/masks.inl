// The masks of a block of 64 bytes from the byte-class table, through the
// compares of one instruction set (`Ops`). Included once for each set,
// inside a namespace of its own and the stretch of code compiled for that
// set (see platform.h): a function takes its instruction set from where it
// is written, not from where it is used.
//
// Ops gives kWidth (the bytes a vector holds), Vec, Cmp (a compare's
// result), load(), equalTo(v, c), the compares equal<b>, atLeast<first>
// and within<first, last> (unsigned bytes), either(a, b) and bits(cmp).

template <class Ops, unsigned char kFirst, unsigned char kLast>
TAVRIK_ALWAYS_INLINE typename Ops::Cmp rangeCompare(typename Ops::Vec v) {
    if constexpr (kFirst == kLast) {
        return Ops::template equal<kFirst>(v);
    } else if constexpr (kLast == 0xFF) {
        return Ops::template atLeast<kFirst>(v);
    } else {
        return Ops::template within<kFirst, kLast>(v);
    }
}

template <class Ops, std::size_t kClass, std::size_t kRange>
TAVRIK_ALWAYS_INLINE typename Ops::Cmp classRange(typename Ops::Vec v) {
    constexpr utf8::ByteRange range = kByteClasses[kClass].ranges[kRange];
    return rangeCompare<Ops, range.first, range.last>(v);
}

template <class Ops, std::size_t kClass, std::size_t kRange, std::size_t... kMore>
TAVRIK_ALWAYS_INLINE typename Ops::Cmp classCompare(typename Ops::Vec v) {
    if constexpr (sizeof...(kMore) == 0) {
        return classRange<Ops, kClass, kRange>(v);
    } else {
        return Ops::either(classRange<Ops, kClass, kRange>(v),
                           classCompare<Ops, kClass, kMore...>(v));
    }
}

template <class Ops, std::size_t kClass, std::size_t... kRanges>
TAVRIK_ALWAYS_INLINE std::uint64_t classBits(typename Ops::Vec v, std::index_sequence<kRanges...>) {
    return Ops::bits(classCompare<Ops, kClass, kRanges...>(v));
}

template <class Ops, std::size_t... kClasses>
TAVRIK_ALWAYS_INLINE void addClasses(Masks& m, typename Ops::Vec v, unsigned shift,
                                     std::index_sequence<kClasses...>) {
    ((m.of[kClasses] |=
      classBits<Ops, kClasses>(v, std::make_index_sequence<kByteClasses[kClasses].count>{})
      << shift),
     ...);
}

// The masks of the 64 bytes at `p`: of the classes `Classes` (an
// index_sequence of ByteClass values), and of `separator` when kSeparator.
template <class Ops, class Classes, bool kSeparator>
TAVRIK_ALWAYS_INLINE Masks masksOf(const char* p, char separator) {
    Masks m;
    for (unsigned k = 0; k < kMaskBlock; k += static_cast<unsigned>(Ops::kWidth)) {
        const typename Ops::Vec v = Ops::load(p + k);
        addClasses<Ops>(m, v, k, Classes{});
        if constexpr (kSeparator) {
            m.separator |= Ops::bits(Ops::equalTo(v, separator)) << k;
        }
    }
    return m;
}
