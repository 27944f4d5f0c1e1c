// libzip, opened on first use.
#pragma once

#include <zip.h>

#include "LazyLibrary.h"

// In namespace tavrik, so that the calls in our namespaces find these
// before the library's own declarations (see LazyLibrary.h).
namespace tavrik {

// Being inline, this is one object for the whole program, so the functions below share a single
// dlopen; constinit has it ready before any dynamic initialiser runs.
inline constinit files::LazyLibrary libzip{TAVRIK_LIBZIP_SONAME};

// These names are objects, so an unqualified call inside tavrik stops at them and
// argument-dependent lookup adds no global function; ::zip_close would bypass the lazy loading.
TAVRIK_LAZY_FUNCTION(libzip, zip_close);
TAVRIK_LAZY_FUNCTION(libzip, zip_discard);
TAVRIK_LAZY_FUNCTION(libzip, zip_error_fini);
TAVRIK_LAZY_FUNCTION(libzip, zip_error_init);
TAVRIK_LAZY_FUNCTION(libzip, zip_error_strerror);
TAVRIK_LAZY_FUNCTION(libzip, zip_fclose);
TAVRIK_LAZY_FUNCTION(libzip, zip_file_add);
TAVRIK_LAZY_FUNCTION(libzip, zip_file_get_error);
TAVRIK_LAZY_FUNCTION(libzip, zip_file_replace);
TAVRIK_LAZY_FUNCTION(libzip, zip_fopen_index);
TAVRIK_LAZY_FUNCTION(libzip, zip_fread);
TAVRIK_LAZY_FUNCTION(libzip, zip_get_error);
TAVRIK_LAZY_FUNCTION(libzip, zip_name_locate);
TAVRIK_LAZY_FUNCTION(libzip, zip_open_from_source);
TAVRIK_LAZY_FUNCTION(libzip, zip_source_buffer);
TAVRIK_LAZY_FUNCTION(libzip, zip_source_buffer_create);
TAVRIK_LAZY_FUNCTION(libzip, zip_source_close);
TAVRIK_LAZY_FUNCTION(libzip, zip_source_error);
TAVRIK_LAZY_FUNCTION(libzip, zip_source_free);
// zip_open_from_source takes over the caller's reference on success, so a source still needed
// after zip_close must first gain another here.
TAVRIK_LAZY_FUNCTION(libzip, zip_source_keep);
TAVRIK_LAZY_FUNCTION(libzip, zip_source_open);
TAVRIK_LAZY_FUNCTION(libzip, zip_source_read);
TAVRIK_LAZY_FUNCTION(libzip, zip_source_stat);
TAVRIK_LAZY_FUNCTION(libzip, zip_stat);
TAVRIK_LAZY_FUNCTION(libzip, zip_stat_index);
TAVRIK_LAZY_FUNCTION(libzip, zip_stat_init);
TAVRIK_LAZY_FUNCTION(libzip, zip_strerror);

}  // namespace tavrik
