#pragma once
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace platform {

// Writes the whole buffer with as many write calls as it takes, riding out signals; false
// when the file refuses it (a full disk, a closed pipe), with errno telling why. Log writers
// hand it one line at a time, so a reader never meets half a line ahead of a whole one.
inline bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace platform
