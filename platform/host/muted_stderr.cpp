#include "platform/host/muted_stderr.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace pc {

namespace {
constexpr int STDERR_FD = 2;
}

MutedStderr::MutedStderr() {
    std::fflush(stderr);
    const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null_fd < 0) return;
    saved_ = ::fcntl(STDERR_FD, F_DUPFD_CLOEXEC, 0);
    if (saved_ >= 0 && ::dup2(null_fd, STDERR_FD) < 0) {
        ::close(saved_);
        saved_ = -1;
    }
    ::close(null_fd);
}

MutedStderr::~MutedStderr() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FD);
    ::close(saved_);
}

}  // namespace pc
