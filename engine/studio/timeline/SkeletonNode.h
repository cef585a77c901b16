// The skeleton node: the root of a bone tree.
#pragma once

#include "engine/base/CreateFunc.h"
#include "engine/base/Map.h"
#include "engine/studio/timeline/BoneNode.h"

#include <map>
#include <string>

namespace tavikstudio {
namespace timeline {

// The root of a bone tree: finds bones by name and switches skins in groups.
class SkeletonNode : public BoneNode {
public:
    TV_CREATE_FUNC(SkeletonNode)

    // The bone of that name anywhere below; null when there is none.
    BoneNode* getBoneNode(const std::string& boneName);
    tavik2d::Map<std::string, BoneNode*> getAllSubBonesMap() const;
    // A group maps bone names to skin names; changing to it shows those skins.
    void addSkinGroup(std::string groupName, std::map<std::string, std::string> boneSkinNameMap);
    void changeSkins(const std::string& skinGroupName);
    void changeSkins(const std::map<std::string, std::string>& boneSkinNameMap);

protected:
    std::map<std::string, std::map<std::string, std::string>> _skinGroupMap;
};

} // namespace timeline
} // namespace tavikstudio
