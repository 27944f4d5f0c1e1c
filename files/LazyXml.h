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

TAVRIK_LAZY_FUNCTION(libxml2, htmlReadMemory);
TAVRIK_LAZY_FUNCTION(libxml2, xmlCreatePushParserCtxt);
TAVRIK_LAZY_FUNCTION(libxml2, xmlCtxtGetLastError);
TAVRIK_LAZY_FUNCTION(libxml2, xmlCtxtUseOptions);
TAVRIK_LAZY_FUNCTION(libxml2, xmlDocGetRootElement);
TAVRIK_LAZY_FUNCTION(libxml2, xmlFreeDoc);
TAVRIK_LAZY_FUNCTION(libxml2, xmlFreeParserCtxt);
TAVRIK_LAZY_FUNCTION(libxml2, xmlGetProp);
TAVRIK_LAZY_FUNCTION(libxml2, xmlInitParser);
TAVRIK_LAZY_FUNCTION(libxml2, xmlNodeGetContent);
TAVRIK_LAZY_FUNCTION(libxml2, xmlParseChunk);
TAVRIK_LAZY_FUNCTION(libxml2, xmlStrcasecmp);

// xmlFree is a variable of the library that holds its free function.
inline void freeXml(void* memory) {
    static auto* const free = static_cast<xmlFreeFunc*>(libxml2.symbol("xmlFree"));
    (*free)(memory);
}

}  // namespace tavrik
