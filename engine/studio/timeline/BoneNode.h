// The bone node: a bone of a timeline's bone tree, with its child bones and skins.
#pragma once

#include "engine/2d/Node.h"
#include "engine/base/Color.h"
#include "engine/base/CreateFunc.h"
#include "engine/base/Geometry.h"
#include "engine/base/Mat4.h"
#include "engine/base/Vector.h"
#include "engine/renderer/RenderCommand.h"
#include "engine/renderer/VertexRecords.h"

#include <cstdint>
#include <string>

namespace tavikstudio {
namespace timeline {

class SkeletonNode;

// A bone: child bones are the children that are bones, skins are the other nodes it shows.
class BoneNode : public tavik2d::Node {
public:
    TV_CREATE_FUNC(BoneNode)
    static BoneNode* create(int length);
    BoneNode() = default;

    bool init() override;
    void addChild(tavik2d::Node* child, int localZOrder, const std::string& name) override;
    void addChild(tavik2d::Node* child, int localZOrder, int tag) override;
    using tavik2d::Node::addChild;
    void removeChild(tavik2d::Node* child, bool cleanup = true) override;

    const tavik2d::Vector<BoneNode*>& getChildBones() const { return _childBones; }
    // Every bone below this one, depth first.
    tavik2d::Vector<BoneNode*> getAllSubBones() const;
    const tavik2d::Vector<tavik2d::Node*>& getSkins() const { return _boneSkins; }
    tavik2d::Vector<tavik2d::Node*> getAllSubSkins() const;
    tavik2d::Vector<tavik2d::Node*> getVisibleSkins() const;
    // The union of the visible skins' bounding boxes, in the bone's space.
    tavik2d::Rect getVisibleSkinsRect() const;
    // The skeleton at the top of the bone chain; null outside one.
    SkeletonNode* getRootSkeletonNode() const;

    // Adds a skin, shown or hidden; with hideOthers the other skins are hidden when it shows.
    void addSkin(tavik2d::Node* skin, bool display, bool hideOthers);
    void addSkin(tavik2d::Node* skin, bool display);
    // Shows the skin (by node or by name) and, with hideOthers, hides the rest.
    void displaySkin(tavik2d::Node* skin, bool hideOthers);
    void displaySkin(const std::string& skinName, bool hideOthers);

    // How the skins that are pictures blend (those added later too), and the debug drawing.
    void setBlendFunc(const tavik2d::BlendFunc& blendFunc);
    const tavik2d::BlendFunc& getBlendFunc() const { return _blendFunc; }
    // When enabled the bone draws itself under its skins: a kite from its origin along its x axis,
    // the length long and the width wide, in the debug colour.
    void setDebugDrawEnabled(bool enabled) { _debugDrawEnabled = enabled; }
    bool isDebugDrawEnabled() const { return _debugDrawEnabled; }
    void setDebugDrawLength(float length) { _length = length; }
    float getDebugDrawLength() const { return _length; }
    void setDebugDrawWidth(float width) { _width = width; }
    float getDebugDrawWidth() const { return _width; }
    void setDebugDrawColor(const tavik2d::Color4F& color) { _debugDrawColor = color; }
    const tavik2d::Color4F& getDebugDrawColor() const { return _debugDrawColor; }

    void draw(tavik2d::Renderer* renderer, const tavik2d::Mat4& transform, uint32_t flags) override;

protected:
    void adopt(tavik2d::Node* child);
    void blendSkin(tavik2d::Node* skin) const;

    tavik2d::Vector<BoneNode*> _childBones;
    tavik2d::Vector<tavik2d::Node*> _boneSkins;
    tavik2d::BlendFunc _blendFunc = tavik2d::BlendFunc::ALPHA_NON_PREMULTIPLIED;
    bool _debugDrawEnabled = false;
    float _length = 50;
    float _width = 20;
    tavik2d::Color4F _debugDrawColor{1, 0, 0, 1};
    bool _blendSet = false;
    tavik2d::TrianglesCommand _rackCommand;
    tavik2d::V3F_C4B_T2F _rack[4];
};

} // namespace timeline
} // namespace tavikstudio
