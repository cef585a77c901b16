// The GL state the engine's pixel transfers rely on, set for them whatever scripts set through
// the gl table, and the script's given back afterwards.
//
// Scripts change GL state at any time: between frames (an update, a touch handler) and inside a
// GL node's draw handler. What they set is theirs. Every pixel transfer of the engine's (texture
// uploads, screen and target read-backs) sets what it needs instead of taking GL as it finds it.
#pragma once

namespace tavik2d {

// A pixel transfer of the engine's: for its life, the pixel-store values of its direction are
// GL's defaults but for the alignment given, and no pixel buffer is bound for that direction, so
// client memory is read or written exactly as the engine laid it out. The values and binding found
// come back when it ends. Needs a current context.
class PixelTransfer {
public:
    enum class Direction { Unpack, Pack };  // into GL (uploads), out of GL (reads)
    explicit PixelTransfer(Direction direction, int alignment = 1);
    ~PixelTransfer();
    PixelTransfer(const PixelTransfer&) = delete;
    PixelTransfer& operator=(const PixelTransfer&) = delete;

    static constexpr int kValues = 9;

private:
    Direction _direction;
    int _found[kValues];
    int _buffer = 0;
};

// For a read of pixels: the frame buffer read from is the one given, or the one bound for
// drawing, whatever a script bound for its own reads; the bindings found come back when it ends.
// Needs a current context.
class ReadFrameBuffer {
public:
    ReadFrameBuffer();
    explicit ReadFrameBuffer(unsigned int frameBuffer);
    ~ReadFrameBuffer();
    ReadFrameBuffer(const ReadFrameBuffer&) = delete;
    ReadFrameBuffer& operator=(const ReadFrameBuffer&) = delete;

private:
    int _read = 0, _draw = 0;
    bool _split = false;  // reading and drawing have bindings of their own (GL 3.0 on)
};

} // namespace tavik2d
