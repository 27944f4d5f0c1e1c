// libxlsxwriter, opened on first use.
#pragma once

#include <xlsxwriter.h>

#include "LazyLibrary.h"

// In namespace tavrik, so that the calls in our namespaces find these
// before the library's own declarations (see LazyLibrary.h).
namespace tavrik {

inline constinit files::LazyLibrary libxlsxwriter{TAVRIK_LIBXLSXWRITER_SONAME};

TAVRIK_LAZY_FUNCTION(libxlsxwriter, format_set_bg_color);
TAVRIK_LAZY_FUNCTION(libxlsxwriter, format_set_bold);
TAVRIK_LAZY_FUNCTION(libxlsxwriter, format_set_font_color);
TAVRIK_LAZY_FUNCTION(libxlsxwriter, format_set_pattern);
TAVRIK_LAZY_FUNCTION(libxlsxwriter, lxw_strerror);
TAVRIK_LAZY_FUNCTION(libxlsxwriter, workbook_add_format);
TAVRIK_LAZY_FUNCTION(libxlsxwriter, workbook_add_worksheet);
TAVRIK_LAZY_FUNCTION(libxlsxwriter, workbook_close);
TAVRIK_LAZY_FUNCTION(libxlsxwriter, workbook_new_opt);
TAVRIK_LAZY_FUNCTION(libxlsxwriter, worksheet_freeze_panes);
TAVRIK_LAZY_FUNCTION(libxlsxwriter, worksheet_set_column);
TAVRIK_LAZY_FUNCTION(libxlsxwriter, worksheet_write_number);
TAVRIK_LAZY_FUNCTION(libxlsxwriter, worksheet_write_string);

}  // namespace tavrik
