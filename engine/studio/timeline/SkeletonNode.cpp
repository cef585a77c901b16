// Skeleton nodes: bones by name and skins switched in groups.
#include "engine/studio/timeline/SkeletonNode.h"

#include "engine/studio/timeline/BoneNode.h"

namespace tavikstudio {
namespace timeline {

// Looks bones up by name and switches what they show, group by group. Each lookup walks
// getAllSubBones afresh and takes the first bone whose name matches, so no result is cached when
// the tree changes. A group name resolves to a stored map of bone to skin, and each pair then goes
// through getBoneNode to displaySkin.
BoneNode* SkeletonNode::getBoneNode(const std::string& boneName) {
    for (BoneNode* bone : getAllSubBones()) {
        if (bone->getName() == boneName) return bone;
    }
    return nullptr;
}

tavik2d::Map<std::string, BoneNode*> SkeletonNode::getAllSubBonesMap() const {
    tavik2d::Map<std::string, BoneNode*> bones;
    for (BoneNode* bone : getAllSubBones()) bones.insert(bone->getName(), bone);
    return bones;
}

void SkeletonNode::addSkinGroup(std::string groupName, std::map<std::string, std::string> boneSkinNameMap) {
    _skinGroupMap[std::move(groupName)] = std::move(boneSkinNameMap);
}

void SkeletonNode::changeSkins(const std::string& skinGroupName) {
    auto it = _skinGroupMap.find(skinGroupName);
    if (it == _skinGroupMap.end()) return;
    const std::map<std::string, std::string> group = it->second;  // a skin change may add groups
    changeSkins(group);
}

void SkeletonNode::changeSkins(const std::map<std::string, std::string>& boneSkinNameMap) {
    for (const auto& entry : boneSkinNameMap) {
        // A bone name that is not found is skipped, and the rest still change.
        if (BoneNode* bone = getBoneNode(entry.first)) bone->displaySkin(entry.second, true);
    }
}

} // namespace timeline
} // namespace tavikstudio
