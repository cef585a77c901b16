// Reading the text model format.
#include "engine/3d/Bundle3D.h"

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>
#include <sstream>

namespace tavik2d {

namespace {

// Readers that createBundle handed out and destroyBundle may delete; those still out when the
// program ends are deleted then.
struct EngineBundles {
    // Owns the readers in the set: a reader leaves it only through destroyBundle, so what this
    // destructor finds has not been deleted yet.
    std::set<Bundle3D*> bundles;
    ~EngineBundles() {
        for (Bundle3D* bundle : bundles) delete bundle;
    }
};

std::set<Bundle3D*>& engineBundles() {
    // A function-local static is built on the first call, so the set is ready whenever the first
    // reader is registered, whatever order other statics are built in.
    static EngineBundles owned;
    return owned.bundles;
}

// A 1-based index ("3", or "-1" counted from the end) as a position in 0..count-1; -1 when out
// of range or not wholly a whole number ("3x", "0x10").
long resolveIndex(const std::string& token, size_t count) {
    const char* first = token.data();
    const char* last = first + token.size();
    // std::from_chars takes a minus sign but no plus, so a leading plus is stepped over here.
    if (first != last && *first == '+') ++first;
    long index = 0;
    const auto [end, error] = std::from_chars(first, last, index);
    if (error != std::errc() || end != last) return -1;
    // With 8 entries, "3" gives 2, "-1" gives 7 and "-8" gives 0. "0" becomes -1, and "9" or "-9"
    // falls outside the range, so these three are refused.
    const long resolved = index < 0 ? static_cast<long>(count) + index : index - 1;
    return resolved >= 0 && resolved < static_cast<long>(count) ? resolved : -1;
}

// The path of a file named inside a model or material file: relative to that file's folder.
std::string besideFile(const std::string& directory, const std::string& name) {
    // The directory is joined without adding a separator, so it must end in a slash, as
    // directoryOf returns it. Absolute names pass through unchanged.
    if (name.empty() || name[0] == '/' || directory.empty()) return name;
    return directory + name;
}

// Keeps the final slash: "models/tree.obj" gives "models/", and a bare "tree.obj" gives an empty
// string.
std::string directoryOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The textures ("map_Kd") of the materials ("newmtl") of a material file, as full paths; a
// texture that cannot be found is logged and left out.
void readMaterials(const std::string& path, std::map<std::string, std::string>* textures) {
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(path);
    if (fullPath.empty() || !files->isFileExist(fullPath)) {
        log("Bundle3D: cannot find the material file '%s'", path.c_str());
        return;
    }
    std::istringstream lines(files->getStringFromFile(fullPath));
    std::string line, material;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string word;
        if (!(words >> word)) continue;
        if (word == "newmtl") {
            // The name stays current for the lines that follow, so a "map_Kd" is filed under the
            // last "newmtl" before it. A second texture for the same material replaces the first.
            words >> material;
        } else if (word == "map_Kd") {
            std::string name;
            words >> name;
            // Texture names are resolved against the material file's own folder, which may differ
            // from the model's.
            const std::string texture = files->fullPathForFilename(besideFile(directoryOf(fullPath), name));
            if (texture.empty() || !files->isFileExist(texture)) {
                log("Bundle3D: the texture '%s' of the material '%s' is missing", name.c_str(), material.c_str());
                continue;
            }
            (*textures)[material] = texture;
        }
    }
}

// What reading a number of a line found.
enum class Number { Read, Missing, Malformed };

// The next word of the line as a number. Malformed: a word that is not wholly a decimal number
// ("0x10", "--5", "12abc"), and nan, an infinity or a number beyond a float, which no model may
// hold (the places built from it would not be numbers either).
Number readNumber(std::istringstream& words, float* out) {
    std::string token;
    if (!(words >> token)) return Number::Missing;
    const char* first = token.data();
    const char* last = first + token.size();
    // A word read by >> holds at least one character, so looking at the first one is in bounds.
    if (*first == '+') ++first;
    float value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    // from_chars also accepts "inf" and "nan", which is why isfinite is checked as well. Trailing
    // characters show as end stopping short of last: "12abc" stops at the "a". On failure out
    // keeps its old value.
    if (error != std::errc() || end != last || !std::isfinite(value)) return Number::Malformed;
    *out = value;
    return Number::Read;
}

// Reads up to count numbers into out; those missing at the end of the line stay as they are.
Number readNumbers(std::istringstream& words, float* out, int count) {
    // Returns Read even when the line runs out early, so callers need only test for Malformed: "v
    // 1 2" leaves the third number at the 0 the caller set.
    for (int i = 0; i < count; ++i) {
        const Number read = readNumber(words, &out[i]);
        if (read == Number::Malformed) return read;
        if (read == Number::Missing) break;
    }
    return Number::Read;
}

// Reads "tx ty tz [rx ry rz]" (what follows "bone name parent" or "key bone time"): Missing
// without a whole translation.
Number readPose(std::istringstream& words, Vec3* translation, Vec3* rotation) {
    float t[3] = {0, 0, 0}, r[3] = {0, 0, 0};
    // All three translation numbers are required, so the first one missing or malformed ends the
    // read before either output is written.
    for (float& value : t) {
        const Number read = readNumber(words, &value);
        if (read != Number::Read) return read;
    }
    translation->set(t[0], t[1], t[2]);
    int turned = 0;
    for (float& value : r) {
        const Number read = readNumber(words, &value);
        if (read == Number::Malformed) return read;
        if (read == Number::Missing) break;
        ++turned;
    }
    // A rotation counts only when all three angles are there. With one or two, the line is still
    // accepted and the caller's rotation is left as it was.
    if (turned == 3) rotation->set(r[0], r[1], r[2]);
    return Number::Read;
}

// A model is text: a byte that no text holds (a NUL, a control character other than spacing),
// as every picture or sound has, means the file is something else.
size_t firstNonTextByte(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        // Through a signed char, bytes from 0x80 up would be negative and fall under 0x20, so
        // UTF-8 names would be refused. The cast keeps them allowed.
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r' && byte != '\f' && byte != '\v') return i;
        if (byte == 0x7f) return i;
    }
    return std::string::npos;
}

