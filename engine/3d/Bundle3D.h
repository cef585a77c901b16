// The reader of 3D model files, and the loaded data that sprites and meshes are built from.
#pragma once

#include "engine/base/Vec.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tavik2d {

// Records of model-file sections that the supported format does not carry; the loaders that
// fill them report false.
struct SkinData {};
struct MaterialDatas {};
struct NodeDatas {};
struct Animation3DData {};

// One named group of triangles of a model: three positions per triangle.
struct ModelMesh {
    std::string name;
    std::vector<Vec3> triangles;
};

// What a model file holds, shared between the reader, the sprite cache and the sprites.
struct ModelData {
    std::vector<ModelMesh> meshes;
};

// Reads the text model format (".obj" subset): "v x y z" positions, "f a b c ..." faces (indices
// from 1, negative ones counted from the end, "/texture/normal" parts ignored; a polygon is cut
// into a fan of triangles), "o name" or "g name" to start a named group. Other lines are skipped.
//
// A reader is not reference counted: one made by createBundle is the engine's and is deleted only
// by destroyBundle; one made with `new` belongs to whoever made it.
class Bundle3D {
public:
    Bundle3D() = default;
    virtual ~Bundle3D() = default;

    static Bundle3D* createBundle();
    // Deletes a reader that createBundle made; any other pointer (null, a reader made elsewhere)
    // is refused and logged, so no reader is deleted twice.
    static void destroyBundle(Bundle3D* bundle);
    // Every triangle vertex of the model at the path, in file order; empty when it cannot be read.
    static std::vector<Vec3> getTrianglesList(const std::string& path);
    // Parses model text; false when it holds a face with an index out of range.
    static bool parse(const std::string& text, ModelData* out);
    // The model at the path (search paths apply); null when missing or malformed.
    static std::shared_ptr<ModelData> loadModel(const std::string& path);

    virtual void clear();
    // Reads the model; false (and the reader cleared) when it is missing or malformed.
    virtual bool load(const std::string& path);

    bool loadSkinData(const std::string& id, SkinData* skindata);
    bool loadMaterials(MaterialDatas& materialdatas);
    bool loadNodes(NodeDatas& nodedatas);
    bool loadAnimationData(const std::string& id, Animation3DData* animationdata);

    const std::string& getPath() const { return _path; }
    const std::shared_ptr<ModelData>& getModel() const { return _model; }

protected:
    std::string _path;
    std::shared_ptr<ModelData> _model;
};

// The engine's cache of loaded models by full path. Not reference counted.
class Sprite3DCache {
public:
    static Sprite3DCache* getInstance();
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
