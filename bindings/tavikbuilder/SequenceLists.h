// Sequence lists as the object lists the generated bindings convert: sequences have no Lua
// class, so the manager's list crosses as plain objects (whose push skips every sequence) and
// only the sequences among what a script hands in are kept.
#pragma once

#include "engine/builder/TVBAnimationManager.h"

namespace tavikbuilder {

inline tavik2d::Vector<tavik2d::Ref*> asObjects(const tavik2d::Vector<TVBSequence*>& sequences) {
    tavik2d::Vector<tavik2d::Ref*> objects;
    for (TVBSequence* sequence : sequences) objects.pushBack(sequence);
    return objects;
}

inline tavik2d::Vector<TVBSequence*> sequencesIn(const tavik2d::Vector<tavik2d::Ref*>& objects) {
    tavik2d::Vector<TVBSequence*> sequences;
    for (tavik2d::Ref* object : objects) {
        if (auto* sequence = dynamic_cast<TVBSequence*>(object)) sequences.pushBack(sequence);
    }
    return sequences;
}

} // namespace tavikbuilder
