/*
 * Turns a colour number and a kind of finding into the text that reports show. Both functions
 * depend on their argument alone and keep no state.
 */
#include "ReportWords.h"

namespace tavrik::reports::words {

std::string cssColour(std::uint32_t rgb) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text = "#";
    // Takes six hex digits from the top down, shift 20 for the first and shift 0 for the last, so
    // 0xFF0000 gives "#FF0000". Bits above the low 24 are ignored.
    for (int shift = 20; shift >= 0; shift -= 4) {
        text += kHex[(rgb >> shift) & 0xFU];
    }
    return text;
}

std::string_view findingKindTitle(FindingKind kind) {
    switch (kind) {
        case FindingKind::Backward:
            return "Ошибочный тайм-код";
        case FindingKind::Long:
            return "Длинный интервал";
        case FindingKind::FrameNumber:
            return "Ошибочный номер кадра";
        case FindingKind::TimeError:
            return "Ошибочное время";
        case FindingKind::NoEndMark:
            return "Абзац без знака в конце";
        case FindingKind::SpaceBeforeBreak:
            return "Лишний пробел в конце абзаца";
        case FindingKind::DoubleSpace:
            return "Лишний двойной пробел";
        case FindingKind::OpenQuote:
            return "Непарная открывающая кавычка";
        case FindingKind::CloseQuote:
            return "Непарная закрывающая кавычка";
        case FindingKind::OpenBracket:
            return "Непарная открывающая скобка";
        case FindingKind::CloseBracket:
            return "Непарная закрывающая скобка";
    }
    // Reached only by a value outside the cases above.
    return "";
}

}  // namespace tavrik::reports::words
