// The armature data records: copying, colours and the lists and maps that records keep.
#include "engine/studio/ArmatureDatas.h"

#include "engine/actions/Easing.h"

#include <algorithm>

namespace tavikstudio {

// Gives the armature records their behaviour: easing between frames, copying, and lists and maps
// that keep the order in which names were added. Timing is worked out on demand: frameStarts turns
// a track's ids and durations into start frames, and playingDuration builds on it when a movement
// has no length of its own. Easing first limits t to 0 to 1; the no-easing setting is tested
// before the range check and yields 0, so the value holds at the starting frame instead of moving
// straight.
float tweenEase(int tweenEasing, float t) {
    t = std::clamp(t, 0.f, 1.f);
    if (tweenEasing == TWEEN_EASING_NONE) return 0;
    // Movements know the curves up to the cubic ones; other numbers go straight.
    if (tweenEasing < LINEAR || tweenEasing > CUBIC_EASEINOUT) return t;
    return tavik2d::easeCurve(static_cast<tavik2d::EaseCurve>(tweenEasing), t);
}

void BaseData::copy(const BaseData* node) {
    if (!node || node == this) return;
    x = node->x;
    y = node->y;
    zOrder = node->zOrder;
    skewX = node->skewX;
    skewY = node->skewY;
    scaleX = node->scaleX;
    scaleY = node->scaleY;
    tweenRotate = node->tweenRotate;
    isUseColorInfo = node->isUseColorInfo;
    a = node->a;
    r = node->r;
    g = node->g;
    b = node->b;
}

void BaseData::setColor(const tavik2d::Color4B& color) {
    r = color.r;
    g = color.g;
    b = color.b;
    a = color.a;
    // Setting a colour also marks it as in use; getColor returns the channels whether or not they
    // are marked.
    isUseColorInfo = true;
}

tavik2d::Color4B BaseData::getColor() const {
    // The channels are narrowed to eight bits, so they must lie within 0 to 255 to come through
    // unchanged.
    return tavik2d::Color4B(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b),
                            static_cast<uint8_t>(a));
}

void FrameData::copy(const BaseData* baseData) {
    BaseData::copy(baseData);
    // A plain BaseData source passes on just the shared part, and this frame keeps its own timing,
    // display and events. The cast of a null source is null, so that case falls through as well.
    if (auto* frameData = dynamic_cast<const FrameData*>(baseData)) {
        if (frameData == this) return;
        frameID = frameData->frameID;
        duration = frameData->duration;
        tweenEasing = frameData->tweenEasing;
        isTween = frameData->isTween;
        displayIndex = frameData->displayIndex;
        blendFunc = frameData->blendFunc;
        strEvent = frameData->strEvent;
        strMovement = frameData->strMovement;
        strSound = frameData->strSound;
        strSoundEffect = frameData->strSoundEffect;
    }
}

std::string DisplayData::changeDisplayToTexture(const std::string& displayName) {
    std::string textureName = displayName;
    // Only what follows the last dot is replaced: "arm.v2.psd" becomes "arm.v2.png", and "arm"
    // without a dot becomes "arm.png".
    const size_t dot = textureName.find_last_of('.');
    if (dot != std::string::npos) textureName.erase(dot);
    return textureName + ".png";
}

void DisplayData::copy(DisplayData* displayData) {
    if (!displayData || displayData == this) return;
    displayName = displayData->displayName;
    displayType = displayData->displayType;
}

void SpriteDisplayData::copy(DisplayData* displayData) {
    DisplayData::copy(displayData);
    // A source that is not a sprite display leaves the skin placement as it was.
    if (auto* sprite = dynamic_cast<SpriteDisplayData*>(displayData)) skinData.copy(&sprite->skinData);
}

void BoneData::addDisplayData(DisplayData* displayData) { displayDataList.pushBack(displayData); }

DisplayData* BoneData::getDisplayData(int index) { return displayDataList.at(index); }

