// The frame a window manager puts around a window, asked of it before the window is framed.
#pragma once

#include <chrono>
#include <optional>

// The frame's widths on each side, the title bar included in the top one.
struct FrameExtents {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
};

// The frame the X display's window manager would put around a window of a fixed size, asked as
// the window-manager conventions provide (_NET_REQUEST_FRAME_EXTENTS, for a window of its own that
// is never shown), on a connection of its own. No frame when no window manager runs; nothing when
// the display cannot be opened, the window manager does not take that request, or does not answer
// within the patience.
std::optional<FrameExtents> askWindowManagerFrame(std::chrono::milliseconds patience);
