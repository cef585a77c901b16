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

// One named group of triangles of a model: three corners per triangle, each with a position, a
// normal and texture coordinates (v = 0 at the image's top row), and the texture it is drawn
// with (a full path; empty for none). Skinned models carry per-corner bone weights too.
struct ModelMesh {
    std::string name;
    std::vector<Vec3> triangles;
    std::vector<Vec3> normals;
    std::vector<Vec2> texCoords;
    std::string texture;
    // Four bones and their weights per corner (indices into ModelData::bones); empty when the
    // model has no skin.
    std::vector<Vec4> boneIndices;
    std::vector<Vec4> boneWeights;
};

// A bone of a skinned model: its parent (-1 for a root) and its rest pose relative to it.
struct ModelBone {
    std::string name;
    int parent = -1;
    Vec3 translation;
    Vec3 rotation;  // degrees about x, y, z, applied in that order
};

// One key of an animation curve: where a bone stands relative to its parent at a time.
struct ModelKey {
    float time = 0;
    Vec3 translation;
    Vec3 rotation;
};

// A named clip: per bone (by index) its keys in time order.
struct ModelAnimation {
    std::string name;
    float duration = 0;
    std::map<int, std::vector<ModelKey>> curves;
};

// What a model file holds, shared between the reader, the sprite cache and the sprites.
struct ModelData {
    std::vector<ModelMesh> meshes;
    std::vector<ModelBone> bones;
    std::vector<ModelAnimation> animations;
};

// Reads the text model format (".obj" subset, described in the README): "v x y z" positions,
// "vt u v" texture coordinates (v = 0 at the image's bottom row), "vn x y z" normals, "f a b c ..."
// faces of "position[/texcoord[/normal]]" indices (from 1, negative ones counted from the end; a
// polygon is cut into a fan of triangles; corners without a normal get the face's), "o name" or
// "g name" to start a named group, "mtllib file" and "usemtl name" for the texture ("map_Kd") of
// the following faces. A skin section names bones ("bone name parent tx ty tz [rx ry rz]") and the
// bones that move each position ("vw bone weight ..."; one line per "v", in order); "anim name
// duration" starts a clip, whose "key bone time tx ty tz [rx ry rz]" lines are its curves.
// Other lines are skipped.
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
    // Whether the reader is one createBundle made and destroyBundle has not deleted yet.
    static bool isEngineBundle(const Bundle3D* bundle);
    // Every triangle vertex of the model at the path, in file order; empty when it cannot be read.
    static std::vector<Vec3> getTrianglesList(const std::string& path);
    // Parses model text; false (logged) when it holds an index out of range (a face's corner, a
    // bone's parent, a weight's or key's bone) or a malformed bone line. Material files named by
    // "mtllib" are read relative to `directory`; a texture that is missing is logged and left out.
    static bool parse(const std::string& text, ModelData* out, const std::string& directory = "");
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

} // namespace tavik2d
