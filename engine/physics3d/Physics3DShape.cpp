// The 3D collision shapes over the physics library's shapes.
#include "engine/physics3d/Physics3DShape.h"

#include "engine/physics3d/Physics3DSupport.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <cmath>
#include <cstring>

namespace tavik2d {

using physics3d::toBt;

namespace {

bool usable(float value) { return std::isfinite(value) && value >= 0; }

// A new shape of the kind, or null when `init` refuses the geometry.
template <class Init>
Physics3DShape* made(Init&& init) {
    auto* shape = new Physics3DShape();
    if (!init(shape)) {
        delete shape;
        return nullptr;
    }
    shape->autorelease();
    return shape;
}

} // namespace

Physics3DShape::Physics3DShape() = default;

Physics3DShape::~Physics3DShape() { reset(); }

void Physics3DShape::reset() {
    _btShape.reset();
    _mesh.reset();
    _heights.clear();
    for (Physics3DShape* child : _children) {
        child->removeUser();
        child->release();
    }
    _children.clear();
    _shapeType = ShapeType::UNKNOWN;
}

bool Physics3DShape::take(btCollisionShape* shape, ShapeType type) {
    _btShape.reset(shape);
    _shapeType = type;
    return true;
}

bool Physics3DShape::initBox(const Vec3& extent) {
    if (isInUse()) return false;
    if (!usable(extent.x) || !usable(extent.y) || !usable(extent.z)) return false;
    reset();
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
    return take(new btCylinderShape(btVector3(radius, height / 2, radius)), ShapeType::CYLINDER);
}

bool Physics3DShape::initCapsule(float radius, float height) {
    if (isInUse()) return false;
    if (!usable(radius) || !usable(height)) return false;
    reset();
    return take(new btCapsuleShape(radius, height), ShapeType::CAPSULE);
}

bool Physics3DShape::initConvexHull(const Vec3* points, int numPoints) {
    if (isInUse()) return false;
    reset();
    auto* hull = new btConvexHullShape();
    if (points) {
        for (int i = 0; i < numPoints; ++i) hull->addPoint(toBt(points[i]), false);
        hull->recalcLocalAabb();
    }
    return take(hull, ShapeType::CONVEX);
}

bool Physics3DShape::initMesh(const Vec3* triangles, int numTriangles) {
    if (isInUse()) return false;
    // The library cannot build its tree over no triangles.
    if (!triangles || numTriangles <= 0) return false;
    reset();
    auto* mesh = new btTriangleMesh();
    for (int i = 0; i < numTriangles; ++i) {
        mesh->addTriangle(toBt(triangles[i * 3]), toBt(triangles[i * 3 + 1]), toBt(triangles[i * 3 + 2]));
    }
    _mesh.reset(mesh);
    return take(new btBvhTriangleMeshShape(mesh, true), ShapeType::MESH);
}

bool Physics3DShape::initHeightfield(int heightStickWidth, int heightStickLength,
                                     const void* heightfieldData, float heightScale,
                                     float minHeight, float maxHeight, bool useFloatData,
                                     bool flipQuadEdges, bool useDiamondSubdivision) {
    if (isInUse()) return false;
    if (!heightfieldData || heightStickWidth < 2 || heightStickLength < 2) return false;
    if (!std::isfinite(minHeight) || !std::isfinite(maxHeight) || minHeight > maxHeight) return false;
    reset();
    // The library's shape reads the samples for as long as it lives: it gets a copy of its own.
    const size_t count = static_cast<size_t>(heightStickWidth) * static_cast<size_t>(heightStickLength);
    const size_t bytes = count * (useFloatData ? sizeof(float) : sizeof(unsigned char));
    _heights.assign(static_cast<const unsigned char*>(heightfieldData),
                    static_cast<const unsigned char*>(heightfieldData) + bytes);
    auto* field = new btHeightfieldTerrainShape(heightStickWidth, heightStickLength, _heights.data(),
                                                heightScale, minHeight, maxHeight, 1,
                                                useFloatData ? PHY_FLOAT : PHY_UCHAR, flipQuadEdges);
    field->setUseDiamondSubdivision(useDiamondSubdivision);
    return take(field, ShapeType::HEIGHT_FIELD);
}

bool Physics3DShape::initCompoundShape(const std::vector<std::pair<Physics3DShape*, Mat4>>& shapes) {
    if (isInUse()) return false;
    // The children are retained first: one of them may be this shape's own former child.
    std::vector<Physics3DShape*> children;
    for (const auto& pair : shapes) {
        if (pair.first && pair.first != this && pair.first->getbtShape()) {
            pair.first->retain();
            pair.first->addUser();
            children.push_back(pair.first);
        }
    }
    reset();
    auto* compound = new btCompoundShape();
    for (const auto& pair : shapes) {
        if (pair.first && pair.first != this && pair.first->getbtShape()) {
            compound->addChildShape(toBt(pair.second), pair.first->getbtShape());
        }
    }
    _children = std::move(children);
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
    return made([&](Physics3DShape* s) { return s->initCompoundShape(shapes); });
}

} // namespace tavik2d
