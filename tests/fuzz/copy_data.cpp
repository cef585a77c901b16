// Fuzz target: the copy-data channel's messages (kind, byte count, bytes), arriving in pieces as
// receives hand them over.
#include "shell/CopyDataChannel.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte sets the size of the pieces the rest arrives in.
    const size_t piece = size_t(data[0]) + 1;
    std::string received;
    size_t delivered = 0;
    for (size_t at = 1; at < size; at += piece) {
        received.append(reinterpret_cast<const char*>(data + at), std::min(piece, size - at));
        const bool open = CopyDataChannel::takeMessages(received, [&](unsigned, std::string bytes) {
            delivered += bytes.size();
            return true;
        });
        if (!open) break;
    }
    // Nothing is delivered that did not arrive.
    if (delivered > size) __builtin_trap();
    return 0;
}
