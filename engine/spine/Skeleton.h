// A skeleton in a pose: its bones' local and world transforms, its slots' colours and
// attachments, its drawing order and skin. Animations pose it; the renderer draws it.
#pragma once

#include "engine/spine/SkeletonData.h"

#include <memory>
#include <string>
#include <vector>

namespace spine {

struct Bone {
    const BoneData* data = nullptr;
    int parent = -1;
    // Local, relative to the parent (degrees for rotation and shears).
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
    // World: the matrix (a b / c d) and the position, in the node's space.
    float a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0;
};

struct Slot {
    const SlotData* data = nullptr;
    Color color;
    std::string attachmentName;  // the key in the skins; empty: none
    const Attachment* attachment = nullptr;
};

class Skeleton {
public:
    explicit Skeleton(std::shared_ptr<const SkeletonData> data);

    const std::shared_ptr<const SkeletonData>& getData() const { return _data; }
    std::vector<Bone>& getBones() { return _bones; }
    std::vector<Slot>& getSlots() { return _slots; }
    // Slot indexes in drawing order (later drawn on top).
    std::vector<int>& getDrawOrder() { return _drawOrder; }

    void setToSetupPose();
    void setBonesToSetupPose();
    // Colours, attachments and drawing order.
    void setSlotsToSetupPose();
    // False for a skin the data lacks (the skin stays). Each slot then shows the new skin's
    // attachment of the key it shows, else the default skin's.
    bool setSkin(const std::string& name);
    const Skin* getSkin() const { return _skin; }
    // The attachment of the key for the slot: the skin's, else the default skin's; null for none.
    const Attachment* findAttachment(int slot, const std::string& key) const;
    void setAttachment(int slot, const std::string& key);

    // Scales the whole skeleton about its origin.
    void setScale(float scale) { _scale = scale; }
    void updateWorldTransform();

private:
    std::shared_ptr<const SkeletonData> _data;
    std::vector<Bone> _bones;
    std::vector<Slot> _slots;
    std::vector<int> _drawOrder;
    const Skin* _skin = nullptr;
    const Skin* _defaultSkin = nullptr;
    float _scale = 1;
};

} // namespace spine
