// Fuzz target: 3D particle scripts and their material files (the same bytes read as both), made
// into a system that emits, moves its particles under its affectors, is cloned and is drawn
// through its scene's camera.
#include "engine/2d/Scene.h"
#include "engine/app/Director.h"
#include "engine/particle3d/PUParticleSystem3D.h"
#include "engine/renderer/Renderer.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace tavik2d;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AutoreleasePool pool;
    const std::string path = fuzz::Scratch::get().write("fuzz.pu", data, size);
    fuzz::Scratch::get().write("fuzz.material", data, size);
    PUParticleSystem3D* system = PUParticleSystem3D::create(path);
    if (!system) return 0;
    Scene* scene = Scene::create();
    scene->addChild(system);
    system->startParticleSystem();
    system->forceEmission(nullptr, 50);
    Renderer* renderer = Director::getInstance()->getRenderer();
    for (float dt : {0.25f, 1.0f, 0.016f}) {
        system->update(dt);
        scene->render(renderer);
        renderer->clean();
    }
    if (PUParticleSystem3D* copy = system->clone()) {
        scene->addChild(copy);
        copy->update(0.5f);
    }
    system->setKeepLocal(!system->isKeepLocal());
    system->update(0.5f);
    return 0;
}
