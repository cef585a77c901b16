// Reading a skeleton file: both layouts of skins, curves and timeline names, checked as it goes.
#include "engine/spine/SkeletonData.h"

#include "engine/base/JsonText.h"
#include "engine/base/Log.h"
#include "engine/base/NumberCast.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace spine {

// ---------------------------------------------------------------------------------------------
// Lookups and curves

const Attachment* Skin::find(int slot, const std::string& key) const {
    // The slot index is part of the key, so the same name can mean different attachments in
    // different slots. The pointer leads into the skin's own map and lasts only as long as that
    // entry.
    auto it = attachments.find({slot, key});
    return it == attachments.end() ? nullptr : &it->second;
}

// A linear search whose result is an index into bones, the same index that BoneData's parent and
// the timelines' targets use. -1 means no such bone.
int SkeletonData::findBone(const std::string& name) const {
    for (size_t i = 0; i < bones.size(); ++i) {
        if (bones[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

int SkeletonData::findSlot(const std::string& name) const {
    for (size_t i = 0; i < slots.size(); ++i) {
        if (slots[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

// The first skin of the name wins. The pointer leads into the skins vector, so it must not be kept
// across anything that adds a skin.
const Skin* SkeletonData::findSkin(const std::string& name) const {
    for (const Skin& skin : skins) {
        if (skin.name == name) return &skin;
    }
    return nullptr;
}

// Names are not made unique while reading, so of two animations with one name only the first can
// be found here.
const Animation* SkeletonData::findAnimation(const std::string& name) const {
    for (const Animation& animation : animations) {
        if (animation.name == name) return &animation;
    }
    return nullptr;
}

const EventData* SkeletonData::findEvent(const std::string& name) const {
    for (const EventData& event : events) {
        if (event.name == name) return &event;
    }
    return nullptr;
}

// Turns the fraction of time passed between two keys into the fraction of the value's change.
// Stepped gives 0 throughout, which holds the earlier key's value until the next key is reached.
float Curve::at(float p) const {
    if (kind == Stepped) return 0;
    if (kind == Linear) return p;
    // x(s) rises from 0 to 1 (its control points lie within 0..1): find s where x(s) = p.
    auto bezier = [](float a, float b, float s) {
        const float r = 1 - s;
        return 3 * r * r * s * a + 3 * r * s * s * b + s * s * s;
    };
    float low = 0, high = 1, s = p;
    // Bisection needs x(s) to rise steadily, which holds while cx1 and cx2 lie within 0..1.
    // Twenty-four halvings narrow s to about 6e-8. With control points (0, 0) and (1, 0), p = 0.5
    // leads to s = 0.5 and a result of 0.125, a slow start.
    for (int i = 0; i < 24; ++i) {
        s = (low + high) / 2;
        if (bezier(cx1, cx2, s) < p) low = s; else high = s;
    }
    return bezier(cy1, cy2, s);
}

// Gives false and leaves the value untouched before the first key or without keys, so the caller
// can keep the pose it has. The comparison is written negated so that a time that is not a number
// is refused too.
bool ValueTimeline::valueAt(float t, float* value) const {
    if (times.empty() || !(t >= times.front())) return false;
    // Finds the last key at or before t. Of several keys at one time the last is taken, so the
    // next key is strictly later than t and the division below cannot be by zero.
    const size_t i = size_t(std::upper_bound(times.begin(), times.end(), t) - times.begin()) - 1;
    // From the last key on its value is held; its curve is not used, as there is no key to move
    // towards.
    if (i + 1 >= times.size()) {
        *value = values[i];
        return true;
    }
    float change = values[i + 1] - values[i];
    // Takes the shorter way round: from 170 to -170 the plain change is -340, which becomes 20, so
    // the angle passes 180 instead of turning back through 0.
    if (wrapKeys) change = std::remainder(change, 360.0f);
    const float p = (t - times[i]) / (times[i + 1] - times[i]);
    *value = values[i] + change * curves[i].at(p);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Reading

namespace {

using Json = rapidjson::Value;

// More faults than this in one file are counted, not each logged.
constexpr int kMaxFaultLines = 20;
// The drawing-order keys of all animations hold this many slots at most: a key that reorders
// keeps the order of every slot, so a file of many slots and many such keys would hold their
// product (gigabytes from a megabyte).
constexpr size_t kMostDrawOrderSlots = size_t(1) << 22;

// A null result stands for an absent member; the readers below test for it before using the value.
const Json* member(const Json& object, const char* key) { return tavik2d::jsonMember(object, key); }

// Parses "RRGGBBAA" or "RRGGBB" (alpha FF).
bool parseColor(const Json* value, Color* out) {
    // The output is written only when the whole text has been understood, so on false the caller's
    // colour is unchanged.
    if (!value || !value->IsString()) return false;
    const std::string text = value->GetString();
    if (text.size() != 8 && text.size() != 6) return false;
    // Starting from 1 gives the six-digit form its full alpha, as the loop then fills only three
    // channels.
    float channels[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < text.size() / 2; ++i) {
        const std::string pair = text.substr(i * 2, 2);
        char* end = nullptr;
        const long v = std::strtol(pair.c_str(), &end, 16);
        // strtol would accept a leading space or sign, as in " F" or "-1", so the first character
        // is checked by itself; the end check catches a bad second character, as in "1G".
        if (*end != '\0' || !std::isxdigit(static_cast<unsigned char>(pair[0]))) return false;
        // Two digits cover 0 to 255, mapped onto 0..1: "80" is 128 and gives about 0.502.
        channels[i] = float(v) / 255.0f;
    }
    *out = Color{channels[0], channels[1], channels[2], channels[3]};
    return true;
}

// A key as read, before it becomes a key of each of its timelines.
struct RawKey {
    // Room for four values, the most one key carries here (a colour's channels). A reader of key
    // values must not write beyond them.
    float time = 0;
    float values[4] = {};
    // One kind for the whole key: its values are all stepped, all linear or all curved until
    // addTimelines splits them.
    Curve::Kind kind = Curve::Linear;
    float curve[16] = {};  // per value cx1, cy1, cx2, cy2 (absolute in the later layout)
};

// Fills one SkeletonData from one parsed file and is then finished with. The lookups below are
// built up as the sections are read, and each section uses those of the ones before it, so the
// order of steps in read matters. Faulty pieces are left out or given defaults and noted through
// fault, and reading goes on; nothing here makes the whole file fail.
class Reader {
public:
    // Keeps only a reference to the data, so the data must outlive the reader. The source is used
    // for naming the file in log lines.
    Reader(SkeletonData& data, std::string source) : _data(data), _source(std::move(source)) {}

    void read(const Json& root);

private:
    // Counts each fault but logs only the first kMaxFaultLines, so that a badly broken file cannot
    // flood the log.
    void fault(const std::string& what) {
        if (++_faults <= kMaxFaultLines) tavik2d::log("skeleton %s: %s", _source.c_str(), what.c_str());
    }
    float number(const Json& object, const char* key, float fallback) {
        const Json* value = member(object, key);
        if (!value || !value->IsNumber()) return fallback;
        const float v = static_cast<float>(value->GetDouble());
        // Tested after the narrowing to float, because a number such as 1e300 is finite as a
        // double but not as a float. One infinite value in a bone would spread to all its children
        // through their matrices.
        if (std::isfinite(v)) return v;
        _nonFinite = true;
        return fallback;
    }
    // Goes through saturatingCast because a plain conversion of a double beyond the range of int
    // is undefined in C++.
    int integer(const Json& object, const char* key, int fallback) {
        const Json* value = member(object, key);
        if (!value || !value->IsNumber()) return fallback;
        return tavik2d::saturatingCast<int>(value->GetDouble());
    }
    static std::string text(const Json& object, const char* key, const std::string& fallback) {
        const Json* value = member(object, key);
        // The length is passed so that a string holding a zero character is copied whole.
        return value && value->IsString() ? std::string(value->GetString(), value->GetStringLength()) : fallback;
    }
    Color color(const Json& object, const char* key) {
        Color c;
        const Json* value = member(object, key);
        // An absent colour quietly keeps the default; only one that is present but unreadable
        // counts as a fault.
        if (value && !parseColor(value, &c)) fault(std::string("a colour \"") + key + "\" that is not RRGGBBAA");
        return c;
    }
    // Finite numbers of an array; false when it is none or holds anything else.
    bool numbers(const Json* value, std::vector<float>* out) {
        // On false the vector may hold the numbers read before the bad one, so callers must drop
        // it along with whatever it belongs to.
        out->clear();
        if (!value || !value->IsArray()) return false;
        for (const Json& v : value->GetArray()) {
            if (!v.IsNumber()) return false;
            const float f = static_cast<float>(v.GetDouble());
            if (!std::isfinite(f)) {
                // Unlike a single number, a list cannot fall back to a default for one entry
                // without shifting or inventing data, so the whole list is refused.
                _nonFinite = true;
                return false;
            }
            out->push_back(f);
        }
        return true;
    }

    // Each of these fills its part of _data. Whatever they leave out takes no index, so the
    // indexes in the finished data have no gaps.
    void readBones(const Json& bones);
    void readSlots(const Json& slots);
    void readSkin(const std::string& name, const Json& attachments);
    bool readAttachment(const std::string& skinName, int slot, const std::string& key, const Json& json,
                        Attachment* out);
    bool readVertices(const Json& json, int vertexCount, Attachment* out);
    void resolveLinkedMeshes();
    void readAnimation(const std::string& name, const Json& body);
    void readBoneTimelines(Animation& animation, const Json& bones);
    void readSlotTimelines(Animation& animation, const Json& slots);
    void readDrawOrder(Animation& animation, const Json& keys);
    void readEvents(Animation& animation, const Json& keys);
    // Reads keys with `count` values each (got by `values`) into timelines of the properties.
    void addTimelines(Animation& animation, const Json& keys, const ValueTimeline::Property* properties,
                      int count, int target, bool wrap, const std::function<bool(const Json&, float*)>& values);
    void readCurve(const Json& key, int count, RawKey* raw);

    // Pointers into this object's vectors are handed out during reading, so a vector may no longer
    // grow once something points into it.
    SkeletonData& _data;
    std::string _source;
    bool _later = false;  // the later layout of curves, key values and timeline names
    // Set by number and numbers, so that a file full of such values makes one fault at the end
    // instead of one for each.
    bool _nonFinite = false;
    int _faults = 0;
    size_t _drawOrderSlots = 0;  // the slots of the drawing-order keys read so far
    std::vector<int> _boneIndex;  // the file's bone index -> ours, -1 when left out
    // Names to indexes in _data.bones and _data.slots, holding only what was kept. They spare the
    // linear findBone and findSlot for every name in the file.
    std::unordered_map<std::string, int> _boneByName, _slotByName;
    // Points into _data.events and is therefore filled only after the last event has been added.
    std::unordered_map<std::string, const EventData*> _eventByName;
    // Names already read, so that a repeated skin can be refused without searching the list.
    std::unordered_set<std::string> _skinNames;
    int boneNamed(const std::string& name) const {
        auto it = _boneByName.find(name);
        return it == _boneByName.end() ? -1 : it->second;
    }
    int slotNamed(const std::string& name) const {
        auto it = _slotByName.find(name);
        return it == _slotByName.end() ? -1 : it->second;
    }
    // A linked mesh has no vertices of its own and may name a mesh that is read later, in a later
    // skin. The link is noted here by names and followed once all skins are in.
    struct LinkedMesh {
        std::string skin;  // where the linked mesh is
        int slot;
        std::string key;
        // Where the mesh it borrows from is to be found; the slot is the same for both ends of a
        // link.
        std::string parentSkin, parent;
    };
    // Filled by readAttachment and used up by resolveLinkedMeshes.
    std::vector<LinkedMesh> _linked;
    // Set for each kind of entry that is passed over, so that they make one fault together.
    bool _skippedSomething = false;
};

// The order is fixed by what each section looks up: slots need the bones, skins need both, linked
// meshes need all skins, and animations need bones, slots and events.
void Reader::read(const Json& root) {
    if (const Json* skeleton = member(root, "skeleton")) {
        _data.version = text(*skeleton, "spine", "");
        // Only the leading number counts: "4.1" gives 4 and the later layout, "3.8" gives 3. A
        // missing or unreadable version gives 0 and so the first layout.
        _later = std::atoi(_data.version.c_str()) >= 4;
        _data.x = number(*skeleton, "x", 0);
        _data.y = number(*skeleton, "y", 0);
        _data.width = number(*skeleton, "width", 0);
        _data.height = number(*skeleton, "height", 0);
    }
    if (const Json* bones = member(root, "bones")) readBones(*bones);
    if (const Json* slots = member(root, "slots"); slots && slots->IsArray()) readSlots(*slots);

    if (const Json* skins = member(root, "skins")) {
        // One layout lists skins as an array of objects with a name and attachments; the other is
        // an object from skin name directly to attachments. Both end in readSkin.
        if (skins->IsArray()) {
            for (const Json& skin : skins->GetArray()) {
                const std::string name = text(skin, "name", "");
                if (name.empty()) {
                    fault("a skin without a name");
                    continue;
                }
                // An empty object stands in for missing attachments, so a skin that has only a
                // name still exists and can be chosen.
                static const Json none(rapidjson::kObjectType);
                const Json* attachments = member(skin, "attachments");
                readSkin(name, attachments ? *attachments : none);
            }
        } else if (skins->IsObject()) {
            for (const auto& skin : skins->GetObject()) readSkin(skin.name.GetString(), skin.value);
        }
    }
    // Makes sure a default skin can always be found, even if empty. The insertion moves the other
    // skins, so it has to come before resolveLinkedMeshes takes pointers to them.
    if (!_data.findSkin("default")) {
        Skin skin;
        skin.name = "default";
        _data.skins.insert(_data.skins.begin(), std::move(skin));
    }
    resolveLinkedMeshes();

    if (const Json* events = member(root, "events"); events && events->IsObject()) {
        for (const auto& entry : events->GetObject()) {
            EventData event;
            event.name = entry.name.GetString();
            event.intValue = integer(entry.value, "int", 0);
            event.floatValue = number(entry.value, "float", 0);
            event.stringValue = text(entry.value, "string", "");
            _data.events.push_back(std::move(event));
        }
        // A separate pass, because each push_back above may move the events and leave earlier
        // pointers dangling. Of events with the same name the first is kept.
        for (const EventData& event : _data.events) _eventByName.emplace(event.name, &event);
    }
    if (const Json* animations = member(root, "animations"); animations && animations->IsObject()) {
        for (const auto& entry : animations->GetObject()) readAnimation(entry.name.GetString(), entry.value);
    }
    if (_nonFinite) fault("numbers that are not finite read as absent");
    if (_skippedSomething) fault("constraints, deformations and point, clipping and path attachments are not read");
    if (_faults > kMaxFaultLines) fault(std::to_string(_faults - kMaxFaultLines) + " further faults");
}

// Works in file indexes first: reads each bone, then finds the parents by name, then writes the
// bones to _data with parents ahead of children. The file may therefore list bones in any order.
// For the list hand (parent arm), arm, the data gets arm as 0 and hand as 1, and _boneIndex
// becomes {1, 0}.
void Reader::readBones(const Json& bones) {
    if (!bones.IsArray()) return;
    const size_t count = bones.Size();
    std::vector<BoneData> read(count);
    // File indexes of the parents: -1 for a root, -2 for a name that no bone has.
    std::vector<int> parent(count, -1);
    std::vector<bool> usable(count, true);
    std::unordered_map<std::string, size_t> fileIndex;
    for (size_t i = 0; i < count; ++i) {
        const Json& json = bones[rapidjson::SizeType(i)];
        BoneData& bone = read[i];
        bone.name = text(json, "name", "");
        if (bone.name.empty()) {
            fault("a bone without a name is left out");
            usable[i] = false;
            continue;
        }
        // The first bone of a name keeps it, and children naming it hang from that one.
        if (!fileIndex.emplace(bone.name, i).second) {
            fault("a second bone \"" + bone.name + "\" is left out");
            usable[i] = false;
        }
        bone.length = number(json, "length", 0);
        bone.x = number(json, "x", 0);
        bone.y = number(json, "y", 0);
        bone.rotation = number(json, "rotation", 0);
        bone.scaleX = number(json, "scaleX", 1);
        bone.scaleY = number(json, "scaleY", 1);
        bone.shearX = number(json, "shearX", 0);
        bone.shearY = number(json, "shearY", 0);
        // The mode may stand under either name; "transform" wins when both are there. A mode that
        // is not listed leaves the field at its default.
        const std::string mode = text(json, "transform", text(json, "inherit", "normal"));
        if (mode == "onlyTranslation") bone.transform = TransformMode::OnlyTranslation;
        else if (mode == "noRotationOrReflection") bone.transform = TransformMode::NoRotationOrReflection;
        else if (mode == "noScale") bone.transform = TransformMode::NoScale;
        else if (mode == "noScaleOrReflection") bone.transform = TransformMode::NoScaleOrReflection;
    }
    // A second pass, since a parent may be listed after its child and is known by name only when
    // all bones have been seen.
    for (size_t i = 0; i < count; ++i) {
        if (!usable[i]) continue;
        const std::string parentName = text(bones[rapidjson::SizeType(i)], "parent", "");
        if (parentName.empty()) continue;
        auto found = fileIndex.find(parentName);
        parent[i] = found == fileIndex.end() ? -2 : static_cast<int>(found->second);
        if (parent[i] == -2) fault("the bone \"" + read[i].name + "\" has an unknown parent and is left out");
    }
    // Parents go before their children; a bone whose line of parents ends in a missing bone or
    // runs in a loop is left out, and so are its children.
    enum State { Open, OnPath, Placed, Refused };
    std::vector<State> state(count, Open);
    // Sized by the bones in the file, including those left out, because weighted vertices refer to
    // bones by their place in the file.
    _boneIndex.assign(count, -1);
    for (size_t i = 0; i < count; ++i) {
        if (!usable[i]) state[i] = Refused;
    }
    // Climbs from each bone towards its root and stops at one already settled, so no bone is
    // placed twice. The bones on the way are collected in path, child first.
    for (size_t start = 0; start < count; ++start) {
        std::vector<size_t> path;
        size_t at = start;
        bool refused = false;
        while (true) {
            if (state[at] == Placed) break;
            if (state[at] == Refused) { refused = true; break; }
            // Bones on earlier paths have all been settled by now, so this mark can only belong to
            // the current climb, which has come back to itself.
            if (state[at] == OnPath) {
                fault("the bone \"" + read[at].name + "\" is its own ancestor; the loop is left out");
                refused = true;
                break;
            }
            state[at] = OnPath;
            path.push_back(at);
            if (parent[at] == -1) break;
            if (parent[at] == -2) { refused = true; break; }
            at = size_t(parent[at]);
        }
        // Walks back down from the topmost bone, so that a parent is placed just before its child.
        // A refusal reaches every bone on the path, since all of them hang from the bad end.
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            if (refused) {
                state[*it] = Refused;
                continue;
            }
            BoneData bone = read[*it];
            // The parent has its final index by now, either from an earlier path or from the
            // previous step of this loop.
            bone.parent = parent[*it] < 0 ? -1 : _boneIndex[size_t(parent[*it])];
            _boneIndex[*it] = static_cast<int>(_data.bones.size());
            _boneByName[bone.name] = _boneIndex[*it];
            _data.bones.push_back(std::move(bone));
            state[*it] = Placed;
        }
    }
}

// Expects an array, which read has checked. File order is kept and becomes the setup drawing
// order.
void Reader::readSlots(const Json& slots) {
    for (const Json& json : slots.GetArray()) {
        SlotData slot;
        slot.name = text(json, "name", "");
        const std::string bone = text(json, "bone", "");
        slot.bone = boneNamed(bone);
        // A slot without a bone could not be posed, and a repeated name would make lookups by name
        // ambiguous, so both are left out.
        if (slot.name.empty() || slotNamed(slot.name) >= 0 || slot.bone < 0) {
            fault("the slot \"" + slot.name + "\" (a name missing or taken, or an unknown bone \"" + bone +
                  "\") is left out");
            continue;
        }
        slot.color = color(json, "color");
        slot.attachment = text(json, "attachment", "");
        const std::string blend = text(json, "blend", "normal");
        if (blend == "additive") slot.blend = BlendMode::Additive;
        else if (blend == "multiply") slot.blend = BlendMode::Multiply;
        else if (blend == "screen") slot.blend = BlendMode::Screen;
        // The index is taken before the push, when the size is still the place the slot will get.
        _slotByName[slot.name] = static_cast<int>(_data.slots.size());
        _data.slots.push_back(std::move(slot));
    }
}

// The skin is added before its attachments are read, so it exists even when they are missing or
// all refused. A second skin of the same name is dropped whole, not merged into the first.
void Reader::readSkin(const std::string& name, const Json& attachments) {
    if (!_skinNames.insert(name).second) {
        fault("a second skin \"" + name + "\" is left out");
        return;
    }
    _data.skins.emplace_back();
    // The reference stays good during the loops because nothing called from them adds a skin.
    Skin& skin = _data.skins.back();
    skin.name = name;
    if (!attachments.IsObject()) return;
    for (const auto& slotEntry : attachments.GetObject()) {
        const int slot = slotNamed(slotEntry.name.GetString());
        if (slot < 0) {
            fault(std::string("the skin \"") + name + "\" names an unknown slot \"" + slotEntry.name.GetString() + "\"");
            continue;
        }
        if (!slotEntry.value.IsObject()) continue;
        for (const auto& entry : slotEntry.value.GetObject()) {
            const std::string key = entry.name.GetString();
            Attachment attachment;
            // A refused attachment gets no entry, so a lookup of its key falls through to the
            // default skin.
            if (!readAttachment(name, slot, key, entry.value, &attachment)) continue;
            skin.attachments[{slot, key}] = std::move(attachment);
        }
    }
}

// Returns false when the attachment must not be stored; what was written to out by then is to be
// thrown away. A linked mesh returns true with no vertices yet, as resolveLinkedMeshes fills them
// in later.
bool Reader::readAttachment(const std::string& skinName, int slot, const std::string& key, const Json& json,
                            Attachment* out) {
    if (!json.IsObject()) return false;
    const std::string type = text(json, "type", "region");
    // The name falls back to the key and the path to the name. A key "head" with the name
    // "red/head" and no path looks up the region "red/head".
    out->name = text(json, "name", key);
    out->path = text(json, "path", out->name);
    out->color = color(json, "color");
    const std::string where = "the attachment \"" + key + "\" of the skin \"" + skinName + "\"";
    if (type == "region") {
        out->type = AttachmentType::Region;
        out->x = number(json, "x", 0);
        out->y = number(json, "y", 0);
        out->rotation = number(json, "rotation", 0);
        out->scaleX = number(json, "scaleX", 1);
        out->scaleY = number(json, "scaleY", 1);
        out->width = number(json, "width", 32);
        out->height = number(json, "height", 32);
    } else if (type == "mesh" || type == "linkedmesh") {
        out->type = AttachmentType::Mesh;
        if (type == "linkedmesh") {
            const std::string parent = text(json, "parent", "");
            if (parent.empty()) {
                fault(where + " links to no mesh and is left out");
                return false;
            }
            // Without a skin named, the parent is sought in the default skin.
            _linked.push_back({skinName, slot, key, text(json, "skin", "default"), parent});
        } else {
            // Two numbers make one vertex. The limit on vertices keeps every index within the
            // unsigned short the triangles are stored in.
            if (!numbers(member(json, "uvs"), &out->regionUVs) || out->regionUVs.size() % 2 != 0 ||
                out->regionUVs.size() / 2 > 65535) {
                fault(where + " has no usable uvs and is left out");
                return false;
            }
            out->vertexCount = static_cast<int>(out->regionUVs.size() / 2);
            if (!readVertices(json, out->vertexCount, out)) {
                fault(where + " has vertices that do not fit its uvs and bones; it is left out");
                return false;
            }
            const Json* triangles = member(json, "triangles");
            if (triangles && triangles->IsArray()) {
                for (const Json& index : triangles->GetArray()) {
                    // Anything that is not a number becomes -1 and fails the range check with the
                    // other bad indexes.
                    const int i = index.IsNumber() ? tavik2d::saturatingCast<int>(index.GetDouble()) : -1;
                    if (i < 0 || i >= out->vertexCount) {
                        fault(where + " has a triangle through a vertex it does not have; it is left out");
                        return false;
                    }
                    out->triangles.push_back(static_cast<unsigned short>(i));
                }
                // Drops one or two indexes left over at the end: seven become 7 / 3 * 3 = 6, so
                // users of the list can step by three.
                out->triangles.resize(out->triangles.size() / 3 * 3);
            }
            out->hullLength = integer(json, "hull", 0);
        }
    } else if (type == "boundingbox") {
        out->type = AttachmentType::BoundingBox;
        out->vertexCount = integer(json, "vertexCount", 0);
        // The count comes from the file here, so its range is checked before readVertices turns it
        // into a size, where a negative one would become huge.
        if (out->vertexCount < 0 || out->vertexCount > 65535 || !readVertices(json, out->vertexCount, out)) {
            fault(where + " has vertices that do not fit its count; it is left out");
            return false;
        }
        return true;  // outlines for hit tests; nothing to draw
    } else {
        _skippedSomething = true;
        return false;
    }
    // Without an atlas there is nothing to look up, and the attachment is kept without a region
    // and without a fault.
    if (!_data.atlas) return true;
    out->region = _data.atlas->findRegion(out->path);
    // Only noted: the attachment stays in the skin, so its key still resolves to it rather than to
    // the default skin's.
    if (!out->region) fault(where + " names the region \"" + out->path + "\" the atlas does not have; it is not drawn");
    return true;
}

// Tells the two forms apart by length. Plain vertices take exactly two numbers each; a weighted
// vertex on one bone already takes five, its count and four more. On false, out may be partly
// filled.
bool Reader::readVertices(const Json& json, int vertexCount, Attachment* out) {
    std::vector<float> values;
    if (!numbers(member(json, "vertices"), &values)) return false;
    const size_t plain = size_t(vertexCount) * 2;
    if (values.size() == plain) {
        out->vertices = std::move(values);
        return true;
    }
    if (values.size() < plain) return false;
    // Per vertex: a count of bones, then bone index, x, y, weight for each.
    size_t at = 0;
    for (int v = 0; v < vertexCount; ++v) {
        if (at >= values.size()) return false;
        const float count = values[at++];
        // Four numbers belong to each bone, so with eight left a count above 2 is refused. This is
        // what keeps the reads at values[at + 3] inside the list.
        if (count < 0 || count > float(values.size() - at) / 4) return false;
        // The bones list is a run for each vertex, the count and then that many bone indexes,
        // while vertices holds x, y and weight for each of them in the same order.
        out->bones.push_back(static_cast<int>(count));
        for (int b = 0; b < static_cast<int>(count); ++b) {
            const float file = values[at];
            // Translates the file's bone index to ours. A bone that was left out has -1 here and
            // makes the vertices unusable, since its share of the weight would be lost.
            if (file < 0 || file >= float(_boneIndex.size()) || _boneIndex[size_t(file)] < 0) return false;
            out->bones.push_back(_boneIndex[size_t(file)]);
            out->vertices.insert(out->vertices.end(), {values[at + 1], values[at + 2], values[at + 3]});
            at += 4;
        }
    }
    // Numbers left over mean that the list and the vertex count do not belong together.
    return at == values.size();
}

// Runs after all skins have been read and the default one is in place; the pointers gathered here
// need _data.skins to stay as it is.
void Reader::resolveLinkedMeshes() {
    std::unordered_map<std::string, Skin*> skins;
    for (Skin& skin : _data.skins) skins.emplace(skin.name, &skin);
    auto find = [&skins](const std::string& skinName, int slot, const std::string& key) -> Attachment* {
        auto skin = skins.find(skinName);
        if (skin == skins.end()) return nullptr;
        auto it = skin->second->attachments.find({slot, key});
        return it == skin->second->attachments.end() ? nullptr : &it->second;
    };
    // Finds the link, if any, that sits at a given skin, slot and key, which tells a parent that
    // is itself a link from a real mesh.
    std::map<std::tuple<std::string, int, std::string>, size_t> linkAt;
    for (size_t i = 0; i < _linked.size(); ++i) linkAt.emplace(std::make_tuple(_linked[i].skin, _linked[i].slot, _linked[i].key), i);
    // A linked mesh may link to another: follow each line of links to the mesh it ends in, then
    // give the links on the way that mesh's vertices, nearest first.
    enum State { Open, OnPath, Done, Failed };
    std::vector<State> state(_linked.size(), Open);
    for (size_t start = 0; start < _linked.size(); ++start) {
        std::vector<size_t> path;
        size_t at = start;
        bool ok = false;
        while (true) {
            // Done carries its success over to the links leading to it and Failed its failure.
            // OnPath means the links run in a circle, which has no mesh at its end and so fails as
            // well.
            if (state[at] == Done || state[at] == Failed || state[at] == OnPath) {
                ok = state[at] == Done;
                break;
            }
            state[at] = OnPath;
            path.push_back(at);
            const LinkedMesh& link = _linked[at];
            auto next = linkAt.find(std::make_tuple(link.parentSkin, link.slot, link.parent));
            if (next != linkAt.end()) {
                at = next->second;
                continue;
            }
            const Attachment* parent = find(link.parentSkin, link.slot, link.parent);
            // The end must be a mesh with vertices; a region or an empty mesh has nothing to give.
            ok = parent && parent->type == AttachmentType::Mesh && parent->vertexCount > 0;
            break;
        }
        if (!ok && !path.empty())
            fault("a linked mesh of \"" + _linked[path.back()].parent + "\" finds no mesh at the end of its links; it is not drawn");
        // Goes from the end of the line back to its start. If A links to B and B to the mesh M, B
        // copies from M first and A then copies from the filled B.
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            const LinkedMesh& link = _linked[*it];
            Attachment* attachment = find(link.skin, link.slot, link.key);
            const Attachment* parent = find(link.parentSkin, link.slot, link.parent);
            state[*it] = ok ? Done : Failed;
            if (!attachment) continue;
            if (!ok || !parent) {
                // The failed link stays in its skin without a region, like an attachment whose
                // region the atlas lacks.
                attachment->region = nullptr;
                continue;
            }
            // Only the shape is copied. Name, path, colour and region remain the linked mesh's
            // own, which lets it show another picture on the same shape.
            attachment->vertexCount = parent->vertexCount;
            attachment->bones = parent->bones;
            attachment->vertices = parent->vertices;
            attachment->regionUVs = parent->regionUVs;
            attachment->triangles = parent->triangles;
            attachment->hullLength = parent->hullLength;
        }
    }
}

// Sets the kind and the control points of one key; count is the number of values the key has and
// must not exceed the four RawKey has room for. Anything unusable ends as linear.
void Reader::readCurve(const Json& key, int count, RawKey* raw) {
    const Json* curve = member(key, "curve");
    raw->kind = Curve::Linear;
    if (!curve) return;
    if (curve->IsString()) {
        if (std::string(curve->GetString()) == "stepped") raw->kind = Curve::Stepped;
        return;
    }
    std::vector<float> values;
    if (curve->IsNumber()) {
        // One number: the first control x, with the others in members of their own.
        values = {number(key, "curve", 0), number(key, "c2", 0), number(key, "c3", 1), number(key, "c4", 1)};
    } else if (!numbers(curve, &values)) {
        fault("a curve that is not numbers reads as linear");
        return;
    }
    // The first layout has one curve, already in fractions, for all values of a key. It is
    // repeated for each, so x and y of a translation get equal copies at curve[0] and curve[4].
    if (!_later) {
        if (values.size() < 4) return;
        raw->kind = Curve::Bezier;
        for (int v = 0; v < count; ++v) std::copy(values.begin(), values.begin() + 4, raw->curve + v * 4);
        return;
    }
    // The later layout has a curve of its own for each value, one after the other: two values need
    // eight numbers. Numbers beyond those needed are ignored.
    if (values.size() < size_t(count) * 4) {
        fault("a curve without four numbers for each value reads as linear");
        return;
    }
    raw->kind = Curve::Bezier;
    std::copy(values.begin(), values.begin() + count * 4, raw->curve);
}

// Splits keys of several values into one timeline for each value: a translation with three keys
// becomes an x and a y timeline of three keys each. The properties array must have count entries,
// in the order in which the values function writes its output.
void Reader::addTimelines(Animation& animation, const Json& keys, const ValueTimeline::Property* properties,
                          int count, int target, bool wrap,
                          const std::function<bool(const Json&, float*)>& values) {
    if (!keys.IsArray() || keys.Empty()) return;
    std::vector<RawKey> raw;
    for (const Json& key : keys.GetArray()) {
        RawKey k;
        k.time = number(key, "time", 0);
        // A key whose values cannot be read is dropped whole, so times, values and curves stay
        // equally long.
        if (!values(key, k.values)) continue;
        readCurve(key, count, &k);
        raw.push_back(k);
    }
    // No timeline is made without keys, which the use of times.back() below depends on.
    if (raw.empty()) return;
    // valueAt searches by halves and needs rising times. The stable sort keeps the file order of
    // keys at the same time, so the later one in the file is the one that takes effect.
    std::stable_sort(raw.begin(), raw.end(), [](const RawKey& a, const RawKey& b) { return a.time < b.time; });
    for (int v = 0; v < count; ++v) {
        ValueTimeline timeline;
        timeline.property = properties[v];
        timeline.target = target;
        timeline.wrapKeys = wrap;
        for (size_t i = 0; i < raw.size(); ++i) {
            timeline.times.push_back(raw[i].time);
            timeline.values.push_back(raw[i].values[v]);
            Curve curve;
            curve.kind = raw[i].kind;
            if (curve.kind == Curve::Bezier) {
                const float* c = raw[i].curve + v * 4;
                float cx1 = c[0], cy1 = c[1], cx2 = c[2], cy2 = c[3];
                // The last key has no next key to measure against, and valueAt does not use its
                // curve, so its numbers are left unconverted.
                if (_later && i + 1 < raw.size()) {
                    // Absolute seconds and values between this key and the next: made fractions.
                    const float dt = raw[i + 1].time - raw[i].time;
                    const float dv = raw[i + 1].values[v] - raw[i].values[v];
                    // With keys at 1 s and 3 s, a control time of 1.5 becomes 0.25; with values 10
                    // and 30, a control value of 15 becomes 0.25 too. Keys at the same time have
                    // no span to divide by and get the end points 0 and 1.
                    cx1 = dt > 0 ? (cx1 - raw[i].time) / dt : 0;
                    cx2 = dt > 0 ? (cx2 - raw[i].time) / dt : 1;
                    if (dv != 0) {
                        cy1 = (cy1 - raw[i].values[v]) / dv;
                        cy2 = (cy2 - raw[i].values[v]) / dv;
                    } else {
                        // Equal values leave no change to express fractions of, so the division is
                        // avoided by going linear.
                        curve.kind = Curve::Linear;
                    }
                }
                // The x parts are held within 0..1 because the search in Curve::at relies on it.
                // The y parts are free, so a curve can overshoot its keys and swing back.
                curve.cx1 = std::clamp(cx1, 0.0f, 1.0f);
                curve.cx2 = std::clamp(cx2, 0.0f, 1.0f);
                // Dividing by a very small change can overflow; the ends of a straight line, 0 and
                // 1, stand in then.
                curve.cy1 = std::isfinite(cy1) ? cy1 : 0;
                curve.cy2 = std::isfinite(cy2) ? cy2 : 1;
            }
            timeline.curves.push_back(curve);
        }
        // The times are sorted, so the last one is the latest. The duration only grows, and ends
        // as the latest key over all parts of the animation.
        animation.duration = std::max(animation.duration, timeline.times.back());
        animation.values.push_back(std::move(timeline));
    }
}

// Expects an object, which readAnimation has checked. Each kind of timeline differs only in its
// properties and in how a key's values are read; addTimelines does the rest.
void Reader::readBoneTimelines(Animation& animation, const Json& bones) {
    using P = ValueTimeline;
    for (const auto& boneEntry : bones.GetObject()) {
        const int bone = boneNamed(boneEntry.name.GetString());
        if (bone < 0 || !boneEntry.value.IsObject()) {
            fault("the animation \"" + animation.name + "\" keys an unknown bone \"" + boneEntry.name.GetString() + "\"");
            continue;
        }
        for (const auto& entry : boneEntry.value.GetObject()) {
            const std::string kind = entry.name.GetString();
            // Two-value timelines read x and y (scales default to 1); one-value ones read "value".
            auto pair = [this](float fallback) {
                // The fallback is captured by copy because the inner function outlives the call
                // that makes it.
                return [this, fallback](const Json& key, float* out) {
                    out[0] = number(key, "x", fallback);
                    out[1] = number(key, "y", fallback);
                    return true;
                };
            };
            auto single = [this](float fallback) {
                return [this, fallback](const Json& key, float* out) {
                    out[0] = number(key, "value", fallback);
                    return true;
                };
            };
            if (kind == "rotate") {
                static const P::Property p[] = {P::Rotate};
                // Angles take the shorter way round only in the first layout. In the later one the
                // difference between keys is used as it is, so a turn from 0 to 360 is a full
                // turn, and the control values are made fractions of that same difference.
                addTimelines(animation, entry.value, p, 1, bone, !_later, [this](const Json& key, float* out) {
                    out[0] = number(key, "angle", number(key, "value", 0));
                    return true;
                });
            } else if (kind == "translate") {
                static const P::Property p[] = {P::TranslateX, P::TranslateY};
                addTimelines(animation, entry.value, p, 2, bone, false, pair(0));
            } else if (kind == "scale") {
                static const P::Property p[] = {P::ScaleX, P::ScaleY};
                addTimelines(animation, entry.value, p, 2, bone, false, pair(1));
            } else if (kind == "shear") {
                static const P::Property p[] = {P::ShearX, P::ShearY};
                addTimelines(animation, entry.value, p, 2, bone, false, pair(0));
            } else if (kind == "translatex" || kind == "translatey" || kind == "scalex" || kind == "scaley" ||
                       kind == "shearx" || kind == "sheary") {
                static const std::pair<const char*, P::Property> singles[] = {
                    {"translatex", P::TranslateX}, {"translatey", P::TranslateY}, {"scalex", P::ScaleX},
                    {"scaley", P::ScaleY}, {"shearx", P::ShearX}, {"sheary", P::ShearY}};
                for (const auto& s : singles) {
                    if (kind != s.first) continue;
                    // A scale left out of its key means 1, unchanged; with 0 the bone would
                    // vanish.
                    const bool scale = s.second == P::ScaleX || s.second == P::ScaleY;
                    // A single property is passed as an array of one, which matches the count of
                    // 1.
                    addTimelines(animation, entry.value, &s.second, 1, bone, false, single(scale ? 1 : 0));
                }
            } else {
                _skippedSomething = true;
            }
        }
    }
}

void Reader::readSlotTimelines(Animation& animation, const Json& slots) {
    using P = ValueTimeline;
    // The order matches the channels written by colourOf below, as addTimelines pairs them by
    // position.
    static const P::Property rgba[] = {P::ColorR, P::ColorG, P::ColorB, P::ColorA};
    static const P::Property alpha[] = {P::ColorA};
    for (const auto& slotEntry : slots.GetObject()) {
        const int slot = slotNamed(slotEntry.name.GetString());
        if (slot < 0 || !slotEntry.value.IsObject()) {
            fault("the animation \"" + animation.name + "\" keys an unknown slot \"" + slotEntry.name.GetString() + "\"");
            continue;
        }
        for (const auto& entry : slotEntry.value.GetObject()) {
            const std::string kind = entry.name.GetString();
            // A colour key: "color" in the first layout, "light" for two-colour tints (whose
            // dark colour is not used), absolute channels.
            auto colourOf = [this](const char* field) {
                // Captures the pointer itself, which stays valid because the callers pass string
                // literals.
                return [this, field](const Json& key, float* out) {
                    Color c;
                    if (!parseColor(member(key, field), &c)) {
                        fault(std::string("a colour key without a usable \"") + field + "\" is left out");
                        return false;
                    }
                    out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = c.a;
                    return true;
                };
            };
            if (kind == "attachment") {
                if (!entry.value.IsArray()) continue;
                std::vector<std::pair<float, std::string>> keys;
                // A key without a name, or with null for it, gives an empty name, which clears the
                // slot's attachment when it is applied through setAttachment.
                for (const Json& key : entry.value.GetArray()) keys.emplace_back(number(key, "time", 0), text(key, "name", ""));
                // Sorted in pairs before being split into two lists, so each name stays with its
                // time.
                std::stable_sort(keys.begin(), keys.end(),
                                 [](const auto& a, const auto& b) { return a.first < b.first; });
                if (keys.empty()) continue;
                AttachmentTimeline timeline;
                timeline.slot = slot;
                for (auto& key : keys) {
                    timeline.times.push_back(key.first);
                    timeline.names.push_back(std::move(key.second));
                }
                animation.duration = std::max(animation.duration, timeline.times.back());
                animation.attachments.push_back(std::move(timeline));
            } else if (kind == "color" || kind == "rgba") {
                addTimelines(animation, entry.value, rgba, 4, slot, false, colourOf("color"));
            } else if (kind == "rgb") {
                // Passing only three of the four properties leaves alpha without keys, free for an
                // alpha timeline of its own, although the reader still writes a fourth channel.
                addTimelines(animation, entry.value, rgba, 3, slot, false, colourOf("color"));
            } else if (kind == "twoColor" || kind == "rgba2") {
                addTimelines(animation, entry.value, rgba, 4, slot, false, colourOf("light"));
            } else if (kind == "rgb2") {
                addTimelines(animation, entry.value, rgba, 3, slot, false, colourOf("light"));
            } else if (kind == "alpha") {
                addTimelines(animation, entry.value, alpha, 1, slot, false, [this](const Json& key, float* out) {
                    out[0] = number(key, "value", 1);
                    return true;
                });
            } else {
                _skippedSomething = true;
            }
        }
    }
}

// Turns each key into a full list, from place in the drawing order to slot index. An empty list
// stands for the setup order, and is also what a key without offsets or with unusable ones gets.
void Reader::readDrawOrder(Animation& animation, const Json& keys) {
    if (!keys.IsArray()) return;
    const int slotCount = static_cast<int>(_data.slots.size());
    std::vector<std::pair<float, std::vector<int>>> read;
    for (const Json& key : keys.GetArray()) {
        std::vector<int> order;
        const Json* offsets = member(key, "offsets");
        // The total never passes the limit, so the subtraction cannot wrap below zero.
        if (offsets && offsets->IsArray() && size_t(slotCount) > kMostDrawOrderSlots - _drawOrderSlots) {
            fault("the drawing order keys hold more than " + std::to_string(kMostDrawOrderSlots) +
                  " slots all together; a key of the animation \"" + animation.name + "\" keeps the setup order");
        } else if (offsets && offsets->IsArray()) {
            _drawOrderSlots += size_t(slotCount);
            // Listed slots move by their offsets; the others keep their order in the places left.
            order.assign(size_t(slotCount), -1);
            std::vector<int> unchanged;
            int original = 0;
            bool usable = true;
            for (const Json& offset : offsets->GetArray()) {
                const int slot = slotNamed(text(offset, "slot", ""));
                // Added in a wider type, as a large offset from the file could overflow an int
                // before the range check sees it.
                const long long to = (long long)slot + integer(offset, "offset", 0);
                // Slots must be listed in rising order, without repeats, and each must land on a
                // free place within the list. An unknown slot is -1 and fails the first test.
                if (slot < original || to < 0 || to >= slotCount || order[size_t(to)] != -1) {
                    usable = false;
                    break;
                }
                while (original < slot) unchanged.push_back(original++);
                // The slots skipped over have just been noted as unchanged, so original now equals
                // slot and is passed by.
                order[size_t(to)] = original++;
            }
            while (usable && original < slotCount) unchanged.push_back(original++);
            // Fills the gaps from the back, taking the unchanged slots from their end. With four
            // slots and slot 0 moved by 2, place 2 holds 0 and the rest are 1, 2, 3, which gives
            // 1, 2, 0, 3.
            for (int i = slotCount - 1; usable && i >= 0; --i) {
                if (order[size_t(i)] != -1) continue;
                if (unchanged.empty()) usable = false; else order[size_t(i)] = unchanged.back(), unchanged.pop_back();
            }
            if (!usable) {
                fault("a drawing order key of the animation \"" + animation.name + "\" does not fit the slots; "
                      "it keeps the setup order");
                order.clear();
            }
        }
        read.emplace_back(number(key, "time", 0), std::move(order));
    }
    // Keys at the same time keep their file order; sorting pairs keeps each order with its time.
    std::stable_sort(read.begin(), read.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& key : read) {
        animation.drawOrder.times.push_back(key.first);
        animation.drawOrder.orders.push_back(std::move(key.second));
        animation.duration = std::max(animation.duration, key.first);
    }
}

// Needs _eventByName, so the events section has to be read first. A key of an unknown event is
// dropped, as it would have no data to point to.
void Reader::readEvents(Animation& animation, const Json& keys) {
    if (!keys.IsArray()) return;
    for (const Json& key : keys.GetArray()) {
        const std::string name = text(key, "name", "");
        auto found = _eventByName.find(name);
        const EventData* data = found == _eventByName.end() ? nullptr : found->second;
        if (!data) {
            fault("the animation \"" + animation.name + "\" has a key of an unknown event \"" + name + "\"");
            continue;
        }
        EventKey event;
        event.time = number(key, "time", 0);
        // Leads into _data.events, which must not change any more. A copy of the whole
        // SkeletonData would still point to the events of the first one.
        event.data = data;
        // A key gives only what differs: each value it lacks is taken from the event's own
        // definition.
        event.intValue = integer(key, "int", data->intValue);
        event.floatValue = number(key, "float", data->floatValue);
        event.stringValue = text(key, "string", data->stringValue);
        animation.events.push_back(std::move(event));
        animation.duration = std::max(animation.duration, event.time);
    }
    // Events at the same time keep the order they have in the file.
    std::stable_sort(animation.events.begin(), animation.events.end(),
                     [](const EventKey& a, const EventKey& b) { return a.time < b.time; });
}

// Collects all parts in a local animation and adds it at the end, even when none of its parts
// could be used, so its name can still be found.
void Reader::readAnimation(const std::string& name, const Json& body) {
    if (!body.IsObject()) return;
    Animation animation;
    animation.name = name;
    for (const auto& entry : body.GetObject()) {
        const std::string kind = entry.name.GetString();
        if (kind == "bones" && entry.value.IsObject()) readBoneTimelines(animation, entry.value);
        else if (kind == "slots" && entry.value.IsObject()) readSlotTimelines(animation, entry.value);
        else if (kind == "drawOrder" || kind == "draworder") readDrawOrder(animation, entry.value);
        else if (kind == "events") readEvents(animation, entry.value);
        else _skippedSomething = true;
    }
    _data.animations.push_back(std::move(animation));
}

} // namespace

// Null is returned only when the text is not a JSON object. Faults inside the file are noted by
// the reader and still give data, with the faulty pieces missing.
std::shared_ptr<SkeletonData> readSkeletonData(const std::string& text, std::shared_ptr<const Atlas> atlas,
                                               const std::string& source) {
    rapidjson::Document json;
    if (text.empty() || tavik2d::parseJson(json, text).HasParseError() || !json.IsObject()) {
        tavik2d::log("skeleton: cannot read the skeleton file \"%s\" (no JSON object)", source.c_str());
        return nullptr;
    }
    auto data = std::make_shared<SkeletonData>();
    // Set before reading, because readAttachment looks up its regions in the atlas as it goes. It
    // may be null, and attachments then have no region.
    data->atlas = std::move(atlas);
    // The reader and its lookups last for this statement only. Names and texts have been copied
    // into the data, so the parsed document can go as well.
    Reader(*data, source).read(json);
    return data;
}

} // namespace spine
