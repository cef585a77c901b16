// Reading the text model format, and the cache of models by path.
#include "engine/3d/Bundle3D.h"

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

#include <cstdlib>
#include <set>
#include <sstream>

namespace tavik2d {

namespace {

// Readers that createBundle handed out and destroyBundle may delete; those still out when the
// program ends are deleted then.
struct EngineBundles {
    std::set<Bundle3D*> bundles;
    ~EngineBundles() {
        for (Bundle3D* bundle : bundles) delete bundle;
    }
};

std::set<Bundle3D*>& engineBundles() {
    static EngineBundles owned;
    return owned.bundles;
}

// A face index ("3", "3/1", "-1//2") as a position in 0..count-1; -1 when out of range.
long faceIndex(const std::string& token, size_t count) {
    const long index = std::strtol(token.c_str(), nullptr, 10);
    const long resolved = index < 0 ? static_cast<long>(count) + index : index - 1;
    return resolved >= 0 && resolved < static_cast<long>(count) ? resolved : -1;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Parsing

bool Bundle3D::parse(const std::string& text, ModelData* out) {
    if (!out) return false;
    out->meshes.clear();
    std::vector<Vec3> positions;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string word;
        if (!(words >> word)) continue;
        if (word == "v") {
            Vec3 p;
            words >> p.x >> p.y >> p.z;
            positions.push_back(p);
        } else if (word == "o" || word == "g") {
            std::string name;
            words >> name;
            out->meshes.push_back({name, {}});
        } else if (word == "f") {
            std::vector<Vec3> corners;
            std::string token;
            while (words >> token) {
                const long index = faceIndex(token, positions.size());
                if (index < 0) return false;
                corners.push_back(positions[static_cast<size_t>(index)]);
            }
            if (out->meshes.empty()) out->meshes.push_back({"", {}});
            std::vector<Vec3>& triangles = out->meshes.back().triangles;
            for (size_t i = 2; i < corners.size(); ++i) {
                triangles.push_back(corners[0]);
                triangles.push_back(corners[i - 1]);
                triangles.push_back(corners[i]);
            }
        }
    }
    return true;
}

std::shared_ptr<ModelData> Bundle3D::loadModel(const std::string& path) {
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = path.empty() ? std::string() : files->fullPathForFilename(path);
    if (fullPath.empty() || !files->isFileExist(fullPath)) {
        log("Bundle3D: cannot find the model '%s'", path.c_str());
        return nullptr;
    }
    auto model = std::make_shared<ModelData>();
    if (!parse(files->getStringFromFile(fullPath), model.get())) {
        log("Bundle3D: a face of '%s' names a vertex it does not have", path.c_str());
        return nullptr;
    }
    return model;
}

std::vector<Vec3> Bundle3D::getTrianglesList(const std::string& path) {
    std::vector<Vec3> vertices;
    if (auto model = loadModel(path)) {
        for (const ModelMesh& mesh : model->meshes) {
            vertices.insert(vertices.end(), mesh.triangles.begin(), mesh.triangles.end());
        }
    }
    return vertices;
}

// ---------------------------------------------------------------------------------------------
// The reader

Bundle3D* Bundle3D::createBundle() {
    auto* bundle = new Bundle3D();
    engineBundles().insert(bundle);
    return bundle;
}

void Bundle3D::destroyBundle(Bundle3D* bundle) {
    if (engineBundles().erase(bundle) == 0) {
        if (bundle) log("Bundle3D: destroyBundle refuses a reader that createBundle did not make");
        return;
    }
    delete bundle;
}

void Bundle3D::clear() {
    _path.clear();
    _model.reset();
}

bool Bundle3D::load(const std::string& path) {
    clear();
    _model = loadModel(path);
    if (!_model) return false;
    _path = path;
    return true;
}

bool Bundle3D::loadSkinData(const std::string&, SkinData*) { return false; }
bool Bundle3D::loadMaterials(MaterialDatas&) { return false; }
bool Bundle3D::loadNodes(NodeDatas&) { return false; }
bool Bundle3D::loadAnimationData(const std::string&, Animation3DData*) { return false; }

// ---------------------------------------------------------------------------------------------
// The cache

namespace {
Sprite3DCache* cacheInstance = nullptr;
}

Sprite3DCache* Sprite3DCache::getInstance() {
    if (!cacheInstance) cacheInstance = new Sprite3DCache();
    return cacheInstance;
}

void Sprite3DCache::destroyInstance() {
    delete cacheInstance;
    cacheInstance = nullptr;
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
