// What the renderer's files share: the room its frame stores grow by and what the window's depth
// buffer is known to hold.
#pragma once

#include <algorithm>
#include <cstddef>

namespace tavik2d::rendering {

// The room a growing frame store gets when `needed` no longer fits in `held`: what is needed, a
// quarter more than before at least, in steps of `step`. A frame's vertices, entries and
// materials are kept from frame to frame, so what a steady scene keeps is what it draws and at
// most a quarter more (doubling kept up to twice as much, for every sprite of a big scene).
inline size_t grownRoom(size_t needed, size_t held, size_t step) {
    const size_t wanted = std::max(needed, held + held / 4);
    return (wanted + step - 1) / step * step;
}

// What the window's depth buffer is known to hold: one value, in the whole buffer or in a
// viewport, as a clear left it, until anything may have written depth. It holds for the context
// that was current at the clear.
struct DepthKnown {
    bool valid = false;
    const void* context = nullptr;
    bool whole = false;
    int viewport[4] = {0, 0, 0, 0};
    float value = 1;
};
extern DepthKnown depthKnown;

inline void forgetDepth() { depthKnown.valid = false; }

// The frame buffer bound for drawing.
int boundFrameBuffer();

// A depth clear of the bound frame buffer: whole (viewport null) or of the viewport's box.
void noteDepthCleared(float value, const int* viewport);

} // namespace tavik2d::rendering
