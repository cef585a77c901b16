// Engine helpers that scripts reach through tv.utils.
#include "engine/base/Utils.h"

#include "engine/2d/Node.h"

namespace tavik2d::utils {

std::vector<Node*> findChildren(const Node& node, const std::string& name) {
    std::vector<Node*> found;
    node.enumerateChildren(name, [&found](Node* child) {
        found.push_back(child);
        return false;  // keep looking
    });
    return found;
}

} // namespace tavik2d::utils
