// The context check: GLX's current context and GLEW's loaded entry points.
#include "engine/platform/GLContext.h"

#include <GL/glew.h>
#include <GL/glx.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace tavik2d {

namespace {

// A context's identity is a serial number of its own, handed out when the context is first seen
// current: the system reuses the address of a context that ended for the next one, whose names
// are not the old one's (names cached for the old context would be used in the new one, and
// there name nothing or something else).
std::mutex identitiesMutex;
std::unordered_map<const void*, std::uintptr_t> identities;  // context -> its serial number
std::uintptr_t lastSerial = 0;
std::atomic<unsigned> endings{0};  // how many contexts ended: a cached answer is void once it moves
std::atomic<int> textureSide{16384};

// The thread's last answer, good while no context ended since.
struct Known {
    const void* context = nullptr;
    const void* identity = nullptr;
    unsigned endings = 0;
};
thread_local Known known;

const void* identityOf(const void* context) {
    if (!context) return nullptr;
    const unsigned ended = endings.load(std::memory_order_acquire);
    if (known.context == context && known.endings == ended) return known.identity;
    std::lock_guard<std::mutex> lock(identitiesMutex);
    auto found = identities.find(context);
    if (found == identities.end()) found = identities.emplace(context, ++lastSerial).first;
    // A serial number, as a pointer that is only ever compared.
    known = {context, reinterpret_cast<const void*>(found->second), ended};
    return known.identity;
}

// Asking GLX for the current context is a system call inside the GL dispatch library; a frame
// asks thousands of times. While a pin holds, the answer of its first question stands.
thread_local int pinDepth = 0;
thread_local const void* pinnedContext = nullptr;

inline const void* askedContext() {
    return pinDepth > 0 ? pinnedContext : identityOf(glXGetCurrentContext());
}

} // namespace

bool hasGLContext() {
    // GLEW's pointers stay null until glewInit ran on some context.
    return askedContext() != nullptr && glCreateShader != nullptr && glUseProgram != nullptr;
}

bool loadGLFunctions(const char** error) {
    glewExperimental = GL_TRUE;
    const GLenum status = glewInit();
    if (status == GLEW_OK) {
        GLint side = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
        if (side > 0) textureSide.store(side, std::memory_order_relaxed);
        return true;
    }
    if (error) *error = reinterpret_cast<const char*>(glewGetErrorString(status));
    return false;
}

int largestTextureSide() {
    return textureSide.load(std::memory_order_relaxed);
}

const void* currentGLContext() {
    return askedContext();
}

void endGLContext(const void* identity) {
    if (!identity) return;
    std::lock_guard<std::mutex> lock(identitiesMutex);
    for (auto it = identities.begin(); it != identities.end(); ++it) {
        if (reinterpret_cast<const void*>(it->second) != identity) continue;
        identities.erase(it);
        endings.fetch_add(1, std::memory_order_release);
        return;
    }
}

GLContextPin::GLContextPin() {
    if (pinDepth++ == 0) pinnedContext = identityOf(glXGetCurrentContext());
}

GLContextPin::~GLContextPin() {
    if (--pinDepth == 0) pinnedContext = nullptr;
}

} // namespace tavik2d
