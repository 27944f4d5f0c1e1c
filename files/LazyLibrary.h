// The document libraries (libzip, libxml2, libxlsxwriter), opened on their
// first use rather than when a program starts.
//
// Loading them and what they load in turn (libcrypto, ICU, liblzma, ...)
// takes about a third of the start of tavrik-check, which on a plain text
// file needs none of them. The loader has no lazy loading of a needed
// library, so the few functions we call go through LazyFunction: declared
// with the library header's own type, resolved once, on first call, in the
// library opened by its SONAME (from the system's library paths, never from
// the current directory). The packages depend on the libraries, so a
// failure to open one is a broken installation: the program says which and
// stops, as it would have at its start.
#pragma once

#include <atomic>
#include <cstring>
#include <mutex>
#include <utility>

namespace tavrik::files {

class LazyLibrary {
  public:
    explicit constexpr LazyLibrary(const char* soname) : soname_(soname) {}
    // The address of a symbol of the library; stops the program when the
    // library or the symbol is not there.
    void* symbol(const char* name);

  private:
    const char* soname_;
    std::once_flag opened_;
    void* handle_ = nullptr;
};

template <typename F>
class LazyFunction;

template <typename R, typename... A>
class LazyFunction<R (*)(A...)> {
  public:
    using Pointer = R (*)(A...);
    constexpr LazyFunction(LazyLibrary& library, const char* name)
        : library_(library), name_(name) {}

    template <typename... Args>
    R operator()(Args&&... args) const {
        return resolve()(std::forward<Args>(args)...);
    }

    Pointer resolve() const {
        Pointer function = cached_.load(std::memory_order_acquire);
        if (function == nullptr) {
            void* address = library_.symbol(name_);
            std::memcpy(&function, &address, sizeof function);
            cached_.store(function, std::memory_order_release);
        }
        return function;
    }

  private:
    LazyLibrary& library_;
    const char* name_;
    mutable std::atomic<Pointer> cached_{nullptr};
};

}  // namespace tavrik::files

// Declares `name`, the function of that name in `library`, opened on its
// first call: one name for the declaration, its type and the symbol looked
// up, so that they cannot differ.
#define TAVRIK_LAZY_FUNCTION(library, name)                                  \
    inline constinit ::tavrik::files::LazyFunction<decltype(&::name)> name { \
        library, #name                                                       \
    }
