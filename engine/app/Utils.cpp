// Engine helpers that scripts reach through tv.utils.
#include "engine/app/Utils.h"

#include "engine/2d/Node.h"
#include "engine/app/Director.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/GLView.h"
#include "engine/platform/Image.h"
#include "engine/renderer/Renderer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <deque>
#include <utility>

namespace tavik2d::utils {

namespace {

struct Capture {
    std::function<void(bool, const std::string&)> callback;
    std::string fileName;
};

std::deque<Capture>& pendingCaptures() {
    static std::deque<Capture> captures;
    return captures;
}

// The window's pixels, rows from the top, opaque as the window shows them; empty without a view
// and a current context.
Image* readWindow() {
    GLView* view = Director::getInstance()->getOpenGLView();
    if (!view || !view->makeContextCurrent()) return nullptr;
    int width = 0, height = 0;  // the whole frame buffer once the view is current
    const std::vector<unsigned char> pixels = Renderer::readViewport(&width, &height, true);
    if (width <= 0 || height <= 0) return nullptr;
    const size_t row = static_cast<size_t>(width) * 4;
    std::vector<unsigned char> flipped(pixels.size());
    for (int y = 0; y < height; ++y)
        std::memcpy(&flipped[static_cast<size_t>(height - 1 - y) * row], &pixels[static_cast<size_t>(y) * row], row);
    auto* image = new Image();
    if (!image->initWithRawData(flipped.data(), static_cast<ssize_t>(flipped.size()), width, height, 8)) {
        image->release();
        return nullptr;
    }
    return image;
}

} // namespace

void takeCaptures() {
    if (pendingCaptures().empty()) return;
    // Callbacks may ask for more captures: those wait for the next frame.
    std::deque<Capture> captures;
    captures.swap(pendingCaptures());
    Image* image = readWindow();
    for (Capture& capture : captures) {
        FileUtils* files = FileUtils::getInstance();
        std::string path = capture.fileName;
        if (!path.empty() && !files->isAbsolutePath(path)) path = files->getWritablePath() + path;
        std::string lowerPath = path;
        std::transform(lowerPath.begin(), lowerPath.end(), lowerPath.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        auto endsWith = [&lowerPath](const char* suffix) {
            const size_t n = std::strlen(suffix);
            return lowerPath.size() >= n && lowerPath.compare(lowerPath.size() - n, n, suffix) == 0;
        };
        // Image writes by extension: a name without a known one becomes a PNG of that name.
        const bool known = endsWith(".png") || endsWith(".jpg") || endsWith(".jpeg");
        bool written = false;
        if (image && !capture.fileName.empty()) {
            if (known) {
                written = image->saveToFile(path, false);
            } else {
                const std::string temporary = path + ".png";
                written = image->saveToFile(temporary, false) && std::rename(temporary.c_str(), path.c_str()) == 0;
            }
        }
        if (!written) log("captureScreen: cannot write the frame to '%s'", capture.fileName.c_str());
        if (capture.callback) capture.callback(written, written ? path : capture.fileName);
    }
    if (image) image->release();
}

std::vector<Node*> findChildren(const Node& node, const std::string& name) {
    std::vector<Node*> found;
    node.enumerateChildren(name, [&found](Node* child) {
        found.push_back(child);
        return false;  // keep looking
    });
    return found;
}

void captureScreen(std::function<void(bool, const std::string&)> afterCaptured, const std::string& fileName) {
    pendingCaptures().push_back({std::move(afterCaptured), fileName});
}

} // namespace tavik2d::utils
