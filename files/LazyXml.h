// libxml2, opened on first use.
#pragma once

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include "LazyLibrary.h"

// In namespace tavrik, so that the calls in our namespaces find these
// before the library's own declarations (see LazyLibrary.h).
namespace tavrik {

inline constinit files::LazyLibrary libxml2{TAVRIK_LIBXML2_SONAME};

inline constinit files::LazyFunction<decltype(&::htmlReadMemory)> htmlReadMemory{libxml2,
                                                                                 "htmlReadMemory"};
inline constinit files::LazyFunction<decltype(&::xmlCreatePushParserCtxt)> xmlCreatePushParserCtxt{
    libxml2, "xmlCreatePushParserCtxt"};
inline constinit files::LazyFunction<decltype(&::xmlCtxtGetLastError)> xmlCtxtGetLastError{
    libxml2, "xmlCtxtGetLastError"};
inline constinit files::LazyFunction<decltype(&::xmlCtxtUseOptions)> xmlCtxtUseOptions{
    libxml2, "xmlCtxtUseOptions"};
inline constinit files::LazyFunction<decltype(&::xmlDocGetRootElement)> xmlDocGetRootElement{
    libxml2, "xmlDocGetRootElement"};
inline constinit files::LazyFunction<decltype(&::xmlFreeDoc)> xmlFreeDoc{libxml2, "xmlFreeDoc"};
inline constinit files::LazyFunction<decltype(&::xmlFreeParserCtxt)> xmlFreeParserCtxt{
    libxml2, "xmlFreeParserCtxt"};
inline constinit files::LazyFunction<decltype(&::xmlGetProp)> xmlGetProp{libxml2, "xmlGetProp"};
inline constinit files::LazyFunction<decltype(&::xmlInitParser)> xmlInitParser{libxml2,
                                                                               "xmlInitParser"};
inline constinit files::LazyFunction<decltype(&::xmlNodeGetContent)> xmlNodeGetContent{
    libxml2, "xmlNodeGetContent"};
inline constinit files::LazyFunction<decltype(&::xmlParseChunk)> xmlParseChunk{libxml2,
                                                                               "xmlParseChunk"};
inline constinit files::LazyFunction<decltype(&::xmlStrcasecmp)> xmlStrcasecmp{libxml2,
                                                                               "xmlStrcasecmp"};

// xmlFree is a variable of the library that holds its free function.
inline void freeXml(void* memory) {
    static auto* const free = static_cast<xmlFreeFunc*>(libxml2.symbol("xmlFree"));
    (*free)(memory);
}

}  // namespace tavrik
