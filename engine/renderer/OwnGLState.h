// The GL state the engine's drawing and pixel transfers rely on, set for them whatever scripts
// set through the gl table, and the script's given back where the engine only passes by.
//
// Scripts change GL state at any time: between frames (an update, a touch handler) and inside a
// GL node's draw handler. What they set is theirs. The engine never takes GL as it finds it:
// - each frame starts from the renderer's own state (Renderer::startFromOwnState);
// - a custom command's GL calls are fenced: the state found before it is put back after it;
// - drawing into a render target outside the frame starts from the renderer's own state and
//   gives back what it found;
// - every pixel transfer of the engine's (texture uploads, screen and target read-backs) sets
//   what it needs and gives back what it found.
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

// The state that decides what a draw leaves in the frame buffer and that the gl table can change:
// capabilities, blending, depth, stencil, faces, masks, offsets, line width, coverage, the program,
// buffers and texture unit in use, the render buffer bound, generic attribute values. A
// default-made one is the renderer's own state: what every draw of the renderer starts from.
// Hints are not in it: they ask for speed or quality, never for other pixels.
class GLStateSnapshot {
public:
    GLStateSnapshot();
    // The state as it stands (a current context needed).
    static GLStateSnapshot read();
    // Makes it GL's. With target, also the frame buffers bound for drawing and reading, the
    // viewport and the scissor box (a default-made snapshot has none to give: nothing then).
    void write(bool target) const;

    static constexpr int kCapabilities = 33;
    static constexpr int kAttributes = 7;  // generic attributes 1 to 7 (0 has no current value to read)

private:
    bool _enabled[kCapabilities];
    bool _known = false;  // read from GL (else the renderer's own state)
    int _blendEquation[2];
    int _blendFunc[4];
    float _blendColor[4] = {0, 0, 0, 0};
    unsigned char _colorMask[4] = {1, 1, 1, 1};
    int _depthFunc;
    bool _depthMask = true;
    float _depthRange[2] = {0, 1};
    int _stencilFunc[2], _stencilRef[2] = {0, 0}, _stencilValueMask[2] = {-1, -1}, _stencilWriteMask[2] = {-1, -1};
    int _stencilFail[2], _stencilDepthFail[2], _stencilDepthPass[2];
    int _cullFace, _frontFace;
    float _polygonOffset[2] = {0, 0};
    float _lineWidth = 1;
    float _coverage = 1;
    bool _coverageInvert = false;
    int _activeTexture;
    int _program = 0, _arrayBuffer = 0, _elementBuffer = 0, _renderbuffer = 0;
    float _attributes[kAttributes][4];
    int _drawFrameBuffer = 0, _readFrameBuffer = 0;
    int _viewport[4] = {0, 0, 0, 0}, _scissorBox[4] = {0, 0, 0, 0};
};

} // namespace tavik2d