// Compares names in order and returns the first match, so when two bones share a name, parents,
// weights and keys all refer to the earlier one.
int boneNamed(const std::vector<ModelBone>& bones, const std::string& name) {
    for (size_t i = 0; i < bones.size(); ++i)
        if (bones[i].name == name) return static_cast<int>(i);
    return -1;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Parsing

bool Bundle3D::parse(const std::string& text, ModelData* out, const std::string& directory) {
    // The output is reset before reading, so nothing of an earlier model remains. After a failure
    // it may hold the part read so far, and callers should discard it, as loadModel does.
    if (!out) return false;
    *out = ModelData();
    std::vector<Vec3> positions, normals;
    std::vector<Vec2> texCoords;
    std::vector<Vec4> weightBones, weights;  // per position, from "vw" lines
    std::map<std::string, std::string> materials;
    std::string texture;  // of the faces that follow
    // Points into out->animations, whose elements may move when it grows, so it is set again after
    // each push. Null until the first "anim" line.
    ModelAnimation* clip = nullptr;
    auto fail = [](const char* what, size_t lineNumber) {
        log("Bundle3D: %s on line %zu", what, lineNumber);
        return false;
    };
    const char* const malformed = "a number that is not one (or not finite, or beyond a float)";
    // The whole text is checked before any line is parsed, so a binary file is refused with one
    // message rather than by whichever line happens to break.
    const size_t binary = firstNonTextByte(text);
    if (binary != std::string::npos) {
        log("Bundle3D: not a text model (byte %zu is no text)", binary);
        return false;
    }
    // A new mesh takes the texture in force at that moment, so a "usemtl" placed before the "o" or
    // "g" line still applies to the group.
    auto startMesh = [&](const std::string& name) {
        out->meshes.push_back(ModelMesh());
        out->meshes.back().name = name;
        out->meshes.back().texture = texture;
    };
    std::istringstream lines(text);
    std::string line;
    size_t lineNumber = 0;
    while (std::getline(lines, line)) {
        ++lineNumber;
        std::istringstream words(line);
        std::string word;
        if (!(words >> word)) continue;
        if (word == "v" || word == "vt" || word == "vn") {
            float v[3] = {0, 0, 0};
            if (readNumbers(words, v, word == "vt" ? 2 : 3) == Number::Malformed) return fail(malformed, lineNumber);
            if (word == "v") positions.push_back(Vec3(v[0], v[1], v[2]));
            // The file counts v from the image's bottom row and ModelMesh from its top, so v is
            // flipped: 0.25 becomes 0.75.
            if (word == "vt") texCoords.push_back(Vec2(v[0], 1 - v[1]));
            if (word == "vn") normals.push_back(Vec3(v[0], v[1], v[2]).getNormalized());
        } else if (word == "o" || word == "g") {
            std::string name;
            words >> name;
            startMesh(name);
        } else if (word == "mtllib") {
            std::string name;
            words >> name;
            readMaterials(besideFile(directory, name), &materials);
        } else if (word == "usemtl") {
            std::string name;
            words >> name;
            auto found = materials.find(name);
            if (found == materials.end()) log("Bundle3D: no texture for the material '%s'", name.c_str());
            // An unknown material clears the texture rather than leaving the previous material's
            // on the faces that follow.
            texture = found == materials.end() ? std::string() : found->second;
            // A group whose faces change material goes on as a second mesh of the same name.
            if (!out->meshes.empty() && out->meshes.back().triangles.empty()) {
                // The mesh has no faces yet, so it can take the new texture itself instead of
                // staying behind as an empty mesh.
                out->meshes.back().texture = texture;
            } else if (!out->meshes.empty()) {
                startMesh(out->meshes.back().name);
            }
        } else if (word == "f") {
            struct Corner {
                long position, texCoord, normal;
            };
            std::vector<Corner> corners;
            std::string token;
            while (words >> token) {
                Corner corner{-1, -1, -1};
                const size_t slash1 = token.find('/');
                // Without a slash, slash1 is npos and substr takes the whole token. Only positions
                // read so far count, so a face must come after its vertices, and negative indices
                // count back from the latest one.
                corner.position = resolveIndex(token.substr(0, slash1), positions.size());
                if (corner.position < 0) return fail("a face names a vertex the model does not have", lineNumber);
                if (slash1 != std::string::npos) {
                    const size_t slash2 = token.find('/', slash1 + 1);
                    // For "3/5/7" the slashes are at 1 and 3, so t is "5". For "3//7" t is empty
                    // and the corner keeps texCoord -1, which emit turns into default coordinates.
                    const std::string t = token.substr(slash1 + 1, slash2 == std::string::npos ? std::string::npos
                                                                                              : slash2 - slash1 - 1);
                    // A model without any texture coordinates or normals keeps its faces' parts
                    // for them unread, as readers of positions only always did.
                    if (!t.empty() && !texCoords.empty() && (corner.texCoord = resolveIndex(t, texCoords.size())) < 0)
                        return fail("a face names texture coordinates the model does not have", lineNumber);
                    if (slash2 != std::string::npos && slash2 + 1 < token.size() && !normals.empty() &&
                        (corner.normal = resolveIndex(token.substr(slash2 + 1), normals.size())) < 0)
                        return fail("a face names a normal the model does not have", lineNumber);
                }
                corners.push_back(corner);
            }
            // Points and lines given as faces add no triangles, but their indices were already
            // checked above, so a bad one still refuses the model.
            if (corners.size() < 3) continue;
            // Faces that come before any "o" or "g" line go into an unnamed mesh, so back() below
            // has an element to return.
            if (out->meshes.empty()) startMesh("");
            ModelMesh& mesh = out->meshes.back();
            // Only "vw" lines already read count, so the skin section must come before the faces
            // it moves.
            const bool skinned = !weights.empty();
            Vec3 faceNormal;
            // The cross product of the edges from corner 0 to corners 1 and 2 gives one normal for
            // the whole polygon. Corners (0,0,0), (1,0,0), (0,1,0) give (0,0,1), so the winding
            // decides which way it points.
            Vec3::cross(positions[size_t(corners[1].position)] - positions[size_t(corners[0].position)],
                        positions[size_t(corners[2].position)] - positions[size_t(corners[0].position)], &faceNormal);
            faceNormal.normalize();
            // Appends one corner to the parallel arrays of the mesh. Positions, normals and
            // texture coordinates grow together, so one index fits all three.
            auto emit = [&](const Corner& c) {
                mesh.triangles.push_back(positions[size_t(c.position)]);
                mesh.normals.push_back(c.normal >= 0 ? normals[size_t(c.normal)] : faceNormal);
                mesh.texCoords.push_back(c.texCoord >= 0 ? texCoords[size_t(c.texCoord)] : Vec2());
                if (!skinned) return;
                // A position past the last "vw" line has no weights of its own. It still adds an
                // entry, so the bone arrays gain one item for each corner of a skinned face.
                const bool weighted = size_t(c.position) < weights.size();
                mesh.boneIndices.push_back(weighted ? weightBones[size_t(c.position)] : Vec4());
                mesh.boneWeights.push_back(weighted ? weights[size_t(c.position)] : Vec4());
            };
            // Fans out from corner 0: a quad 0 1 2 3 becomes 0 1 2 and 0 2 3. A polygon of n
            // corners gives n - 2 triangles and keeps its winding.
            for (size_t i = 2; i < corners.size(); ++i) {
                emit(corners[0]);
                emit(corners[i - 1]);
                emit(corners[i]);
            }
        } else if (word == "bone") {
            ModelBone bone;
            std::string parent;
            const Number pose = words >> bone.name >> parent ? readPose(words, &bone.translation, &bone.rotation)
                                                             : Number::Missing;
            if (pose == Number::Malformed) return fail(malformed, lineNumber);
            if (pose == Number::Missing) return fail("a bone line needs a name, a parent and a translation", lineNumber);
            // The bone is not in the list yet, so it cannot be its own parent, and each parent has
            // a lower index than its children. One pass in index order therefore meets parents
            // first, and no cycle can form.
            if (parent != "-" && (bone.parent = boneNamed(out->bones, parent)) < 0)
                return fail("a bone names a parent that is not defined before it", lineNumber);
            out->bones.push_back(bone);
        } else if (word == "vw") {
            float bones[4] = {0, 0, 0, 0}, amounts[4] = {0, 0, 0, 0};
            std::string name;
            float amount = 0;
            // Reads pairs of bone and weight until the line ends. Pairs after the fourth are still
            // checked for a valid number and a known bone, but not stored. A last name without a
            // weight is dropped.
            for (int i = 0; words >> name; ++i) {
                const Number read = readNumber(words, &amount);
                if (read == Number::Malformed) return fail(malformed, lineNumber);
                if (read == Number::Missing) break;
                const int bone = boneNamed(out->bones, name);
                if (bone < 0) return fail("a vertex weight names a bone that is not defined", lineNumber);
                if (i < 4) {
                    bones[i] = float(bone);
                    amounts[i] = amount;
                }
            }
            // Each "vw" line adds one entry, even without pairs, so entry n goes on belonging to
            // position n. Bone indices are held as floats, and unused slots are bone 0 with weight
            // 0.
            weightBones.push_back(Vec4(bones[0], bones[1], bones[2], bones[3]));
            weights.push_back(Vec4(amounts[0], amounts[1], amounts[2], amounts[3]));
        } else if (word == "anim") {
            ModelAnimation animation;
            words >> animation.name;
            if (readNumber(words, &animation.duration) == Number::Malformed) return fail(malformed, lineNumber);
            // A negative duration becomes 0; a missing one is already 0.
            if (!(animation.duration >= 0)) animation.duration = 0;
            out->animations.push_back(animation);
            clip = &out->animations.back();
        } else if (word == "key") {
            std::string name;
            ModelKey key;
            // Starts as Missing so that a key before any "anim" line, or one without a bone name,
            // ends in the same error as a key cut short.
            Number read = Number::Missing;
            if (clip && words >> name && (read = readNumber(words, &key.time)) == Number::Read)
                read = readPose(words, &key.translation, &key.rotation);
            if (read == Number::Malformed) return fail(malformed, lineNumber);
            if (read == Number::Missing)
                return fail("a key line needs a clip, a bone, a time and a translation", lineNumber);
            const int bone = boneNamed(out->bones, name);
            if (bone < 0) return fail("a key names a bone that is not defined", lineNumber);
            std::vector<ModelKey>& curve = clip->curves[bone];
            // Keeps each curve in time order whatever the order of the lines: a key at 1 goes
            // between those at 0 and 2. A key at a time already present goes after it, so equal
            // times stay in file order.
            auto at = std::upper_bound(curve.begin(), curve.end(), key.time,
                                       [](float t, const ModelKey& k) { return t < k.time; });
            curve.insert(at, key);
        }
    }
    // Text without any known line also gets here, giving an empty model and true.
    return true;
}

std::shared_ptr<ModelData> Bundle3D::loadModel(const std::string& path) {
    FileUtils* files = FileUtils::getInstance();
    // An empty path is not looked up and goes straight to the "cannot find" branch.
    const std::string fullPath = path.empty() ? std::string() : files->fullPathForFilename(path);
    if (fullPath.empty() || !files->isFileExist(fullPath)) {
        log("Bundle3D: cannot find the model '%s'", path.c_str());
        return nullptr;
    }
    auto model = std::make_shared<ModelData>();
    // The folder comes from the full path, so "mtllib" names are resolved beside the file actually
    // found through the search paths.
    if (!parse(files->getStringFromFile(fullPath), model.get(), directoryOf(fullPath))) {
        log("Bundle3D: the model '%s' is refused", path.c_str());
        return nullptr;
    }
    return model;
}

// Reads and parses the file again on each call and joins the meshes in order. Three consecutive
// entries make one triangle.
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
    // Registering the reader is what lets destroyBundle accept it later.
    engineBundles().insert(bundle);
    return bundle;
}

