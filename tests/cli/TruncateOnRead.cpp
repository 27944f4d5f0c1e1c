// Loaded into tavrik-check with LD_PRELOAD by the end-to-end test: the first
// read() of the file named by TAVRIK_TRUNCATE_ON_READ returns a little of it
// and then truncates the file to nothing, as another program might while the
// checker reads. Deterministic, unlike a race with `truncate` from outside.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" ssize_t read(int fd, void* buffer, size_t count) {
    using Read = ssize_t (*)(int, void*, size_t);
    static const auto real = reinterpret_cast<Read>(dlsym(RTLD_NEXT, "read"));
    static bool done = false;
    const char* target = std::getenv("TAVRIK_TRUNCATE_ON_READ");
    if (!done && target != nullptr) {
        char link[64];
        char path[4096];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        const ssize_t length = readlink(link, path, sizeof path - 1);
        if (length > 0) {
            path[length] = '\0';
            if (std::strcmp(path, target) == 0) {
                done = true;
                const ssize_t got = real(fd, buffer, count < 100 ? count : 100);
                if (truncate(target, 0) != 0) {
                    std::abort();
                }
                return got;
            }
        }
    }
    return real(fd, buffer, count);
}
