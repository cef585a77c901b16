// An off-screen colour texture, with depth and stencil, that a grid draws its target into.
#pragma once

namespace tavik2d {

// Holds GL names of the context it was prepared in; a buffer prepared in another context makes
// new names (the old ones mean nothing there). Every call needs a current context.
class GridFrameBuffer {
public:
    GridFrameBuffer() = default;
    ~GridFrameBuffer();

    // Makes the buffer width x height pixels; false (logged once) when it cannot be made.
    bool prepare(int width, int height);

    unsigned int getFrameBuffer() const { return _frameBuffer; }
    unsigned int getTexture() const { return _texture; }
    int getWidth() const { return _width; }
    int getHeight() const { return _height; }

private:
    GridFrameBuffer(const GridFrameBuffer&) = delete;
    GridFrameBuffer& operator=(const GridFrameBuffer&) = delete;

    void release();

    const void* _context = nullptr;
    unsigned int _frameBuffer = 0;
    unsigned int _texture = 0;
    unsigned int _depthStencil = 0;
    int _width = 0;
    int _height = 0;
};

} // namespace tavik2d
