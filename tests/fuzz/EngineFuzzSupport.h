// What the fuzz targets of the engine's file readers share: the node a file became, shown for a
// few frames the way a game would show it, and pictures for the files that name one.
#pragma once

#include "engine/2d/Node.h"
#include "engine/app/Director.h"
#include "engine/platform/Image.h"
#include "engine/renderer/Renderer.h"
#include "tests/fuzz/FuzzSupport.h"

#include <vector>

namespace fuzz {

// Updates and draws the node (headless, the drawing commands are queued and dropped) so that what
// a reader stored is used as well as stored.
inline void showNode(tavik2d::Node* node) {
    if (!node) return;
    tavik2d::Renderer* renderer = tavik2d::Director::getInstance()->getRenderer();
    for (int frame = 0; frame < 3; ++frame) {
        node->update(0.25f);
        node->visit(renderer, tavik2d::Mat4::IDENTITY, 0);
        renderer->render();
        renderer->clean();
    }
}

// Writes a PNG picture of width x height pixels into the scratch folder and returns its path:
// opaque, grey with a light column every eighth pixel, for the readers whose files name a
// picture.
inline std::string writePicture(const std::string& name, int width, int height) {
    tavik2d::AutoreleasePool pool;
    std::vector<unsigned char> pixels(size_t(width) * size_t(height) * 4, 0xff);
    for (size_t i = 0; i < pixels.size(); i += 4) pixels[i] = pixels[i + 1] = (i / 4) % 8 == 0 ? 0xe0 : 0x60;
    tavik2d::Image* image = tavik2d::Image::create();
    image->initWithRawData(pixels.data(), ssize_t(pixels.size()), width, height, 8);
    const std::string path = Scratch::get().folder() + "/" + name;
    image->saveToFile(path, false);
    return path;
}

} // namespace fuzz
