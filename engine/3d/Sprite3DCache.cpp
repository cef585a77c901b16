// The 3D sprite cache: models loaded on first use and kept by full path.
#include "engine/3d/Sprite3DCache.h"

#include "engine/3d/Bundle3D.h"
#include "engine/platform/FileUtils.h"

namespace tavik2d {

namespace {
Sprite3DCache* cacheInstance = nullptr;
}

Sprite3DCache* Sprite3DCache::getInstance() {
    if (!cacheInstance) cacheInstance = new Sprite3DCache();
    return cacheInstance;
}

void Sprite3DCache::destroyInstance() {
    // Scripts keep plain pointers to the shared cache: it is emptied, never deleted.
    if (cacheInstance) cacheInstance->removeAllSprite3DData();
}

std::shared_ptr<ModelData> Sprite3DCache::getSprite3DData(const std::string& key) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(key);
    auto found = _models.find(fullPath);
    if (found != _models.end()) return found->second;
    auto model = Bundle3D::loadModel(key);
    if (model) _models[fullPath] = model;
    return model;
}

void Sprite3DCache::removeSprite3DData(const std::string& key) {
    _models.erase(FileUtils::getInstance()->fullPathForFilename(key));
}

void Sprite3DCache::removeAllSprite3DData() { _models.clear(); }

} // namespace tavik2d
