// 3D animation clips: the curves of a model file's clip.
#include "engine/3d/Animation3D.h"

#include "engine/3d/Sprite3DCache.h"
#include "engine/base/CreateFunc.h"
#include "engine/platform/FileUtils.h"

namespace tavik2d {

// ---------------------------------------------------------------------------------------------
// Animation3D

Animation3D* Animation3D::create(const std::string& filename, const std::string& animationName) {
    return createWith<Animation3D>([&](Animation3D* animation) {
        return animation->initWithFile(filename, animationName);
    });
}

// A missing file returns false before any member is written, so a failed call leaves the
// previously loaded clip as it was.
bool Animation3D::initWithFile(const std::string& filename, const std::string& animationName) {
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = filename.empty() ? std::string() : files->fullPathForFilename(filename);
    if (fullPath.empty() || !files->isFileExist(fullPath)) return false;
    _name = animationName;
    _duration = 0;
    // Reset before the search, so that a load finding no clip leaves getClip null instead of the
    // earlier curves.
    _model.reset();
    _clip = -1;
    // Only a model file can hold curves; anything else is an empty clip.
    std::shared_ptr<ModelData> model = Sprite3DCache::getInstance()->getSprite3DData(filename);
    if (!model) return true;
    for (size_t i = 0; i < model->animations.size(); ++i) {
        // With clips "idle" and "run", "run" stops at index 1, while an empty name stops at index
        // 0 and _name becomes "idle". Among duplicate names the first wins.
        if (animationName.empty() || model->animations[i].name == animationName) {
            _model = model;
            _clip = int(i);
            _duration = model->animations[i].duration;
            if (_name.empty()) _name = model->animations[i].name;
            break;
        }
    }
    // Finding no match still succeeds: _name keeps the requested name, and Animate3D::update
    // returns early on the null clip.
    return true;
}

// The pointer leads into the vector owned by _model, so it must not outlive this object's hold on
// that model.
const ModelAnimation* Animation3D::getClip() const {
    return _model && _clip >= 0 && size_t(_clip) < _model->animations.size() ? &_model->animations[size_t(_clip)]
                                                                              : nullptr;
}

bool Animation3D::init(const Animation3DData&) {
    _duration = 0;
    return true;
}

} // namespace tavik2d