void Bundle3D::destroyBundle(Bundle3D* bundle) {
    // Looks the pointer up by value without reading through it, so a pointer to a reader already
    // deleted can be passed here. The entry goes before the delete. Null is refused without a log
    // line.
    if (engineBundles().erase(bundle) == 0) {
        if (bundle) log("Bundle3D: destroyBundle refuses a reader that createBundle did not make");
        return;
    }
    delete bundle;
}

bool Bundle3D::isEngineBundle(const Bundle3D* bundle) {
    // The set holds non-const pointers, so the cast is needed for the lookup alone; the reader is
    // not changed.
    return bundle && engineBundles().count(const_cast<Bundle3D*>(bundle)) > 0;
}

void Bundle3D::clear() {
    _path.clear();
    // Gives up only this reader's share: a model still held by others through its shared_ptr lives
    // on.
    _model.reset();
}

bool Bundle3D::load(const std::string& path) {
    // Clearing first means a failed load leaves no path or model from the one before.
    clear();
    _model = loadModel(path);
    if (!_model) return false;
    // Keeps the path as the caller gave it, not the full path it resolved to.
    _path = path;
    return true;
}

// These four read nothing and leave their output arguments untouched; what parse finds is reached
// through getModel.
bool Bundle3D::loadSkinData(const std::string&, SkinData*) { return false; }
bool Bundle3D::loadMaterials(MaterialDatas&) { return false; }
bool Bundle3D::loadNodes(NodeDatas&) { return false; }
bool Bundle3D::loadAnimationData(const std::string&, Animation3DData*) { return false; }

} // namespace tavik2d
