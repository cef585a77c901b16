// Where draws made outside a frame's visit go.
#pragma once

namespace tavik2d {

class Renderer;

// A script's node:visit() or texture:drawInRect() between a render texture's begin and end draws
// into that render texture's renderer: the innermost one open, else nowhere. While a custom
// command runs (a GL node's draw handler), the renderer running it opens one of its own, which
// draws at once: a texture's drawInRect shows there and then, in order with the GL calls around
// it, and what else was queued when the command returns.
void openVisitTarget(Renderer* renderer, bool drawsAtOnce = false);
// Takes the renderer's innermost opening off (its render texture ended or is gone).
void closeVisitTarget(Renderer* renderer);
// The innermost renderer open; null when none is.
Renderer* currentVisitTarget();
// Whether the innermost renderer open draws at once.
bool visitTargetDrawsAtOnce();

} // namespace tavik2d
