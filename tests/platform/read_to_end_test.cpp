// A pipe read to its end with a cap: what fits is read whole, one byte more
// is too long, and a descriptor that cannot be read fails.
#include "platform/read_to_end.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace {

// Writes `bytes` bytes into a pipe from another thread and reads them back
// with the given cap.
pc::ReadEnd read_through_pipe(size_t bytes, size_t limit, std::string& got) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    std::thread writer([&] {
        const std::string data(bytes, 'x');
        size_t done = 0;
        while (done < data.size()) {
            const ssize_t n = ::write(fds[1], data.data() + done, data.size() - done);
            if (n <= 0) break;  // the reader stopped early
            done += size_t(n);
        }
        ::close(fds[1]);
    });
    const pc::ReadEnd end = pc::read_to_end(fds[0], got, limit);
    ::close(fds[0]);  // lets a writer still blocked on a full pipe end
    writer.join();
    return end;
}

}  // namespace

TEST(ReadToEnd, APipeUpToTheCapIsReadWholeAndOneByteMoreIsTooLong) {
    struct Case {
        size_t bytes, limit;
        pc::ReadEnd end;
    };
    // 200 KB spans several reads of the pipe.
    for (const Case c : {Case{0, 10, pc::ReadEnd::whole}, Case{10, 10, pc::ReadEnd::whole},
                         Case{11, 10, pc::ReadEnd::too_long}, Case{200'000, 200'000, pc::ReadEnd::whole},
                         Case{200'001, 200'000, pc::ReadEnd::too_long}}) {
        std::string got;
        EXPECT_EQ(read_through_pipe(c.bytes, c.limit, got), c.end) << c.bytes << " bytes, cap " << c.limit;
        if (c.end == pc::ReadEnd::whole) {
            EXPECT_EQ(got, std::string(c.bytes, 'x'));
        }
        EXPECT_LE(got.size(), c.limit);
    }
}

TEST(ReadToEnd, ADescriptorThatCannotBeReadFails) {
    std::string got;
    EXPECT_EQ(pc::read_to_end(-1, got, 10), pc::ReadEnd::failed);
    EXPECT_TRUE(got.empty());
}
