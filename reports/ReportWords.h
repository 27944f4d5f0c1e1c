// The words and colours of the reports for people (HTML, XLSX, PDF, the
// window's CSV), and the colours the results table and the summary panel
// show: each is written here once and read by every format.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "tavrik/engine.h"

namespace tavrik::reports::words {

// Colours as 0xRRGGBB.
inline constexpr std::uint32_t kGreen = 0x008000;  // a summary row that found nothing
inline constexpr std::uint32_t kRed = 0xFF0000;    // a finding: summary row, backward row, mark
inline constexpr std::uint32_t kLime = 0x00FF00;   // a long interval
inline constexpr std::uint32_t kMarkBackground = 0xFFFF00;  // the finding in the line around it
inline constexpr std::uint32_t kCutGrey = 0x808080;         // "…" where a line is cut
inline constexpr std::uint32_t kBorderGrey = 0x999999;      // the tables' rules
inline constexpr std::uint32_t kHeadingGrey = 0xEEEEEE;     // the tables' heading rows

// "#RRGGBB".
std::string cssColour(std::uint32_t rgb);

inline constexpr std::string_view kTitle = "Отчёт Tavrik";
inline constexpr std::string_view kHighlightNote = "; длинные интервалы выделяются";
inline constexpr std::string_view kFileLabel = "Файл";
inline constexpr std::string_view kOptionsLabel = "Параметры";
inline constexpr std::string_view kDateLabel = "Дата проверки";
inline constexpr std::string_view kSummaryHeading = "Сводка";
inline constexpr std::string_view kFindingsHeading = "Находки";
inline constexpr std::string_view kNothingFound = "Ничего не найдено.";
inline constexpr std::string_view kStopped = "Проверка остановлена";
inline constexpr std::string_view kAcceptedHeading = "Принятые находки";
inline constexpr std::string_view kAcceptedPrefix = "Принято:";
inline constexpr std::string_view kToFixLabel = "Находок к исправлению";
inline constexpr std::string_view kAcceptedLabel = "принято";
inline constexpr std::string_view kSheetFull = "Остальные находки не поместились на лист";

// The columns of a finding, as every report for people heads them: its
// place, its kind and message, the five cells of its row in the results
// table, and (HTML, PDF) the line around it.
enum FindingColumn : std::size_t {
    kLineColumn,
    kColumnColumn,
    kKindColumn,
    kMessageColumn,
    kFirstCellColumn,  // the table's five cells follow
    kAroundColumn = kFirstCellColumn + kColumnCount,
    kFindingColumnCount
};
inline constexpr std::array<std::string_view, kFindingColumnCount> kFindingHeadings = {
    "Строка",
    "Столбец",
    "Вид",
    "Находка",
    "Тайм-код, фрагмент",
    "Следующий, находка",
    "Секунды первого",
    "Секунды следующего",
    "Разница",
    "Текст",
};

// A finding's kind as people read it: "Ошибочный тайм-код", "Лишний двойной
// пробел", …
std::string_view findingKindTitle(FindingKind kind);

}  // namespace tavrik::reports::words
