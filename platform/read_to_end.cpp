#include "platform/read_to_end.h"

#include <unistd.h>

#include <cerrno>

namespace pc {

namespace {
constexpr size_t READ_CHUNK = 64 * 1024;
}  // namespace

ReadEnd read_to_end(int fd, std::string& out, size_t limit) {
    char buf[READ_CHUNK];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return ReadEnd::failed;
        if (n == 0) return ReadEnd::whole;
        if (out.size() + size_t(n) > limit) return ReadEnd::too_long;
        out.append(buf, size_t(n));
    }
}

}  // namespace pc
