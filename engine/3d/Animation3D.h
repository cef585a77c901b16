// A 3D animation clip: the bone curves of a model file's clip.
#pragma once

#include "engine/3d/Bundle3D.h"
#include "engine/base/CreateFunc.h"
#include "engine/base/Ref.h"

#include <memory>
#include <string>

namespace tavik2d {

// A clip of bone curves, read from a model file's "anim" section (see Bundle3D.h): the clip of
// the given name, or the file's first one for an empty name. A file without such a clip gives an
// empty clip, with a duration of 0.
class Animation3D : public Ref {
public:
    TV_CREATE_PLAIN(Animation3D)
    // Null when the file cannot be found.
    static Animation3D* create(const std::string& filename, const std::string& animationName = "");

    bool initWithFile(const std::string& filename, const std::string& animationName);
    bool init(const Animation3DData& data);
    float getDuration() const { return _duration; }
    const std::string& getName() const { return _name; }
    // The curves; null for an empty clip.
    const ModelAnimation* getClip() const;

protected:
    float _duration = 0;
    std::string _name;
    std::shared_ptr<ModelData> _model;  // holds the clip
    int _clip = -1;
};

} // namespace tavik2d
