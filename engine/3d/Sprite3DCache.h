// The 3D sprite cache: loaded models by full path.
#pragma once

#include "engine/3d/Bundle3D.h"

#include <cstddef>
#include <map>
#include <memory>
#include <string>

namespace tavik2d {

// The engine's cache of loaded models by full path. Not reference counted.
class Sprite3DCache {
public:
    static Sprite3DCache* getInstance();
    // Empties the shared cache; the instance itself lives on (scripts hold it).
    static void destroyInstance();

    Sprite3DCache() = default;
    virtual ~Sprite3DCache() = default;

    // The cached model of a path, loading and caching it on first use; null when unreadable.
    std::shared_ptr<ModelData> getSprite3DData(const std::string& key);
    void removeSprite3DData(const std::string& key);
    void removeAllSprite3DData();
    size_t size() const { return _models.size(); }

private:
    std::map<std::string, std::shared_ptr<ModelData>> _models;
};

} // namespace tavik2d
