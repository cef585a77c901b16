// Skeleton renderers: reading the files and drawing the posed skeleton.
#include "engine/spine/SkeletonRenderer.h"

#include "engine/2d/DrawNode.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"

#include <algorithm>
#include <cmath>

namespace spine {

namespace {

constexpr float kRadians = 3.14159265358979f / 180.0f;
const tavik2d::Color4F kBoneColour(1.0f, 0.25f, 0.25f, 1.0f);
const tavik2d::Color4F kSlotColour(0.25f, 0.5f, 1.0f, 1.0f);
// Indexes into corners ordered bottom-left, top-left, top-right, bottom-right: the two triangles
// share the diagonal from corner 0 to corner 2. The order must match the corners built in
// buildAttachment and the pairs in AtlasRegion::uvs.
constexpr unsigned short kQuadTriangles[6] = {0, 1, 2, 2, 3, 0};

// Texture coordinates at (u, v) of the region's image (u right, v down, 0..1): its corners'
// page coordinates mixed, which turns with the region when it is stored turned.
void regionUV(const AtlasRegion& region, float u, float v, float* out) {
    // The four weights add up to 1, and each corner gets its own coordinates back: (0, 0) gives
    // top-left, (1, 0) top-right, (0, 1) bottom-left. At (0.5, 0.5) each corner counts a quarter.
    const float* bl = region.uvs;
    const float* tl = region.uvs + 2;
    const float* tr = region.uvs + 4;
    const float* br = region.uvs + 6;
    for (int i = 0; i < 2; ++i) {
        out[i] = tl[i] * (1 - u) * (1 - v) + tr[i] * u * (1 - v) + bl[i] * (1 - u) * v + br[i] * u * v;
    }
}

} // namespace

// A node comes back even when the files could not be read; it then has no data and draws nothing.
// It is autoreleased, so a caller that keeps it must retain it.
SkeletonRenderer* SkeletonRenderer::createWithFile(const std::string& skeletonDataFile, const std::string& atlasFile,
                                                   float scale) {
    auto* node = new SkeletonRenderer(skeletonDataFile, atlasFile, scale);
    node->autorelease();
    return node;
}

SkeletonRenderer::SkeletonRenderer() { initialize(); }

SkeletonRenderer::SkeletonRenderer(const std::string& skeletonDataFile, const std::string& atlasFile, float scale) {
    initWithFile(skeletonDataFile, atlasFile, scale);
}

SkeletonRenderer::~SkeletonRenderer() {
    // Balances the retain in draw, which creates the debug node only once a debug flag is set.
    if (_debugNode) _debugNode->release();
}

void SkeletonRenderer::initWithFile(const std::string& skeletonDataFile, const std::string& atlasFile, float scale) {
    std::shared_ptr<const Atlas> atlas = Atlas::load(atlasFile);
    tavik2d::FileUtils* files = tavik2d::FileUtils::getInstance();
    // An empty or unresolved name ends as empty text, which readSkeletonData answers with null, so
    // the steps below need no failure path of their own.
    const std::string path = skeletonDataFile.empty() ? std::string() : files->fullPathForFilename(skeletonDataFile);
    const std::string text = path.empty() ? std::string() : files->getStringFromFile(path);
    // The data takes over the share of the atlas, which must live as long as the data because
    // attachments point at its regions.
    _data = readSkeletonData(text, std::move(atlas), skeletonDataFile);
    // Only infinities and NaN are replaced; zero and negative scales pass through.
    _scale = std::isfinite(scale) ? scale : 1;
    initialize();
}

// With ownsSkeletonData the node deletes the data once the last share is gone, so the pointer must
// come from new and be handed over only once. Otherwise the deleter does nothing and the caller
// must keep the data alive while the node uses it. Null leaves the node as it was.
void SkeletonRenderer::initWithData(SkeletonData* data, bool ownsSkeletonData) {
    if (!data) return;
    if (ownsSkeletonData) {
        _data.reset(data);
    } else {
        _data = std::shared_ptr<const SkeletonData>(data, [](const SkeletonData*) {});
    }
    initialize();
}

// Builds a fresh Skeleton from _data, so _data and _scale must be set first. Calling it again
// drops the previous pose and skin and any blend function set on the node, and references into the
// old skeleton's bones or slots become invalid.
void SkeletonRenderer::initialize() {
    _skeleton = std::make_unique<Skeleton>(_data);
    _skeleton->setScale(_scale);
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
}

bool SkeletonRenderer::setSkin(const std::string& skinName) {
    if (_skeleton->setSkin(skinName)) return true;
    tavik2d::log("skeleton: no skin \"%s\"", skinName.c_str());
    return false;
}

void SkeletonRenderer::setToSetupPose() { _skeleton->setToSetupPose(); }
void SkeletonRenderer::setBonesToSetupPose() { _skeleton->setBonesToSetupPose(); }
void SkeletonRenderer::setSlotsToSetupPose() { _skeleton->setSlotsToSetupPose(); }

// Additive, multiply and screen have fixed factors; the node's own _blendFunc counts for normal
// slots alone.
BlendFunc SkeletonRenderer::blendOf(BlendMode mode, bool premultiplied) const {
    switch (mode) {
    case BlendMode::Additive:
        return {premultiplied ? BlendFunc::FACTOR_ONE : BlendFunc::FACTOR_SRC_ALPHA, BlendFunc::FACTOR_ONE};
    case BlendMode::Multiply:
        return {BlendFunc::FACTOR_DST_COLOR, BlendFunc::FACTOR_ONE_MINUS_SRC_ALPHA};
    case BlendMode::Screen:
        return {BlendFunc::FACTOR_ONE, BlendFunc::FACTOR_ONE_MINUS_SRC_COLOR};
    case BlendMode::Normal:
        break;
    }
    // The default suits premultiplied pages, so for a page with straight alpha it is swapped for
    // its counterpart. Any other function set on the node is used as it is for both kinds of page.
    if (!premultiplied && _blendFunc == BlendFunc::ALPHA_PREMULTIPLIED) return BlendFunc::ALPHA_NON_PREMULTIPLIED;
    return _blendFunc;
}

// Fills _positions, _uvs and _attachmentTriangles for one attachment, in the skeleton's space. The
// buffers are reused, so their contents last only until the next call and mean nothing after
// false. Bone world transforms must be up to date.
bool SkeletonRenderer::buildAttachment(const Slot& slot, const Attachment& attachment) {
    const AtlasRegion* region = attachment.region;
    if (!region || !region->hasUVs) return false;
    const std::vector<Bone>& bones = _skeleton->getBones();
    const Bone& bone = bones[size_t(slot.data->bone)];
    _positions.clear();
    _uvs.clear();
    _attachmentTriangles.clear();
    auto place = [&](const Bone& b, float x, float y) {
        _positions.push_back(b.a * x + b.b * y + b.worldX);
        _positions.push_back(b.c * x + b.d * y + b.worldY);
    };
    if (attachment.type == AttachmentType::Region) {
        // The trimmed image within the original's box, placed, turned and scaled on the bone.
        const float ow = region->originalWidth > 0 ? float(region->originalWidth) : attachment.width;
        const float oh = region->originalHeight > 0 ? float(region->originalHeight) : attachment.height;
        // Written as a negation so that NaN is refused along with zero and negatives, before the
        // divisions below.
        if (!(ow > 0) || !(oh > 0)) return false;
        // Units per image pixel. With attachment width 200, original width 100 and scaleX 1, kx is
        // 2; an offsetX of 10 and a packed width of 60 then give left = -100 + 20 = -80 and right
        // = -80 + 120 = 40.
        const float kx = attachment.width / ow * attachment.scaleX, ky = attachment.height / oh * attachment.scaleY;
        const float left = -attachment.width / 2 * attachment.scaleX + region->offsetX * kx;
        const float bottom = -attachment.height / 2 * attachment.scaleY + region->offsetY * ky;
        const float right = left + float(region->width) * kx, top = bottom + float(region->height) * ky;
        const float cosR = std::cos(attachment.rotation * kRadians), sinR = std::sin(attachment.rotation * kRadians);
        const float corners[8] = {left, bottom, left, top, right, top, right, bottom};
        for (int i = 0; i < 4; ++i) {
            const float x = corners[i * 2], y = corners[i * 2 + 1];
            // The attachment's own rotation and offset come first, then the bone's transform in
            // place.
            place(bone, x * cosR - y * sinR + attachment.x, x * sinR + y * cosR + attachment.y);
        }
        _uvs.assign(region->uvs, region->uvs + 8);
        _attachmentTriangles.assign(kQuadTriangles, kQuadTriangles + 6);
    } else if (attachment.type == AttachmentType::Mesh) {
        const size_t count = size_t(attachment.vertexCount);
        if (attachment.bones.empty()) {
            for (size_t v = 0; v < count && v * 2 + 1 < attachment.vertices.size(); ++v)
                place(bone, attachment.vertices[v * 2], attachment.vertices[v * 2 + 1]);
        } else {
            // Each vertex is the weighted sum of where its bones put it.
            size_t b = 0, w = 0;
            // b walks the bone list and w the x, y, weight triples, both carrying on from vertex
            // to vertex. With bones {2, 0, 3, 1, 0} the first vertex blends bones 0 and 3 from
            // floats 0 to 5, and the second takes bone 0 from floats 6 to 8. Weights are used as
            // given, not normalised.
            for (size_t v = 0; v < count && b < attachment.bones.size(); ++v) {
                const int influences = attachment.bones[b++];
                float x = 0, y = 0;
                for (int i = 0; i < influences && b < attachment.bones.size() && w + 2 < attachment.vertices.size(); ++i) {
                    const Bone& by = bones[size_t(attachment.bones[b++])];
                    const float bx = attachment.vertices[w], byY = attachment.vertices[w + 1], weight = attachment.vertices[w + 2];
                    w += 3;
                    x += (by.a * bx + by.b * byY + by.worldX) * weight;
                    y += (by.c * bx + by.d * byY + by.worldY) * weight;
                }
                _positions.push_back(x);
                _positions.push_back(y);
            }
        }
        // Catches lists that ran out early: four vertices with only six floats give six positions
        // instead of eight, and the mesh is not drawn. It also keeps the loop below within
        // regionUVs.
        if (_positions.size() != count * 2 || attachment.regionUVs.size() != count * 2) return false;
        _uvs.resize(count * 2);
        for (size_t v = 0; v < count; ++v)
            regionUV(*region, attachment.regionUVs[v * 2], attachment.regionUVs[v * 2 + 1], &_uvs[v * 2]);
        _attachmentTriangles = attachment.triangles;
    } else {
        return false;
    }
    // A pose scaled or moved beyond all measure draws nothing rather than garbage.
    return std::all_of(_positions.begin(), _positions.end(), [](float v) { return std::isfinite(v); }) &&
           !_attachmentTriangles.empty();
}

// Poses the bones, then walks the slots in drawing order, gathering neighbours with the same
// texture and blend into one batch. Only consecutive slots are merged, so the drawing order holds.
void SkeletonRenderer::draw(tavik2d::Renderer* renderer, const tavik2d::Mat4& transform, uint32_t flags) {
    if (!renderer || !_skeleton) return;
    _skeleton->updateWorldTransform();
    const bool debug = _debugBones || _debugSlots;
    if (debug) {
        if (!_debugNode) {
            _debugNode = tavik2d::DrawNode::create();
            _debugNode->retain();
        }
        _debugNode->clear();
    }
    const Atlas* atlas = _data ? _data->atlas.get() : nullptr;
    const tavik2d::Color3B& tint = getDisplayedColor();
    const float opacity = float(getDisplayedOpacity()) / 255.0f;
    // Null differs from every loaded texture, so the first drawn slot always starts a batch; the
    // flush it causes finds nothing to send.
    tavik2d::Texture2D* batchTexture = nullptr;
    BlendFunc batchBlend;
    auto flush = [&]() {
        if (_indices.empty()) return;
        tavik2d::TrianglesCommand::Triangles triangles;
        triangles.verts = _vertices.data();
        triangles.vertCount = static_cast<ssize_t>(_vertices.size());
        triangles.indices = _indices.data();
        triangles.indexCount = static_cast<ssize_t>(_indices.size());
        // The renderer copies the vertices as the command is queued: one command serves every batch.
        if (_command.init(_globalZOrder, batchTexture, getGLProgramState(), batchBlend, triangles, transform))
            renderer->addCommand(&_command);
        // Cleared only after the command is queued, since triangles points into these vectors. A
        // batch that init turns down is dropped here too.
        _vertices.clear();
        _indices.clear();
    };
    std::vector<Slot>& slots = _skeleton->getSlots();
    for (int slotIndex : _skeleton->getDrawOrder()) {
        const Slot& slot = slots[size_t(slotIndex)];
        if (!slot.attachment || !atlas || !buildAttachment(slot, *slot.attachment)) continue;
        // Outlines come before the texture check, so a slot whose page image did not load still
        // shows its outline.
        if (_debugSlots) {
            std::vector<tavik2d::Vec2> outline;
            for (size_t i = 0; i + 1 < _positions.size(); i += 2) outline.emplace_back(_positions[i], _positions[i + 1]);
            if (slot.attachment->type == AttachmentType::Region) {
                _debugNode->drawPoly(outline.data(), 4, true, kSlotColour);
            } else {
                for (size_t t = 0; t + 2 < _attachmentTriangles.size(); t += 3) {
                    const tavik2d::Vec2 corners[3] = {outline[_attachmentTriangles[t]], outline[_attachmentTriangles[t + 1]],
                                                      outline[_attachmentTriangles[t + 2]]};
                    _debugNode->drawPoly(corners, 3, true, kSlotColour);
                }
            }
        }
        const AtlasPage& page = atlas->getPages()[size_t(slot.attachment->region->page)];
        if (!page.texture) continue;
        const Color& c = slot.color;
        const Color& ac = slot.attachment->color;
        const float alpha = std::clamp(opacity * c.a * ac.a, 0.0f, 1.0f);
        // Premultiplied pages need the colour scaled by alpha as well. White at alpha 0.5 becomes
        // 128, 128, 128, 128 on such a page, and 255, 255, 255, 128 on one with straight alpha.
        const float premultiply = page.premultipliedAlpha ? alpha : 1;
        auto byte = [](float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
        const tavik2d::Color4B colour(byte(float(tint.r) / 255.0f * c.r * ac.r * premultiply),
                                      byte(float(tint.g) / 255.0f * c.g * ac.g * premultiply),
                                      byte(float(tint.b) / 255.0f * c.b * ac.b * premultiply), byte(alpha));
        const BlendFunc blend = blendOf(slot.data->blend, page.premultipliedAlpha);
        const size_t count = _positions.size() / 2;
        // Indexes are 16 bits wide, so a batch holds at most 65535 vertices: with 65000 gathered,
        // a mesh of 600 starts a new one.
        if (page.texture != batchTexture || blend != batchBlend || _vertices.size() + count > 65535) {
            flush();
            batchTexture = page.texture;
            batchBlend = blend;
        }
        // Too large even for an empty batch.
        if (count > 65535) continue;
        // The attachment's indexes count from its own first vertex; base shifts them to where its
        // vertices start in the batch.
        const auto base = static_cast<unsigned short>(_vertices.size());
        for (size_t v = 0; v < count; ++v) {
            tavik2d::V3F_C4B_T2F vertex;
            vertex.vertices = tavik2d::Vec3(_positions[v * 2], _positions[v * 2 + 1], 0);
            vertex.colors = colour;
            vertex.texCoords = tavik2d::Tex2F{_uvs[v * 2], _uvs[v * 2 + 1]};
            _vertices.push_back(vertex);
        }
        for (unsigned short index : _attachmentTriangles) _indices.push_back(static_cast<unsigned short>(base + index));
    }
    // The loop sends a batch only when the next one begins, so the last is still waiting.
    flush();
    if (debug) drawDebug(renderer, transform, flags);
}

void SkeletonRenderer::drawDebug(tavik2d::Renderer* renderer, const tavik2d::Mat4& transform, uint32_t flags) {
    if (_debugBones) {
        for (const Bone& bone : _skeleton->getBones()) {
            const tavik2d::Vec2 origin(bone.worldX, bone.worldY);
            const float length = bone.data->length;
            // (a, c) is where the bone's transform takes its x axis, so the line ends at the
            // bone's tip with scale and shear included. Bones without length show only their dot.
            if (length > 0) _debugNode->drawLine(origin, origin + tavik2d::Vec2(bone.a * length, bone.c * length), kBoneColour);
            _debugNode->drawDot(origin, 3, kBoneColour);
        }
    }
    _debugNode->setGlobalZOrder(_globalZOrder);
    _debugNode->draw(renderer, transform, flags);
}

} // namespace spine
