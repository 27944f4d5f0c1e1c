/*
 * Opens a library once, however many threads ask, and looks up symbols in it.
 */
#include "LazyLibrary.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace tavrik::files {

void* LazyLibrary::symbol(const char* name) {
    std::call_once(opened_, [this] { handle_ = ::dlopen(soname_, RTLD_NOW | RTLD_LOCAL); });
    void* address = handle_ != nullptr ? ::dlsym(handle_, name) : nullptr;
    // A failed dlopen leaves handle_ null, so both failures end here, with dlerror() giving the
    // reason.
    if (address == nullptr) {
        const char* why = ::dlerror();
        std::fprintf(stderr, "tavrik: %s: %s\n", soname_, why != nullptr ? why : name);
        std::abort();
    }
    return address;
}

}  // namespace tavrik::files
