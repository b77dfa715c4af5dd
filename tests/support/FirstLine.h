// The first line a started program writes to a pipe (its "listening on ..."
// line, say), read from the pipe's read end: what it wrote up to the first
// newline, or all it wrote when it closed its end or `bound` passed first.
// The read end is closed. The bound is only for a program that never writes.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>

inline std::string ReadFirstLine(int fd, std::chrono::milliseconds bound) {
    std::string line;
    const auto end = std::chrono::steady_clock::now() + bound;
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buffer[256];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        line.append(buffer, size_t(n));
    }
    close(fd);
    return line;
}
