// What a node tells the actions that name it as their original target when it dies.
#pragma once

namespace tavik2d {

class Node;

// Every action whose original target is the node forgets it (the node is dying).
void forgetActionOriginalTarget(Node* node);

} // namespace tavik2d
