// The 3D collision shapes over the physics library's shapes.
#include "engine/physics3d/Physics3DShape.h"

#include "engine/physics3d/Physics3DSupport.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tavik2d {

using physics3d::toBt;

namespace {

// Zero passes, so a flat box or a sphere of radius 0 is accepted; a negative size or NaN fails the
// comparison and is refused.
bool usable(float value) { return isWithin(value, physics3d::kMostMagnitude) && value >= 0; }

// A new shape of the kind, or null when `init` refuses the geometry.
template <class Init>
Physics3DShape* made(Init&& init) {
    // The init function runs on a fresh shape that has no users, so within the creators only the
    // geometry can make it fail.
    auto* shape = new Physics3DShape();
    if (!init(shape)) {
        // Nothing else has seen the shape yet, so it can be deleted outright instead of going
        // through the autorelease pool.
        delete shape;
        return nullptr;
    }
    shape->autorelease();
    return shape;
}

// Points that are not finite would spread to every body the shape touches.
bool finitePoints(const Vec3* points, int count) {
    // A null array skips the loop and counts as finite, so callers must test the pointer
    // themselves before relying on this.
    for (int i = 0; points && i < count; ++i)
        if (!allWithin(physics3d::kMostMagnitude, points[i])) return refuseValue("Physics3DShape");
    return true;
}

} // namespace

Physics3DShape::Physics3DShape() = default;

// Left to themselves the members would go in reverse order of declaration, freeing the samples and
// the mesh before the library's shape that points into them; reset() takes the shape down first.
Physics3DShape::~Physics3DShape() { reset(); }

void Physics3DShape::reset() {
    _btShape.reset();
    _mesh.reset();
    _heights.clear();
    // Each entry carries one user mark and one reference. The mark comes off first, because
    // release() may destroy the child.
    for (Physics3DShape* child : _children) {
        child->removeUser();
        child->release();
    }
    _children.clear();
    _shapeType = ShapeType::UNKNOWN;
}

// Takes ownership of the library's shape. It is true in every case so that an init* can end by
// returning it; an init* calls reset() first, then fills the buffers the shape points into.
bool Physics3DShape::take(btCollisionShape* shape, ShapeType type) {
    _btShape.reset(shape);
    _shapeType = type;
    return true;
}

bool Physics3DShape::initBox(const Vec3& extent) {
    if (isInUse()) return false;
    // The sizes are checked before reset(), here and in the other init* calls, so refused geometry
    // leaves the shape as it was.
    if (!usable(extent.x) || !usable(extent.y) || !usable(extent.z)) return false;
    reset();
    // The library wants half sizes: an extent of (2, 4, 6) becomes (1, 2, 3).
    return take(new btBoxShape(toBt(extent) * 0.5f), ShapeType::BOX);
}

bool Physics3DShape::initSphere(float radius) {
    if (isInUse()) return false;
    if (!usable(radius)) return false;
    reset();
    return take(new btSphereShape(radius), ShapeType::SPHERE);
}

bool Physics3DShape::initCylinder(float radius, float height) {
    if (isInUse()) return false;
    if (!usable(radius) || !usable(height)) return false;
    reset();
    // These are half sizes again, with the axis along Y: radius 1 and height 4 give (1, 2, 1).
    return take(new btCylinderShape(btVector3(radius, height / 2, radius)), ShapeType::CYLINDER);
}

bool Physics3DShape::initCapsule(float radius, float height) {
    if (isInUse()) return false;
    if (!usable(radius) || !usable(height)) return false;
    reset();
    // The library measures a capsule's height between the centres of its two caps, so radius 1 and
    // height 2 make a capsule 4 tall.
    return take(new btCapsuleShape(radius, height), ShapeType::CAPSULE);
}

bool Physics3DShape::initConvexHull(const Vec3* points, int numPoints) {
    // The library's collision reads a hull's points unchecked: a hull of none crashes it.
    if (isInUse() || !points || numPoints < 1 || !finitePoints(points, numPoints)) return false;
    reset();
    auto* hull = new btConvexHullShape();
    // Passing false puts off the bounds update, which would otherwise run for each point; the
    // single recalculation after the loop is therefore required.
    for (int i = 0; i < numPoints; ++i) hull->addPoint(toBt(points[i]), false);
    hull->recalcLocalAabb();
    return take(hull, ShapeType::CONVEX);
}

bool Physics3DShape::initMesh(const Vec3* triangles, int numTriangles) {
    if (isInUse()) return false;
    // The library cannot build its tree over no triangles.
    if (!triangles || numTriangles <= 0 || !finitePoints(triangles, numTriangles * 3)) return false;
    reset();
    auto* mesh = new btTriangleMesh();
    for (int i = 0; i < numTriangles; ++i) {
        // Triangle i takes three points in a row: i = 2 reads points 6, 7 and 8. Corners are not
        // shared between triangles.
        mesh->addTriangle(toBt(triangles[i * 3]), toBt(triangles[i * 3 + 1]), toBt(triangles[i * 3 + 2]));
    }
    // The library's mesh shape keeps only a pointer to the triangles and does not delete them, so
    // this object owns them. Its constructor builds the tree, so the triangles must all be added
    // by then.
    _mesh.reset(mesh);
    return take(new btBvhTriangleMeshShape(mesh, true), ShapeType::MESH);
}

