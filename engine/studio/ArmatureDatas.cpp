// The armature data records: copying, colours and the lists and maps that records keep.
#include "engine/studio/ArmatureDatas.h"

namespace tavikstudio {

void BaseData::copy(const BaseData* node) {
    if (!node || node == this) return;
    x = node->x;
    y = node->y;
    zOrder = node->zOrder;
    skewX = node->skewX;
    skewY = node->skewY;
    scaleX = node->scaleX;
    scaleY = node->scaleY;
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
}

tavik2d::Color4B BaseData::getColor() const {
    return tavik2d::Color4B(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b),
                            static_cast<uint8_t>(a));
}

void FrameData::copy(const BaseData* baseData) {
    BaseData::copy(baseData);
    if (auto* frameData = dynamic_cast<const FrameData*>(baseData)) {
        if (frameData == this) return;
        duration = frameData->duration;
        displayIndex = frameData->displayIndex;
    }
}

std::string DisplayData::changeDisplayToTexture(const std::string& displayName) {
    std::string textureName = displayName;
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
    if (auto* sprite = dynamic_cast<SpriteDisplayData*>(displayData)) skinData.copy(&sprite->skinData);
}

void BoneData::addDisplayData(DisplayData* displayData) { displayDataList.pushBack(displayData); }

DisplayData* BoneData::getDisplayData(int index) { return displayDataList.at(index); }

void ArmatureData::addBoneData(BoneData* boneData) {
    if (boneData) boneDataDic.insert(boneData->name, boneData);
}

BoneData* ArmatureData::getBoneData(const std::string& boneName) { return boneDataDic.at(boneName); }

void MovementBoneData::addFrameData(FrameData* frameData) { frameList.pushBack(frameData); }

FrameData* MovementBoneData::getFrameData(int index) { return frameList.at(index); }

void MovementData::addMovementBoneData(MovementBoneData* movBoneData) {
    if (movBoneData) movBoneDataDic.insert(movBoneData->name, movBoneData);
}

MovementBoneData* MovementData::getMovementBoneData(const std::string& boneName) {
    return movBoneDataDic.at(boneName);
}

void AnimationData::addMovement(MovementData* movData) {
    if (!movData) return;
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
