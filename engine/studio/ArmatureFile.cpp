// The JSON armature file reader; the layout is described in ArmatureFile.h.
#include "engine/studio/ArmatureFile.h"

#include "engine/base/JsonText.h"
#include "engine/base/Log.h"
#include "engine/base/NumberCast.h"
#include "engine/studio/ArmatureDatas.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace tavikstudio {

namespace {

using Json = rapidjson::Value;

// Places, scales and turns beyond this are taken as this: far past any screen, and small enough
// that sums and products of a few of them stay finite floats.
constexpr double kMaxMagnitude = 1e7;

// Gives null both for an absent member and for a value that is not an object, so the readers below
// can take any JSON value without testing its kind first. The pointer leads into the parsed
// document and lasts only as long as that does.
const Json* member(const Json& object, const char* name) {
    if (!object.IsObject()) return nullptr;
    auto it = object.FindMember(name);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

// Clamps while the value is still a double, before it is narrowed to float: 1e300 reads as 1e7. A
// number written as a string counts as absent and gives `otherwise`, which is not clamped.
float number(const Json& object, const char* name, float otherwise) {
    const Json* value = member(object, name);
    if (!value || !value->IsNumber()) return otherwise;
    return static_cast<float>(std::clamp(value->GetDouble(), -kMaxMagnitude, kMaxMagnitude));
}

// The cast saturates first and the range is applied after it, so a number too large for an int
// still ends at `most`: a colour part of 300 becomes 255. `otherwise` is returned as it is, so
// callers pass one that lies in the range.
int integer(const Json& object, const char* name, int otherwise, int least, int most) {
    const Json* value = member(object, name);
    if (!value || !value->IsNumber()) return otherwise;
    return std::clamp(tavik2d::saturatingCast<int>(value->GetDouble()), least, most);
}

// Negative counts become 0 and the top is 1 << 24, up to which a float holds every whole number
// exactly. Frame counts can therefore go into the float playhead and back without loss.
int frameCount(const Json& object, const char* name, int otherwise) {
    return integer(object, name, otherwise, 0, kMaxFrameIndex);
}

// Takes numbers as well as true and false, with 0 as false and anything else as true. A string,
// even "false", gives `otherwise`.
bool boolean(const Json& object, const char* name, bool otherwise) {
    const Json* value = member(object, name);
    if (!value) return otherwise;
    if (value->IsBool()) return value->GetBool();
    if (value->IsNumber()) return value->GetDouble() != 0;
    return otherwise;
}

// An absent member and an empty string both come back empty; use hasText() where the two must be
// told apart. The length is passed along, so a zero character inside the string does not cut it
// short.
std::string text(const Json& object, const char* name) {
    const Json* value = member(object, name);
    return value && value->IsString() ? std::string(value->GetString(), value->GetStringLength()) : std::string();
}

// True for an empty string too, so a record whose name is "" is kept and only one without a name
// string is left out.
bool hasText(const Json& object, const char* name) {
    const Json* value = member(object, name);
    return value && value->IsString();
}

// The array member, or an empty array when it is absent or not an array.
const Json& array(const Json& object, const char* name) {
    // Static because the function returns a reference, which must still be good while the caller
    // loops over it.
    static const Json empty(rapidjson::kArrayType);
    const Json* value = member(object, name);
    return value && value->IsArray() ? *value : empty;
}

// The transform members shared by bones, frames and picture places.
void readPlace(const Json& object, BaseData* data) {
    // The defaults are the neutral transform: 0 where frame values are added to the rest place, 1
    // for the scales, which multiply. A value that is not an object gives the same neutral place,
    // since member() then finds nothing.
    data->x = number(object, "x", 0);
    data->y = number(object, "y", 0);
    data->scaleX = number(object, "cX", 1);
    data->scaleY = number(object, "cY", 1);
    data->skewX = number(object, "kX", 0);
    data->skewY = number(object, "kY", 0);
    data->zOrder = integer(object, "z", 0, -kMaxFrameIndex, kMaxFrameIndex);
}

// Without a colour object the record keeps its opaque white and isUseColorInfo stays false. A
// partial colour sets the flag and fills the rest with 255: {"a": 128} gives white at alpha 128.
void readColor(const Json& object, BaseData* data) {
    const Json* color = member(object, "color");
    if (!color || !color->IsObject()) return;
    data->isUseColorInfo = true;
    data->r = integer(*color, "r", 255, 0, 255);
    data->g = integer(*color, "g", 255, 0, 255);
    data->b = integer(*color, "b", 255, 0, 255);
    data->a = integer(*color, "a", 255, 0, 255);
}

// Walks the parsed document once and appends records to the content. Faulty entries are logged and
// then dropped or replaced by something neutral, so one bad entry does not end the reading.
// Entries go in file order, and the lists are not cleared first.
class Reader {
public:
    Reader(const std::string& path, ArmatureFileContent* content) : _path(path), _content(content) {}

    void read(const Json& root) {
        // Both stand once at the root of the file but are kept per record, so they are read first
        // and handed to each armature and each animation.
        const float version = number(root, "version", 0.1f);
        const float frameRate = number(root, "frame_rate", 60);
        // Armatures must come before animations: readAnimation() looks up the armature of its own
        // name to check the bones and display indices that its frames use.
        for (const Json& entry : array(root, "armature_data").GetArray()) readArmature(entry, version);
        for (const Json& entry : array(root, "animation_data").GetArray()) readAnimation(entry, frameRate);
        for (const Json& entry : array(root, "texture_data").GetArray()) readTexture(entry);
        readSpriteSheets(root);
    }

private:
    // The format is argument 2 because the hidden `this` counts as argument 1; the attribute lets
    // the compiler check the arguments against the format.
    void fault(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        // vsnprintf cuts a longer message to 511 characters and ends it, so long names from the
        // file cannot run past the buffer.
        char message[512];
        va_list args;
        va_start(args, format);
        std::vsnprintf(message, sizeof message, format, args);
        va_end(args);
        // The finished message goes in as an argument, not as the format, because names from the
        // file may contain percent signs.
        tavik2d::log("Armature file %s: %s", _path.c_str(), message);
    }

    // Finds the first armature of that name, or null. It searches the whole content list,
    // including armatures that were there before this reading began.
    ArmatureData* armatureNamed(const std::string& name) const {
        for (ArmatureData* armature : _content->armatures) {
            if (armature->name == name) return armature;
        }
        return nullptr;
    }

    // Works in two passes: first all bones are added, then their parents are checked. A bone may
    // be listed before its parent, so the check cannot be made while the bones are still being
    // read.
    void readArmature(const Json& entry, float version) {
        if (!entry.IsObject() || !hasText(entry, "name")) {
            fault("an armature without a name is left out");
            return;
        }
        ArmatureData* armature = ArmatureData::create();
        if (!armature) return;
        armature->name = text(entry, "name");
        armature->dataVersion = version;
        for (const Json& boneEntry : array(entry, "bone_data").GetArray()) {
            if (!boneEntry.IsObject() || !hasText(boneEntry, "name")) {
                fault("a bone without a name in the armature %s is left out", armature->name.c_str());
                continue;
            }
            BoneData* bone = BoneData::create();
            if (!bone) continue;
            bone->name = text(boneEntry, "name");
            bone->parentName = text(boneEntry, "parent");
            readPlace(boneEntry, bone);
            readColor(boneEntry, bone);
            for (const Json& displayEntry : array(boneEntry, "display_data").GetArray()) {
                // Broken entries still yield a display that shows nothing, because frames pick
                // displays by their place in this list. Dropping one would shift every later
                // index.
                if (DisplayData* display = readDisplay(displayEntry, armature->name, bone->name)) {
                    bone->addDisplayData(display);
                }
            }
            // Has to be asked before addBoneData(), which replaces the earlier bone and would make
            // this test true for each bone.
            if (armature->getBoneData(bone->name)) {
                fault("the armature %s has two bones named %s; the later one is kept", armature->name.c_str(),
                      bone->name.c_str());
            }
            armature->addBoneData(bone);
        }
        // A parent that is missing, or the bone itself, leaves the bone at the top.
        for (const std::string& name : armature->boneNames) {
            BoneData* bone = armature->getBoneData(name);
            if (!bone || bone->parentName.empty()) continue;
            if (bone->parentName == bone->name) {
                fault("the bone %s of the armature %s names itself as its parent bone; it stands at the top",
                      bone->name.c_str(), armature->name.c_str());
                // An empty parent name is the mark of a top bone, so clearing it is what moves the
                // bone to the top.
                bone->parentName.clear();
            } else if (!armature->getBoneData(bone->parentName)) {
                fault("the bone %s of the armature %s names the parent bone %s, which it does not have; it stands at "
                      "the top",
                      bone->name.c_str(), armature->name.c_str(), bone->parentName.c_str());
                bone->parentName.clear();
            }
        }
        _content->armatures.pushBack(armature);
    }

    // Gives null only when a record cannot be created; bad input gives a plain DisplayData, whose
    // type stays CS_DISPLAY_MAX.
    DisplayData* readDisplay(const Json& entry, const std::string& armature, const std::string& bone) {
        if (!entry.IsObject()) {
            fault("a display of the bone %s of the armature %s is not an object; it shows nothing", bone.c_str(),
                  armature.c_str());
            return DisplayData::create();
        }
        // An absent type means a sprite. The range is one wider than the known types at both ends,
        // so that unknown numbers reach the default case instead of being clamped to a real type:
        // 7 becomes 3 and -5 becomes -1.
        const int type = integer(entry, "displayType", CS_DISPLAY_SPRITE, -1, CS_DISPLAY_MAX);
        DisplayData* display = nullptr;
        switch (type) {
        case CS_DISPLAY_SPRITE: {
            SpriteDisplayData* sprite = SpriteDisplayData::create();
            if (sprite) {
                if (const Json* skin = member(entry, "skin")) readPlace(*skin, &sprite->skinData);
            }
            display = sprite;
            break;
        }
        case CS_DISPLAY_ARMATURE:
            display = ArmatureDisplayData::create();
            break;
        case CS_DISPLAY_PARTICLE:
            display = ParticleDisplayData::create();
            break;
        default:
            fault("a display of the bone %s of the armature %s has no known displayType; it shows nothing",
                  bone.c_str(), armature.c_str());
            display = DisplayData::create();
            break;
        }
        // Set for unknown types as well, so the record keeps the name although it shows nothing.
        if (display) display->displayName = text(entry, "name");
        return display;
    }

    void readAnimation(const Json& entry, float frameRate) {
        if (!entry.IsObject() || !hasText(entry, "name")) {
            fault("an animation without a name is left out");
            return;
        }
        AnimationData* animation = AnimationData::create();
        if (!animation) return;
        animation->name = text(entry, "name");
        // A rate of zero or below would stop or reverse every movement, so it is replaced by the
        // default of 60.
        animation->frameRate = frameRate > 0 ? frameRate : 60;
        // May be null, as an animation can stand in the file without its armature. Its tracks are
        // then read without checks against bones.
        ArmatureData* armature = armatureNamed(animation->name);
        for (const Json& movementEntry : array(entry, "mov_data").GetArray()) {
            if (!movementEntry.IsObject() || !hasText(movementEntry, "name")) {
                fault("a movement without a name in the animation %s is left out", animation->name.c_str());
                continue;
            }
            MovementData* movement = MovementData::create();
            if (!movement) continue;
            movement->name = text(movementEntry, "name");
            // Stays 0 when the file gives none; MovementData::playingDuration() is what turns that
            // into a length for playing.
            movement->duration = frameCount(movementEntry, "dr", 0);
            movement->loop = boolean(movementEntry, "lp", true);
            movement->durationTo = frameCount(movementEntry, "to", 0);
            // Falls back to the movement's duration, so "dr" has to be read before it.
            movement->durationTween = frameCount(movementEntry, "drTW", movement->duration);
            // The range is wider than the list of easings: 40 stays 40 in the record, while -3
            // becomes TWEEN_EASING_NONE and so holds the values.
            movement->tweenEasing = integer(movementEntry, "twE", LINEAR, TWEEN_EASING_NONE, 1000);
            movement->scale = number(movementEntry, "sc", 1);
            for (const Json& trackEntry : array(movementEntry, "mov_bone_data").GetArray()) {
                readTrack(trackEntry, armature, animation->name, movement);
            }
            animation->addMovement(movement);
        }
        _content->animations.pushBack(animation);
    }

    // Reads one bone's frames, then sets their durations in a second pass, since a frame's length
    // depends on where the next one starts. `armature` may be null.
    void readTrack(const Json& entry, ArmatureData* armature, const std::string& animation,
                   MovementData* movement) {
        if (!entry.IsObject() || !hasText(entry, "name")) {
            fault("frames without a bone name in the movement %s of %s are left out", movement->name.c_str(),
                  animation.c_str());
            return;
        }
        MovementBoneData* track = MovementBoneData::create();
        if (!track) return;
        track->name = text(entry, "name");
        track->delay = number(entry, "dl", 0);
        BoneData* bone = armature ? armature->getBoneData(track->name) : nullptr;
        // Only logged: the track is still read and added to the movement, but there is no display
        // list to check its indices against.
        if (armature && !bone) {
            fault("the movement %s of %s moves the bone %s, which the armature does not have", movement->name.c_str(),
                  animation.c_str(), track->name.c_str());
        }
        const Json& frames = array(entry, "frame_data");
        for (rapidjson::SizeType i = 0; i < frames.Size(); ++i) {
            const Json& frameEntry = frames[i];
            if (!frameEntry.IsObject()) {
                fault("a frame of the bone %s in the movement %s of %s is not an object", track->name.c_str(),
                      movement->name.c_str(), animation.c_str());
                continue;
            }
            FrameData* frame = FrameData::create();
            if (!frame) continue;
            readPlace(frameEntry, frame);
            readColor(frameEntry, frame);
            frame->frameID = frameCount(frameEntry, "fi", 0);
            // -1 is let through as "show nothing"; a frame that does not name a display gets the
            // first one.
            frame->displayIndex = integer(frameEntry, "dI", 0, -1, kMaxFrameIndex);
            frame->tweenEasing = integer(frameEntry, "twE", LINEAR, TWEEN_EASING_NONE, 1000);
            frame->isTween = boolean(frameEntry, "tweenFrame", true);
            frame->tweenRotate = number(frameEntry, "twR", 0);
            frame->strEvent = text(frameEntry, "evt");
            frame->strMovement = text(frameEntry, "mov");
            frame->strSound = text(frameEntry, "sd");
            // The index is checked only when the file states it. Otherwise each frame of a bone
            // without displays would be reported, as the default 0 is already outside an empty
            // list. With two displays, a stated 2 is reported and becomes -1.
            if (bone && member(frameEntry, "dI") && frame->displayIndex >= 0 &&
                frame->displayIndex >= bone->displayDataList.size()) {
                fault("a frame of the bone %s in the movement %s of %s shows the display %d, which the bone does "
                      "not have; it shows none",
                      track->name.c_str(), movement->name.c_str(), animation.c_str(), frame->displayIndex);
                frame->displayIndex = -1;
            }
            track->addFrameData(frame);
        }
        // Each frame lasts until the next one starts; the last one until the movement ends.
        for (ssize_t i = 0; i < track->frameList.size(); ++i) {
            FrameData* frame = track->frameList.at(i);
            // Null after the last frame, which then ends with the movement.
            FrameData* next = track->frameList.at(i + 1);
            const int end = next ? next->frameID : movement->duration;
            // Frames at 0, 10 and 25 in a movement of 40 last 10, 15 and 15. The floor of 1 covers
            // frames out of order and a last frame in a movement without a duration, where the
            // difference is zero or negative.
            frame->duration = std::max(1, end - frame->frameID);
        }
        // Asked before the track is added, since adding it replaces the earlier one under the same
        // bone name.
        if (movement->getMovementBoneData(track->name)) {
            fault("the movement %s of %s has two frame lists for the bone %s; the later one is kept",
                  movement->name.c_str(), animation.c_str(), track->name.c_str());
        }
        movement->addMovementBoneData(track);
    }

    void readTexture(const Json& entry) {
        if (!entry.IsObject() || !hasText(entry, "name")) {
            fault("a texture without a name is left out");
            return;
        }
        TextureData* texture = TextureData::create();
        if (!texture) return;
        texture->name = text(entry, "name");
        texture->width = number(entry, "width", 0);
        texture->height = number(entry, "height", 0);
        texture->pivotX = number(entry, "pX", 0.5f);
        texture->pivotY = number(entry, "pY", 0.5f);
        for (const Json& contourEntry : array(entry, "contour_data").GetArray()) {
            ContourData* contour = ContourData::create();
            if (!contour) continue;
            for (const Json& vertex : array(contourEntry, "vertex").GetArray()) {
                // Entries that are not objects are skipped, and a missing coordinate counts as 0.
                // A contour without usable vertices is still added, so the later contours keep
                // their index.
                if (vertex.IsObject()) contour->addVertex(tavik2d::Vec2(number(vertex, "x", 0), number(vertex, "y", 0)));
            }
            texture->addContourData(contour);
        }
        _content->textures.pushBack(texture);
    }

    void readSpriteSheets(const Json& root) {
        // Keeps the trailing slash: "ui/hero.json" gives "ui/". For a path without a slash, npos +
        // 1 wraps to 0 and the folder is empty.
        const std::string folder = _path.substr(0, _path.find_last_of('/') + 1);
        // An empty name must stay empty, because that tells the user of the list to take the image
        // the sheet itself names; with the folder in front it would look like a path. Names
        // starting with a slash are kept as they are.
        auto resolve = [&folder](const std::string& name) {
            return name.empty() || name.front() == '/' ? name : folder + name;
        };
        const Json& sheets = array(root, "config_file_path");
        const Json& images = array(root, "config_png_path");
        for (rapidjson::SizeType i = 0; i < sheets.Size(); ++i) {
            if (!sheets[i].IsString() || sheets[i].GetStringLength() == 0) {
                fault("a sprite sheet that is not a file name is left out");
                continue;
            }
            // Paired by place in the file's arrays, not in the result, so a sheet that is left out
            // does not shift the images of those after it.
            const std::string image = i < images.Size() && images[i].IsString() ? images[i].GetString() : "";
            _content->spriteSheets.emplace_back(resolve(sheets[i].GetString()), resolve(image));
        }
    }

    // A reference, not a copy: the path must outlive the reader, as it does in readArmatureFile(),
    // where the reader is a temporary.
    const std::string& _path;
    ArmatureFileContent* _content;
};

} // namespace

// Only the last extension counts, so "hero.v2.json" passes. A slash after the last dot means the
// dot belongs to a folder, as in "v1.2/hero", and the file has no extension.
bool isJsonArmatureFileName(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return false;
    std::string extension = path.substr(dot + 1);
    // The character is taken as unsigned because std::tolower is undefined for negative values,
    // which plain chars outside ASCII can have.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == "json" || extension == "exportjson";
}

// `content` must not be null. When this gives false nothing has been added to it; true means only
// that the root was an object, and single entries may still have been logged and left out.
bool readArmatureFile(const std::string& path, const std::string& text, ArmatureFileContent* content) {
    rapidjson::Document json;
    tavik2d::parseJson(json, text.data(), text.size());
    if (json.HasParseError()) {
        tavik2d::log("Armature file %s is not valid JSON (fault at byte %zu); nothing of it is read", path.c_str(),
                     static_cast<size_t>(json.GetErrorOffset()));
        return false;
    }
    if (!json.IsObject()) {
        tavik2d::log("Armature file %s does not hold a JSON object; nothing of it is read", path.c_str());
        return false;
    }
    // The document has to live through this call, since the reader works on references into it;
    // the records get their own copies of the strings.
    Reader(path, content).read(json);
    return true;
}

} // namespace tavikstudio
