// libzip, opened on first use.
#pragma once

#include <zip.h>

#include "LazyLibrary.h"

// In namespace tavrik, so that the calls in our namespaces find these
// before the library's own declarations (see LazyLibrary.h).
namespace tavrik {

inline constinit files::LazyLibrary libzip{TAVRIK_LIBZIP_SONAME};

inline constinit files::LazyFunction<decltype(&::zip_close)> zip_close{libzip, "zip_close"};
inline constinit files::LazyFunction<decltype(&::zip_discard)> zip_discard{libzip, "zip_discard"};
inline constinit files::LazyFunction<decltype(&::zip_error_fini)> zip_error_fini{libzip,
                                                                                 "zip_error_fini"};
inline constinit files::LazyFunction<decltype(&::zip_error_init)> zip_error_init{libzip,
                                                                                 "zip_error_init"};
inline constinit files::LazyFunction<decltype(&::zip_error_strerror)> zip_error_strerror{
    libzip, "zip_error_strerror"};
inline constinit files::LazyFunction<decltype(&::zip_fclose)> zip_fclose{libzip, "zip_fclose"};
inline constinit files::LazyFunction<decltype(&::zip_file_add)> zip_file_add{libzip,
                                                                             "zip_file_add"};
inline constinit files::LazyFunction<decltype(&::zip_file_get_error)> zip_file_get_error{
    libzip, "zip_file_get_error"};
inline constinit files::LazyFunction<decltype(&::zip_fopen_index)> zip_fopen_index{
    libzip, "zip_fopen_index"};
inline constinit files::LazyFunction<decltype(&::zip_fread)> zip_fread{libzip, "zip_fread"};
inline constinit files::LazyFunction<decltype(&::zip_get_error)> zip_get_error{libzip,
                                                                               "zip_get_error"};
inline constinit files::LazyFunction<decltype(&::zip_name_locate)> zip_name_locate{
    libzip, "zip_name_locate"};
inline constinit files::LazyFunction<decltype(&::zip_open_from_source)> zip_open_from_source{
    libzip, "zip_open_from_source"};
inline constinit files::LazyFunction<decltype(&::zip_source_buffer)> zip_source_buffer{
    libzip, "zip_source_buffer"};
inline constinit files::LazyFunction<decltype(&::zip_source_buffer_create)>
    zip_source_buffer_create{libzip, "zip_source_buffer_create"};
inline constinit files::LazyFunction<decltype(&::zip_source_close)> zip_source_close{
    libzip, "zip_source_close"};
inline constinit files::LazyFunction<decltype(&::zip_source_error)> zip_source_error{
    libzip, "zip_source_error"};
inline constinit files::LazyFunction<decltype(&::zip_source_free)> zip_source_free{
    libzip, "zip_source_free"};
inline constinit files::LazyFunction<decltype(&::zip_source_keep)> zip_source_keep{
    libzip, "zip_source_keep"};
inline constinit files::LazyFunction<decltype(&::zip_source_open)> zip_source_open{
    libzip, "zip_source_open"};
inline constinit files::LazyFunction<decltype(&::zip_source_read)> zip_source_read{
    libzip, "zip_source_read"};
inline constinit files::LazyFunction<decltype(&::zip_source_stat)> zip_source_stat{
    libzip, "zip_source_stat"};
inline constinit files::LazyFunction<decltype(&::zip_stat)> zip_stat{libzip, "zip_stat"};
inline constinit files::LazyFunction<decltype(&::zip_stat_index)> zip_stat_index{libzip,
                                                                                 "zip_stat_index"};
inline constinit files::LazyFunction<decltype(&::zip_stat_init)> zip_stat_init{libzip,
                                                                               "zip_stat_init"};
inline constinit files::LazyFunction<decltype(&::zip_strerror)> zip_strerror{libzip,
                                                                             "zip_strerror"};

}  // namespace tavrik
