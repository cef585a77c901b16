// Fuzz target: builder files (node graphs with sequences), read into a node graph whose sequences
// are then run and shown.
#include "engine/builder/TVBAnimationManager.h"
#include "engine/builder/TVBReader.h"
#include "tests/fuzz/EngineFuzzSupport.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace tavik2d;
using namespace tavikbuilder;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AutoreleasePool pool;
    const std::string path = fuzz::Scratch::get().write("graph.tvbi", data, size);
    auto* reader = new TVBReader(NodeLoaderLibrary::getInstance());
    reader->autorelease();
    Node* root = reader->readNodeGraphFromFile(path.c_str(), nullptr, Size(480, 320));
    if (TVBAnimationManager* animations = reader->getAnimationManager()) {
        for (TVBSequence* sequence : animations->getSequences()) {
            animations->runAnimationsForSequenceIdTweenDuration(sequence->sequenceId, 0.1f);
            animations->update(0.25f);
            animations->update(100.0f);
        }
        animations->getKeyframeCallbacks();
        animations->runAnimationsForSequenceIdTweenDuration(animations->getAutoPlaySequenceId(), 0);
    }
    fuzz::showNode(root);
    return 0;
}
