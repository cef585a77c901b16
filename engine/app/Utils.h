// Engine helpers that scripts reach through tv.utils.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tavik2d {

class Node;

namespace utils {

// Every descendant of node that matches name, in the order Node::enumerateChildren finds them
// (the same name syntax: "//" searches recursively, ".." moves up).
std::vector<Node*> findChildren(const Node& node, const std::string& name);

// Once the frame being made is drawn, reads the window's frame buffer back and writes it to
// fileName (PNG unless the name ends in .jpg or .jpeg; a relative name goes under the writable
// path), then calls afterCaptured once with whether the file was written and its path (the name
// as given when nothing could be read). Captures asked for in one frame are taken in order.
void captureScreen(std::function<void(bool succeeded, const std::string& outputFile)> afterCaptured,
                   const std::string& fileName);
// Takes the captures asked for so far: the director calls it once each frame is drawn, after the
// frame's after-draw listeners (a script's listeners, which it may remove, never carry it).
void takeCaptures();

} // namespace utils
} // namespace tavik2d
