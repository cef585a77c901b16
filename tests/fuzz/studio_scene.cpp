// Fuzz target: scene-editor scene files. The bytes are read as a scene file with each attach type;
// every node made is heard, the tree is shown (its components entering and leaving with it) and
// looked through by tag.
#include "engine/studio/SceneReader.h"
#include "tests/fuzz/EngineFuzzSupport.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace tavik2d;
using tavikstudio::SceneReader;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AutoreleasePool pool;
    const std::string path = fuzz::Scratch::get().write("scene.json", data, size);
    SceneReader* reader = SceneReader::getInstance();
    size_t heard = 0;
    reader->setTarget([&heard](Ref*, void*) { ++heard; });
    for (auto type : {SceneReader::AttachComponentType::EMPTY_NODE, SceneReader::AttachComponentType::RENDER_NODE}) {
        Node* scene = reader->createNodeWithSceneFile(path, type);
        if (!scene) continue;
        scene->onEnter();
        fuzz::showNode(scene);
        reader->getNodeByTag(1);
        scene->onExit();
    }
    SceneReader::destroyInstance();
    (void)heard;
    return 0;
}
