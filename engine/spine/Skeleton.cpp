// Posing a skeleton and carrying each bone's transform down to its children.
#include "engine/spine/Skeleton.h"

#include <cmath>

namespace spine {

namespace {

constexpr float kRadians = 3.14159265358979f / 180.0f;

} // namespace

// The bones, slots and skins are reached through plain pointers into the data, so the shared
// pointer held here must live as long as they do. Null data is replaced by empty data, so _data is
// never null afterwards. World matrices keep their initial identity until updateWorldTransform
// runs.
Skeleton::Skeleton(std::shared_ptr<const SkeletonData> data) : _data(std::move(data)) {
    if (!_data) _data = std::make_shared<SkeletonData>();
    _defaultSkin = _data->findSkin("default");
    for (const BoneData& boneData : _data->bones) {
        Bone bone;
        bone.data = &boneData;
        bone.parent = boneData.parent;
        _bones.push_back(bone);
    }
    for (const SlotData& slotData : _data->slots) {
        Slot slot;
        slot.data = &slotData;
        _slots.push_back(slot);
    }
    setToSetupPose();
}

void Skeleton::setToSetupPose() {
    setBonesToSetupPose();
    setSlotsToSetupPose();
}

void Skeleton::setBonesToSetupPose() {
    for (Bone& bone : _bones) {
        const BoneData& d = *bone.data;
        bone.x = d.x, bone.y = d.y, bone.rotation = d.rotation;
        bone.scaleX = d.scaleX, bone.scaleY = d.scaleY, bone.shearX = d.shearX, bone.shearY = d.shearY;
    }
}

// Going through setAttachment makes each setup key resolve against the skin in use, then the
// default one, so a reset keeps the chosen skin.
void Skeleton::setSlotsToSetupPose() {
    _drawOrder.resize(_slots.size());
    for (size_t i = 0; i < _slots.size(); ++i) {
        _drawOrder[i] = static_cast<int>(i);
        _slots[i].color = _slots[i].data->color;
        setAttachment(static_cast<int>(i), _slots[i].data->attachment);
    }
}

const Attachment* Skeleton::findAttachment(int slot, const std::string& key) const {
    if (key.empty()) return nullptr;
    if (_skin) {
        if (const Attachment* found = _skin->find(slot, key)) return found;
    }
    // The default skin is the fallback, and is not searched twice when it is also the current
    // skin.
    return _defaultSkin && _defaultSkin != _skin ? _defaultSkin->find(slot, key) : nullptr;
}

// An index out of range is ignored. The lookup is skipped only when the key is unchanged and
// already has its attachment, so a key that found nothing is looked up again on the next call.
void Skeleton::setAttachment(int slot, const std::string& key) {
    if (slot < 0 || slot >= static_cast<int>(_slots.size())) return;
    Slot& s = _slots[size_t(slot)];
    if (s.attachmentName != key || !s.attachment) {
        s.attachmentName = key;
        s.attachment = findAttachment(slot, key);
    }
}

bool Skeleton::setSkin(const std::string& name) {
    const Skin* skin = _data->findSkin(name);
    if (!skin) return false;
    _skin = skin;
    for (size_t i = 0; i < _slots.size(); ++i) {
        Slot& slot = _slots[i];
        // Without an attachment a slot shows the new skin's one for its setup key, if any.
        const std::string& key = slot.attachmentName.empty() ? slot.data->attachment : slot.attachmentName;
        const Attachment* attachment = findAttachment(static_cast<int>(i), key);
        // A slot with no name whose setup key finds nothing is left as it is; a named slot whose
        // key neither skin has is emptied, name included.
        if (attachment || !slot.attachmentName.empty()) {
            slot.attachmentName = attachment ? key : std::string();
            slot.attachment = attachment;
        }
    }
    return true;
}

// A single pass works because parents stand before their children in _bones; a child placed
// earlier would read its parent's matrix from the previous call.
void Skeleton::updateWorldTransform() {
    for (Bone& bone : _bones) {
        const float rx = (bone.rotation + bone.shearX) * kRadians;
        // The y axis starts 90 degrees ahead of the x axis. With no rotation or shear, scaleX 2
        // and scaleY 1 give the local matrix (2 0 / 0 1).
        const float ry = (bone.rotation + 90 + bone.shearY) * kRadians;
        const float la = std::cos(rx) * bone.scaleX, lb = std::cos(ry) * bone.scaleY;
        const float lc = std::sin(rx) * bone.scaleX, ld = std::sin(ry) * bone.scaleY;
        // Roots take the skeleton's scale here; children receive it through the parent's matrix or
        // the modes below, so it is not applied twice.
        if (bone.parent < 0) {
            bone.a = la * _scale, bone.b = lb * _scale, bone.c = lc * _scale, bone.d = ld * _scale;
            bone.worldX = bone.x * _scale, bone.worldY = bone.y * _scale;
            continue;
        }
        const Bone& parent = _bones[size_t(bone.parent)];
        float pa = parent.a, pb = parent.b, pc = parent.c, pd = parent.d;
        // The position uses the parent's full matrix, before the switch alters the copies: a
        // transform mode changes a bone's axes, not where it sits.
        bone.worldX = pa * bone.x + pb * bone.y + parent.worldX;
        bone.worldY = pc * bone.x + pd * bone.y + parent.worldY;
        switch (bone.data->transform) {
        case TransformMode::Normal:
            break;
        case TransformMode::OnlyTranslation:
            // The skeleton's own scale still applies.
            pa = _scale, pb = 0, pc = 0, pd = _scale;
            break;
        case TransformMode::NoRotationOrReflection: {
            // The parent's stretch along each axis, without its turn or mirroring.
            pa = std::hypot(pa, pc), pd = std::hypot(pb, pd), pb = 0, pc = 0;
            break;
        }
        case TransformMode::NoScale:
        case TransformMode::NoScaleOrReflection: {
            // The parent's axes made unit length (as the skeleton scales them); without
            // reflection, a plain turn.
            const float lx = std::hypot(pa, pc), ly = std::hypot(pb, pd);
            // An axis scaled to zero has no direction to keep, so the unturned axis stands in and
            // the division by zero is avoided.
            const float ux = lx > 0 ? pa / lx : 1, vx = lx > 0 ? pc / lx : 0;
            float uy = ly > 0 ? pb / ly : 0, vy = ly > 0 ? pd / ly : 1;
            // The y axis becomes the x axis turned by 90 degrees: (ux, vx) = (0, 1) gives (uy, vy)
            // = (-1, 0), whichever way the parent's own y axis points.
            if (bone.data->transform == TransformMode::NoScaleOrReflection) uy = -vx, vy = ux;
            pa = ux * _scale, pc = vx * _scale, pb = uy * _scale, pd = vy * _scale;
            break;
        }
        }
        bone.a = pa * la + pb * lc;
        bone.b = pa * lb + pb * ld;
        bone.c = pc * la + pd * lc;
        bone.d = pc * lb + pd * ld;
    }
}

} // namespace spine