bool Physics3DShape::initHeightfield(int heightStickWidth, int heightStickLength,
                                     const void* heightfieldData, float heightScale,
                                     float minHeight, float maxHeight, bool useFloatData,
                                     bool flipQuadEdges, bool useDiamondSubdivision) {
    if (isInUse()) return false;
    // A cell of the field needs two samples along each side, so a single row or column has no
    // surface.
    if (!heightfieldData || heightStickWidth < 2 || heightStickLength < 2) return false;
    if (!allWithin(physics3d::kMostMagnitude, minHeight, maxHeight, heightScale) || minHeight > maxHeight)
        return refuseValue("Physics3DShape::initHeightfield");
    // Widened before multiplying, so that the product is not computed in int.
    const size_t samples = static_cast<size_t>(heightStickWidth) * static_cast<size_t>(heightStickLength);
    // Only float samples can be NaN or infinite; bytes need no scan.
    if (useFloatData) {
        const auto* heights = static_cast<const float*>(heightfieldData);
        if (!std::all_of(heights, heights + samples, [](float h) { return isWithin(h, physics3d::kMostMagnitude); }))
            return refuseValue("Physics3DShape::initHeightfield");
    }
    reset();
    // The library's shape reads the samples for as long as it lives: it gets a copy of its own.
    const size_t bytes = samples * (useFloatData ? sizeof(float) : sizeof(unsigned char));
    // A 3 x 4 field copies 48 bytes of floats or 12 of bytes. The library gets the vector's own
    // storage, so _heights must not be resized while the shape lives.
    _heights.assign(static_cast<const unsigned char*>(heightfieldData),
                    static_cast<const unsigned char*>(heightfieldData) + bytes);
    // The 1 makes Y the up axis.
    auto* field = new btHeightfieldTerrainShape(heightStickWidth, heightStickLength, _heights.data(),
                                                heightScale, minHeight, maxHeight, 1,
                                                useFloatData ? PHY_FLOAT : PHY_UCHAR, flipQuadEdges);
    field->setUseDiamondSubdivision(useDiamondSubdivision);
    return take(field, ShapeType::HEIGHT_FIELD);
}

bool Physics3DShape::initCompoundShape(const std::vector<std::pair<Physics3DShape*, Mat4>>& shapes) {
    // This also keeps a compound from containing itself at any depth: a child that already holds
    // this shape has marked it as in use.
    if (isInUse()) return false;
    // The children are retained first: one of them may be this shape's own former child. A child
    // placed by a matrix that is not finite is left out.
    std::vector<std::pair<Physics3DShape*, Mat4>> kept;
    for (const auto& pair : shapes) {
        if (pair.first && pair.first != this && pair.first->getbtShape() &&
            physics3d::takesTransforms("Physics3DShape::initCompoundShape", pair.second)) {
            // A shape listed twice is retained and marked twice, and reset() undoes it once per
            // entry. The user mark freezes the child's geometry, since the compound keeps a bare
            // pointer to it.
            pair.first->retain();
            pair.first->addUser();
            kept.push_back(pair);
        }
    }
    reset();
    auto* compound = new btCompoundShape();
    for (const auto& [child, transform] : kept) {
        compound->addChildShape(toBt(transform), child->getbtShape());
        // The reference and user mark taken above pass to _children here, so neither is taken
        // again.
        _children.push_back(child);
    }
    return take(compound, ShapeType::COMPOUND);
}

Physics3DShape* Physics3DShape::createBox(const Vec3& extent) {
    return made([&](Physics3DShape* s) { return s->initBox(extent); });
}

Physics3DShape* Physics3DShape::createSphere(float radius) {
    return made([&](Physics3DShape* s) { return s->initSphere(radius); });
}

Physics3DShape* Physics3DShape::createCylinder(float radius, float height) {
    return made([&](Physics3DShape* s) { return s->initCylinder(radius, height); });
}

Physics3DShape* Physics3DShape::createCapsule(float radius, float height) {
    return made([&](Physics3DShape* s) { return s->initCapsule(radius, height); });
}

Physics3DShape* Physics3DShape::createConvexHull(const Vec3* points, int numPoints) {
    return made([&](Physics3DShape* s) { return s->initConvexHull(points, numPoints); });
}

Physics3DShape* Physics3DShape::createMesh(const Vec3* triangles, int numTriangles) {
    return made([&](Physics3DShape* s) { return s->initMesh(triangles, numTriangles); });
}

Physics3DShape* Physics3DShape::createHeightfield(int heightStickWidth, int heightStickLength,
                                                  const void* heightfieldData, float heightScale,
                                                  float minHeight, float maxHeight, bool useFloatData,
                                                  bool flipQuadEdges, bool useDiamondSubdivision) {
    return made([&](Physics3DShape* s) {
        return s->initHeightfield(heightStickWidth, heightStickLength, heightfieldData, heightScale,
                                  minHeight, maxHeight, useFloatData, flipQuadEdges, useDiamondSubdivision);
    });
}

Physics3DShape* Physics3DShape::createCompoundShape(const std::vector<std::pair<Physics3DShape*, Mat4>>& shapes) {
    // Unusable pairs are skipped, not refused, so even an empty list gives a compound, one with no
    // children, and not null.
    return made([&](Physics3DShape* s) { return s->initCompoundShape(shapes); });
}

} // namespace tavik2d
