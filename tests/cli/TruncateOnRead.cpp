// Loaded into tavrik-check with LD_PRELOAD by the end-to-end test: the first
// read() or mmap() of the file named by TAVRIK_TRUNCATE_ON_READ goes through
// and then the file is cut down to its first 100 bytes, as another program
// might while the checker reads it. A read then comes up short; a mapping
// then faults on its second page. Deterministic, unlike a race with
// `truncate` from outside.
#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr off_t kLeft = 100;
bool done = false;

// Whether `fd` is the file to cut, the first time it is asked.
bool isTarget(int fd) {
    const char* target = std::getenv("TAVRIK_TRUNCATE_ON_READ");
    if (done || target == nullptr || fd < 0) {
        return false;
    }
    char link[64];
    char path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, path, sizeof path - 1);
    if (length <= 0) {
        return false;
    }
    path[length] = '\0';
    done = std::strcmp(path, target) == 0;
    return done;
}

void cut() {
    if (truncate(std::getenv("TAVRIK_TRUNCATE_ON_READ"), kLeft) != 0) {
        std::abort();
    }
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t count) {
    using Read = ssize_t (*)(int, void*, size_t);
    static const auto real = reinterpret_cast<Read>(dlsym(RTLD_NEXT, "read"));
    if (isTarget(fd)) {
        const ssize_t got = real(fd, buffer, count < kLeft ? count : kLeft);
        cut();
        return got;
    }
    return real(fd, buffer, count);
}

extern "C" void* mmap(void* address, size_t length, int protection, int flags, int fd,
                      off_t offset) {
    using Map = void* (*)(void*, size_t, int, int, int, off_t);
    static const auto real = reinterpret_cast<Map>(dlsym(RTLD_NEXT, "mmap"));
    void* const mapped = real(address, length, protection, flags, fd, offset);
    if (mapped != MAP_FAILED && isTarget(fd)) {
        cut();
    }
    return mapped;
}
