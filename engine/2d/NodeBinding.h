// The scene graph's answers to program states about the nodes bound to them.
#pragma once

namespace tavik2d {

// Installs the face through which program states hold and read their bound nodes
// (renderer/BoundNode.h); the first node made calls it.
void installNodeBinding();

} // namespace tavik2d
