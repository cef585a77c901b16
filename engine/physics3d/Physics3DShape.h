// The 3D collision shape: the geometry a rigid body collides with, over the physics library's shapes.
#pragma once

#include "engine/base/Mat4.h"
#include "engine/base/Ref.h"
#include "engine/base/Vec.h"

#include <memory>
#include <utility>
#include <vector>

class btCollisionShape;
class btStridingMeshInterface;

namespace tavik2d {

// A shape made by "new" holds no geometry until one of the init* calls; a body with such a shape
// collides with nothing. Creators give the shape autoreleased, or null when the geometry they
// were given cannot make a shape.
class Physics3DShape : public Ref {
public:
    enum class ShapeType {
        UNKNOWN = 0,
        BOX,
        SPHERE,
        CYLINDER,
        CAPSULE,
        CONVEX,
        MESH,
        HEIGHT_FIELD,
        COMPOUND,
    };

    Physics3DShape();
    ~Physics3DShape() override;

    virtual ShapeType getShapeType() const { return _shapeType; }
    // The library's shape; null until the shape is initialised.
    btCollisionShape* getbtShape() const { return _btShape.get(); }

    // extent is the full size along each axis.
    bool initBox(const Vec3& extent);
    bool initSphere(float radius);
    bool initCylinder(float radius, float height);
    bool initCapsule(float radius, float height);
    // A null point array counts as no points.
    bool initConvexHull(const Vec3* points, int numPoints);
    // numTriangles triangles from 3 * numTriangles points, copied.
    bool initMesh(const Vec3* triangles, int numTriangles);
    // heightStickWidth x heightStickLength samples, floats or bytes as useFloatData says, copied.
    bool initHeightfield(int heightStickWidth, int heightStickLength, const void* heightfieldData,
                         float heightScale, float minHeight, float maxHeight, bool useFloatData,
                         bool flipQuadEdges, bool useDiamondSubdivision = false);
    // The children are retained by the compound; a pair without a shape is left out.
    bool initCompoundShape(const std::vector<std::pair<Physics3DShape*, Mat4>>& shapes);

    static Physics3DShape* createBox(const Vec3& extent);
    static Physics3DShape* createSphere(float radius);
    static Physics3DShape* createCylinder(float radius, float height);
    static Physics3DShape* createCapsule(float radius, float height);
    static Physics3DShape* createConvexHull(const Vec3* points, int numPoints);
    static Physics3DShape* createMesh(const Vec3* triangles, int numTriangles);
    static Physics3DShape* createHeightfield(int heightStickWidth, int heightStickLength,
                                             const void* heightfieldData, float heightScale,
                                             float minHeight, float maxHeight, bool useFloatData,
                                             bool flipQuadEdges, bool useDiamondSubdivision = false);
    static Physics3DShape* createCompoundShape(const std::vector<std::pair<Physics3DShape*, Mat4>>& shapes);

    // Bodies and compound shapes that hold this shape's geometry. The library keeps pointers to
    // it, so while the shape is in use the init* calls leave it unchanged and answer false.
    void addUser() { ++_users; }
    void removeUser() { if (_users > 0) --_users; }
    bool isInUse() const { return _users > 0; }

    // The children of a compound shape (empty for the other kinds).
    const std::vector<Physics3DShape*>& getCompoundChildren() const { return _children; }

private:
    // Drops the geometry the shape had, so an init* can replace it.
    void reset();
    bool take(btCollisionShape* shape, ShapeType type);

    ShapeType _shapeType = ShapeType::UNKNOWN;
    std::unique_ptr<btCollisionShape> _btShape;
    // What the library's shape points into: a mesh's triangles, a height field's samples.
    std::unique_ptr<btStridingMeshInterface> _mesh;
    std::vector<unsigned char> _heights;
    std::vector<Physics3DShape*> _children;
    int _users = 0;
};

} // namespace tavik2d
