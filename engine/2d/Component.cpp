// Components: the link to the owner.
#include "engine/2d/Component.h"

#include "engine/2d/Node.h"

namespace tavik2d {

void Component::setOwner(Node* owner) {
    _owner = owner;
}

} // namespace tavik2d
