// Fuzz target: the file-push framing and its header messages, as a connection of the upload port
// delivers them: markers, header lengths, protocol headers, content and compressed content.
#include "lib/runtime/FileServer.h"
#include "tests/fuzz/FuzzSupport.h"

#include <sys/socket.h>
#include <unistd.h>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The whole input must fit the socket's buffer: it is written before the server reads.
    if (size > 64 * 1024) return 0;
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return 0;
    const int buffer = 512 * 1024;
    ::setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    if (size && ::send(ends[0], data, size, MSG_NOSIGNAL) != ssize_t(size)) {
        ::close(ends[0]);
        ::close(ends[1]);
        return 0;
    }
    ::close(ends[0]);
    FileServer server(fuzz::Scratch::get().folder() + "/pushed");
    PushLimits limits;
    limits.fileBytes = 1 << 20;
    server.setLimits(limits);
    server.serveSocket(ends[1]);
    return 0;
}
