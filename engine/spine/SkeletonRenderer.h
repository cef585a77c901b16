// The skeleton renderer: a node that draws a skeleton from its file and atlas. The file formats are
// described in the README ("The skeleton file format").
#pragma once

#include "engine/2d/Node.h"
#include "engine/base/Color.h"
#include "engine/renderer/RenderCommand.h"
#include "engine/spine/Skeleton.h"
#include "engine/spine/SkeletonData.h"

#include <memory>
#include <string>
#include <vector>

namespace tavik2d {
class DrawNode;
}

namespace spine {

using tavik2d::BlendFunc;

class SkeletonRenderer : public tavik2d::Node {
public:
    static SkeletonRenderer* createWithFile(const std::string& skeletonDataFile, const std::string& atlasFile,
                                            float scale = 1);
    SkeletonRenderer();
    SkeletonRenderer(const std::string& skeletonDataFile, const std::string& atlasFile, float scale = 1);
    ~SkeletonRenderer() override;

    // Reads the atlas (with its page images) and the skeleton file; what cannot be read is logged
    // and left out: without the skeleton file the node has no bones and draws nothing.
    void initWithFile(const std::string& skeletonDataFile, const std::string& atlasFile, float scale = 1);
    void initWithData(SkeletonData* data, bool ownsSkeletonData = false);
    // A fresh skeleton in the setup pose, with the default blend function.
    virtual void initialize();

    Skeleton* getSkeleton() { return _skeleton.get(); }
    float getTimeScale() const { return _timeScale; }
    void setTimeScale(float scale) { _timeScale = scale; }
    // Lines along the bones and outlines round the slots' attachments, over the skeleton.
    bool getDebugBonesEnabled() const { return _debugBones; }
    void setDebugBonesEnabled(bool enabled) { _debugBones = enabled; }
    bool getDebugSlotsEnabled() const { return _debugSlots; }
    void setDebugSlotsEnabled(bool enabled) { _debugSlots = enabled; }
    // False for a skin the skeleton file does not name.
    bool setSkin(const std::string& skinName);
    void setToSetupPose();
    void setBonesToSetupPose();
    void setSlotsToSetupPose();
    // The blending of the slots of normal blending (the others blend as their mode says). The
    // default stands for the pages' own: premultiplied or not, as the atlas says.
    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    void setBlendFunc(const BlendFunc& blendFunc) { _blendFunc = blendFunc; }
    // The skeleton file's units per point the node was made with (not the node's own scale).
    float getSkeletonScale() const { return _scale; }

    // The slots' attachments in drawing order, one batch per run of slots of one page and blend
    // mode, tinted by the node's colour and opacity; then the debug lines.
    void draw(tavik2d::Renderer* renderer, const tavik2d::Mat4& transform, uint32_t flags) override;

protected:
    std::shared_ptr<const SkeletonData> _data;
    std::unique_ptr<Skeleton> _skeleton;
    float _timeScale = 1;
    float _scale = 1;
    bool _debugBones = false;
    bool _debugSlots = false;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;

private:
    // The attachment's corners or vertices in the node's space (x, y pairs), their texture
    // coordinates and its triangles; false when it has nothing to draw.
    bool buildAttachment(const Slot& slot, const Attachment& attachment);
    BlendFunc blendOf(BlendMode mode, bool premultiplied) const;
    void drawDebug(tavik2d::Renderer* renderer, const tavik2d::Mat4& transform, uint32_t flags);

    std::vector<float> _positions, _uvs;
    std::vector<unsigned short> _attachmentTriangles;
    std::vector<tavik2d::V3F_C4B_T2F> _vertices;
    std::vector<unsigned short> _indices;
    tavik2d::TrianglesCommand _command;
    tavik2d::DrawNode* _debugNode = nullptr;  // retained; made when first needed
};

} // namespace spine
