// A link from a part to the object that made it, which the part does not keep alive: it reads as
// null once the owner is gone, even while scripts still hold the part.
#pragma once

#include <memory>

namespace tavikstudio {

// What an owner holds for its parts to link to.
template <class T>
class OwnerAnchor {
public:
    explicit OwnerAnchor(T* owner) : _self(std::make_shared<T*>(owner)) {}
    OwnerAnchor(const OwnerAnchor&) = delete;
    OwnerAnchor& operator=(const OwnerAnchor&) = delete;

    std::weak_ptr<T*> link() const { return _self; }

private:
    std::shared_ptr<T*> _self;
};

template <class T>
class OwnerLink {
public:
    OwnerLink() = default;
    explicit OwnerLink(const OwnerAnchor<T>* anchor) { reset(anchor); }

    void reset(const OwnerAnchor<T>* anchor) {
        if (anchor) {
            _link = anchor->link();
        } else {
            _link.reset();
        }
    }
    T* get() const {
        std::shared_ptr<T*> owner = _link.lock();
        return owner ? *owner : nullptr;
    }

private:
    std::weak_ptr<T*> _link;
};

} // namespace tavikstudio
