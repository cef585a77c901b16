// The reader of scene-editor scene files: one instance, not reference counted.
#pragma once

namespace tavikstudio {

class SceneReader {
public:
    static SceneReader* getInstance() {
        if (!instance) instance = new SceneReader();
        return instance;
    }
    static void destroyInstance() {
        delete instance;
        instance = nullptr;
    }
    virtual ~SceneReader() = default;

private:
    inline static SceneReader* instance = nullptr;
};

} // namespace tavikstudio
