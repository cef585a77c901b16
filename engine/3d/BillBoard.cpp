// Billboards: turned towards the camera as they draw, held with the translucent 3D draws when
// they let the background through.
#include "engine/3d/BillBoard.h"

#include "engine/2d/Draw3D.h"
#include "engine/base/CreateFunc.h"
#include "engine/renderer/TranslucentPass.h"

namespace tavik2d {

BillBoard* BillBoard::create(Mode mode) {
    return createWith<BillBoard>([&](BillBoard* board) {
        board->_mode = mode;
        return board->init();
    });
}

BillBoard* BillBoard::create(const std::string& filename, Mode mode) {
    return createWith<BillBoard>([&](BillBoard* board) {
        board->_mode = mode;
        return board->initWithFile(filename);
    });
}

BillBoard* BillBoard::create(const std::string& filename, const Rect& rect, Mode mode) {
    return createWith<BillBoard>([&](BillBoard* board) {
        board->_mode = mode;
        return board->initWithFile(filename, rect);
    });
}

BillBoard* BillBoard::createWithTexture(Texture2D* texture, Mode mode) {
    return createWith<BillBoard>([&](BillBoard* board) {
        board->_mode = mode;
        return board->initWithTexture(texture);
    });
}

void BillBoard::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    // The view it is seen by: the visiting camera's, or a render texture's that holds it.
    const draw3d::View view = draw3d::currentView();
    if (!view.hasCamera) {
        Sprite::draw(renderer, transform, flags);
        return;
    }
    const Mat4 eye = view.view.getInversed();
    const Vec3 anchorInPoints(getAnchorPointInPoints().x, getAnchorPointInPoints().y, 0);
    Vec3 anchor;
    transform.transformPoint(anchorInPoints, &anchor);
    const Vec3 scale(Vec3(transform.m[0], transform.m[1], transform.m[2]).length(),
                     Vec3(transform.m[4], transform.m[5], transform.m[6]).length(),
                     Vec3(transform.m[8], transform.m[9], transform.m[10]).length());
    Vec3 x, y, z;
    const Vec3 cameraUp = Vec3(eye.m[4], eye.m[5], eye.m[6]).getNormalized();
    if (_mode == Mode::VIEW_POINT_ORIENTED) {
        z = Vec3(eye.m[12], eye.m[13], eye.m[14]) - anchor;
        if (z.isZero()) z = Vec3(eye.m[8], eye.m[9], eye.m[10]);
        z.normalize();
        Vec3::cross(cameraUp, z, &x);
        if (x.isZero()) x = Vec3(eye.m[0], eye.m[1], eye.m[2]);
        x.normalize();
        Vec3::cross(z, x, &y);
    } else {
        x = Vec3(eye.m[0], eye.m[1], eye.m[2]).getNormalized();
        y = cameraUp;
        z = Vec3(eye.m[8], eye.m[9], eye.m[10]).getNormalized();
    }
    // Facing the camera about the anchor point, the node's own scale kept.
    const float columns[16] = {x.x * scale.x, x.y * scale.x, x.z * scale.x, 0,
                               y.x * scale.y, y.y * scale.y, y.z * scale.y, 0,
                               z.x * scale.z, z.y * scale.z, z.z * scale.z, 0,
                               anchor.x, anchor.y, anchor.z, 1};
    Mat4 facing;
    facing.set(columns);
    facing.translate(-anchorInPoints.x, -anchorInPoints.y, 0);
    _billboardTransform = facing;
    _quadPlace.setDepthTestEnabled(true);
    _quadPlace.setDepthWriteEnabled(false);
    _quadCommand.setDepthTestEnabled(true);
    _quadCommand.setDepthWriteEnabled(false);
    Polygon* polygon = this->polygon();
    if (polygon) {
        polygon->command.setDepthTestEnabled(true);
        polygon->command.setDepthWriteEnabled(false);
    }
    if (!renderer || batchNode() || !isTranslucent()) {
        Sprite::draw(renderer, facing, flags);
        return;
    }
    // Translucent: after the opaque draws, sorted with the other translucent ones by the distance
    // of its position. The vertices are copied when the command is queued, so they are kept.
    const float distance = (anchor - Vec3(eye.m[12], eye.m[13], eye.m[14])).length();
    if (_drawsPolygon) {
        if (setUpPolygon(facing)) TranslucentPass::queue(renderer, &polygon->command, this, true, distance);
        return;
    }
    if (_rect.size.width == 0 || _rect.size.height == 0) return;
    fillQuad(&_heldQuad, &facing);
    if (_quadCommand.init(_globalZOrder, _texture, _glProgramState, _blendFunc, &_heldQuad, 1, Mat4::IDENTITY))
        TranslucentPass::queue(renderer, &_quadCommand, this, true, distance);
}

bool BillBoard::isTranslucent() const {
    if (_blendFunc == BlendFunc::DISABLE) return false;
    return getDisplayedOpacity() < 255 || (_texture && _texture->hasTranslucentPixels());
}

} // namespace tavik2d
