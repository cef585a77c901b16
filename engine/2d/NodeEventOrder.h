// The scene graph's answers to the event dispatcher about nodes.
#pragma once

namespace tavik2d {

// Installs them for every dispatcher; each node's construction asks, the first one does it.
void installNodeEventOrder();

} // namespace tavik2d