void ArmatureData::addBoneData(BoneData* boneData) {
    if (!boneData) return;
    // Checked before the insert, which would make the name look known. Adding a second bone of the
    // same name replaces the record but keeps the name's first place in the order.
    if (!boneDataDic.contains(boneData->name)) boneNames.push_back(boneData->name);
    boneDataDic.insert(boneData->name, boneData);
}

BoneData* ArmatureData::getBoneData(const std::string& boneName) { return boneDataDic.at(boneName); }

void MovementBoneData::addFrameData(FrameData* frameData) { frameList.pushBack(frameData); }

FrameData* MovementBoneData::getFrameData(int index) { return frameList.at(index); }

// Works out where each frame begins, trusting an id only if it moves forward. Ids 0, 0, 10 with
// durations 5, 3, 2 give 0, 5, 10: the second id does not pass the first, so it starts after the
// first's duration, while the third stands.
std::vector<int> MovementBoneData::frameStarts() const {
    std::vector<int> starts;
    starts.reserve(static_cast<size_t>(frameList.size()));
    for (ssize_t i = 0; i < frameList.size(); ++i) {
        const FrameData* frame = frameList.at(i);
        const int id = std::clamp(frame->frameID, 0, kMaxFrameIndex);
        if (starts.empty()) {
            starts.push_back(id);
            continue;
        }
        const FrameData* previous = frameList.at(i - 1);
        // A duration below 1 counts as 1, so starts keep rising until they reach kMaxFrameIndex,
        // where they may repeat.
        const int after = std::min(starts.back() + std::clamp(previous->duration, 1, kMaxFrameIndex), kMaxFrameIndex);
        // An id past the previous start wins even if the previous frame's duration would run
        // beyond it: after start 0 with duration 5, id 3 starts at 3.
        starts.push_back(id > starts.back() ? id : after);
    }
    return starts;
}

void MovementData::addMovementBoneData(MovementBoneData* movBoneData) {
    if (!movBoneData) return;
    // As with bones, a repeated name replaces the track without being listed again.
    if (!movBoneDataDic.contains(movBoneData->name)) movBoneNames.push_back(movBoneData->name);
    movBoneDataDic.insert(movBoneData->name, movBoneData);
}

int MovementData::playingDuration() const {
    // A positive duration in the data wins, even when the tracks run longer or shorter.
    if (duration > 0) return duration;
    int end = 0;
    for (auto& entry : movBoneDataDic) {
        const MovementBoneData* track = entry.second;
        const std::vector<int> starts = track->frameStarts();
        // Skips tracks without frames, which have no last frame to read; if no track has frames
        // the result is 0.
        if (starts.empty()) continue;
        const FrameData* last = track->frameList.at(track->frameList.size() - 1);
        // The longest track decides. One whose last frame starts at 10 with duration 2 ends at 12,
        // and a last frame of duration 0 still takes up one frame.
        end = std::max(end, starts.back() + std::clamp(last->duration, 1, kMaxFrameIndex));
    }
    return end;
}

MovementBoneData* MovementData::getMovementBoneData(const std::string& boneName) {
    return movBoneDataDic.at(boneName);
}

void AnimationData::addMovement(MovementData* movData) {
    if (!movData) return;
    // Keeps movementNames in the order of first adding and free of repeats, so it has as many
    // names as the map has movements as long as both are filled through here.
    if (!movementDataDic.contains(movData->name)) movementNames.push_back(movData->name);
    movementDataDic.insert(movData->name, movData);
}

MovementData* AnimationData::getMovement(const std::string& movementName) {
    return movementDataDic.at(movementName);
}

ssize_t AnimationData::getMovementCount() { return movementDataDic.size(); }

void ContourData::addVertex(const tavik2d::Vec2& vertex) { vertexList.push_back(vertex); }

void TextureData::addContourData(ContourData* contourData) { contourDataList.pushBack(contourData); }

ContourData* TextureData::getContourData(int index) { return contourDataList.at(index); }

} // namespace tavikstudio
