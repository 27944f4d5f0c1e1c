// libxlsxwriter, opened on first use.
#pragma once

#include <xlsxwriter.h>

#include "LazyLibrary.h"

// In namespace tavrik, so that the calls in our namespaces find these
// before the library's own declarations (see LazyLibrary.h).
namespace tavrik {

inline constinit files::LazyLibrary libxlsxwriter{TAVRIK_LIBXLSXWRITER_SONAME};

inline constinit files::LazyFunction<decltype(&::format_set_bg_color)> format_set_bg_color{
    libxlsxwriter, "format_set_bg_color"};
inline constinit files::LazyFunction<decltype(&::format_set_bold)> format_set_bold{
    libxlsxwriter, "format_set_bold"};
inline constinit files::LazyFunction<decltype(&::format_set_font_color)> format_set_font_color{
    libxlsxwriter, "format_set_font_color"};
inline constinit files::LazyFunction<decltype(&::format_set_pattern)> format_set_pattern{
    libxlsxwriter, "format_set_pattern"};
inline constinit files::LazyFunction<decltype(&::lxw_strerror)> lxw_strerror{libxlsxwriter,
                                                                             "lxw_strerror"};
inline constinit files::LazyFunction<decltype(&::workbook_add_format)> workbook_add_format{
    libxlsxwriter, "workbook_add_format"};
inline constinit files::LazyFunction<decltype(&::workbook_add_worksheet)> workbook_add_worksheet{
    libxlsxwriter, "workbook_add_worksheet"};
inline constinit files::LazyFunction<decltype(&::workbook_close)> workbook_close{libxlsxwriter,
                                                                                 "workbook_close"};
inline constinit files::LazyFunction<decltype(&::workbook_new_opt)> workbook_new_opt{
    libxlsxwriter, "workbook_new_opt"};
inline constinit files::LazyFunction<decltype(&::worksheet_freeze_panes)> worksheet_freeze_panes{
    libxlsxwriter, "worksheet_freeze_panes"};
inline constinit files::LazyFunction<decltype(&::worksheet_set_column)> worksheet_set_column{
    libxlsxwriter, "worksheet_set_column"};
inline constinit files::LazyFunction<decltype(&::worksheet_write_number)> worksheet_write_number{
    libxlsxwriter, "worksheet_write_number"};
inline constinit files::LazyFunction<decltype(&::worksheet_write_string)> worksheet_write_string{
    libxlsxwriter, "worksheet_write_string"};

}  // namespace tavrik
