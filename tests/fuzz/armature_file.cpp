// Fuzz target: armature files. The bytes are read as a JSON armature file; every armature it
// brought is built and shown while each of its movements plays (looping and once, with listeners
// that note what they hear), and the file is removed again.
#include "engine/studio/Studio.h"
#include "tests/fuzz/EngineFuzzSupport.h"
#include "tests/fuzz/FuzzSupport.h"

#include <string>
#include <vector>

using namespace tavikstudio;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tavik2d::AutoreleasePool pool;
    const std::string path = fuzz::Scratch::get().write("armature.ExportJson", data, size);
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    manager->addArmatureFileInfo(path);

    std::vector<std::string> names;
    for (auto& entry : manager->getArmatureDatas()) names.push_back(entry.first);
    size_t events = 0;
    for (const std::string& name : names) {
        Armature* armature = Armature::create(name);
        if (!armature) continue;
        ArmatureAnimation* animation = armature->getAnimation();
        animation->setMovementEventCallFunc([&events](Armature*, MovementEventType, const std::string&) { ++events; });
        animation->setFrameEventCallFunc([&events](Bone*, const std::string&, int, int) { ++events; });
        const int movements = static_cast<int>(animation->getMovementCount());
        for (int i = 0; i < movements && i < 8; ++i) {
            animation->playWithIndex(i, i % 2 ? 3 : -1, i % 3 == 0 ? 1 : -1);
            fuzz::showNode(armature);
            animation->gotoAndPause(i * 7);
            animation->gotoAndPlay(1);
            fuzz::showNode(armature);
        }
        armature->getBoneAtPoint(1, 1);
    }
    manager->removeArmatureFileInfo(path);
    ArmatureDataManager::destroyInstance();
    (void)events;
    return 0;
}
