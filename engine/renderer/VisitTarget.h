// Where draws made outside a frame's visit go.
#pragma once

namespace tavik2d {

class Renderer;

// A script's node:visit() or texture:drawInRect() between a render texture's begin and end draws
// into that render texture's renderer: the innermost one open, else nowhere.
void openVisitTarget(Renderer* renderer);
// Takes the renderer's innermost opening off (its render texture ended or is gone).
void closeVisitTarget(Renderer* renderer);
// The innermost renderer open; null when none is.
Renderer* currentVisitTarget();

} // namespace tavik2d
