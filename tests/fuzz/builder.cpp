// Fuzz target: builder files (node graphs with their properties, sequences and key frames), read
// into a node graph whose sequences then run (plainly, with tweens, and with the graph changing
// under them) and are shown.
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
    for (int i = 0; i < 4 && !reader->readUTF8().empty(); ++i) {
    }
    if (TVBAnimationManager* animations = reader->getAnimationManager()) {
        float tween = 0;
        for (TVBSequence* sequence : animations->getSequences()) {
            animations->runAnimationsForSequenceIdTweenDuration(sequence->sequenceId, tween);
            animations->update(0.25f);
            if (Sequence* sounds = animations->actionForSoundChannel(nullptr)) sounds->clone();
            if (Sequence* callbacks = animations->actionForCallbackChannel(sequence->getCallbackChannel()))
                callbacks->clone();
            animations->update(100.0f);
            tween = tween == 0 ? 0.1f : 0;
        }
        animations->getKeyframeCallbacks();
        animations->runAnimationsForSequenceIdTweenDuration(animations->getAutoPlaySequenceId(), 0.5f);
        // The graph changes while a sequence runs: a node moves its animations on and goes.
        if (root && !root->getChildren().empty()) {
            Node* first = root->getChildren().at(0);
            animations->moveAnimationsFromNode(first, root);
            animations->setBaseValue(Value(3), first, "opacity");
            root->removeAllChildren();
        }
        animations->update(0.3f);
    }
    fuzz::showNode(root);
    return 0;
}
