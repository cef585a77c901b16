// Physics shapes: the solid circles, boxes and polygons and the edge forms that make up a body.
#pragma once

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/base/Vec.h"
#include "engine/physics/PhysicsMaterial.h"

#include <vector>

struct cpBody;
struct cpShape;
struct cpTransform;

namespace tavik2d {

class PhysicsBody;

// A shape belongs to at most one body, which retains it. Its geometry is in the body's space,
// where the node's scale (its own and its parents') makes it larger or smaller: the library
// collides the scaled geometry, while the getters give it back as it was made;
// its mass is its density times its area (edges have no area, so no mass), and its moment
// follows from its mass and geometry until set. A shape collides with another when each one's
// category bit mask meets the other's collision bit mask, and its contacts are reported when
// either one's category meets the other's contact-test bit mask. Shapes of one group that is not
// 0 always collide when the group is positive and never when it is negative.
class PhysicsShape : public Ref {
public:
    enum class Type {
        UNKNOWN,
        CIRCLE,
        BOX,
        POLYGON,
        EDGESEGMENT,
        EDGEBOX,
        EDGEPOLYGON,
        EDGECHAIN,
    };

    ~PhysicsShape() override;

    PhysicsBody* getBody() const { return _body; }
    Type getType() const { return _type; }
    float getArea() const { return _area; }

    float getMass() const { return _mass; }
    // Also sets the density (mass over area); a negative or non-finite mass is refused.
    void setMass(float mass);
    float getMoment() const { return _moment; }
    void setMoment(float moment);
    float getDensity() const { return _density; }
    // Also sets the mass and the moment that follows from it.
    void setDensity(float density);
    float getRestitution() const;
    void setRestitution(float restitution);
    float getFriction() const;
    void setFriction(float friction);
    PhysicsMaterial getMaterial() const;
    void setMaterial(const PhysicsMaterial& material);
    // A sensor reports contacts but never collides.
    bool isSensor() const;
    void setSensor(bool sensor);

    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }
    int getCategoryBitmask() const { return _categoryBitmask; }
    void setCategoryBitmask(int bitmask) { _categoryBitmask = bitmask; }
    int getContactTestBitmask() const { return _contactTestBitmask; }
    void setContactTestBitmask(int bitmask) { _contactTestBitmask = bitmask; }
    int getCollisionBitmask() const { return _collisionBitmask; }
    void setCollisionBitmask(int bitmask) { _collisionBitmask = bitmask; }
    int getGroup() const { return _group; }
    void setGroup(int group) { _group = group; }

    // The moment of the shape's mass about its body's origin.
    virtual float calculateDefaultMoment() { return 0; }
    virtual Vec2 getOffset() { return Vec2::ZERO; }
    // The centre of the shape's geometry in its body's space.
    virtual Vec2 getCenter() { return getOffset(); }
    // Whether the point (in world space) lies in the shape or on it.
    bool containsPoint(const Vec2& point) const;

    // Moves the points so that their centre lies at center.
    static void recenterPoints(Vec2* points, int count, const Vec2& center = Vec2::ZERO);
    // The centre (centroid) of a polygon; the mean of the points when they enclose no area,
    // the origin for no points.
    static Vec2 getPolyonCenter(const Vec2* points, int count);

    // Whether a contact between the two is reported, and whether they collide.
    static bool contactTested(const PhysicsShape& a, const PhysicsShape& b);
    static bool collides(const PhysicsShape& a, const PhysicsShape& b);

    // --- Engine side --------------------------------------------------------------------------
    // The library's shapes that stand for this one (one per segment for the edge forms), made
    // with it; they hold its geometry, restitution, friction and whether it is a sensor.
    const std::vector<cpShape*>& cpShapes() const { return _cpShapes; }
    // Called by the body that adds or removes the shape: the library's shapes hang from the
    // body's library body (from none: a body that is never simulated). They must be in no space.
    void moveTo(PhysicsBody* body, cpBody* cpBody);
    // Whether the shape's mass and moment are counted in its body.
    bool isCountedInBody() const { return _countedInBody; }
    void setCountedInBody(bool counted) { _countedInBody = counted; }
    // Gives the library's shapes the geometry as made, under the linear map `scale` (its
    // translation unused): the scale and shear of the body's node. Lengths that have no
    // direction (a circle's radius, an edge's border) grow by the root of its determinant. Only
    // outside the library's steps.
    void setScale(const cpTransform& scale);

protected:
    explicit PhysicsShape(Type type) : _type(type) {}
    // Takes the library's shapes that stand for this one; false for none.
    bool build(std::vector<cpShape*> shapes);
    // Mass and moment from the density and area; tells the body what changed.
    void updateMass(float mass, float moment);
    virtual void rescale(const cpTransform& scale, double lengthScale) = 0;

    Type _type;
    PhysicsBody* _body = nullptr;  // the body retains the shape
    std::vector<cpShape*> _cpShapes;
    // The mass the shape weighs by, which the library does not hold.
    float _area = 0;
    float _mass = 0;
    float _moment = 0;
    float _density = 0;
    bool _countedInBody = false;
    int _tag = 0;
    int _categoryBitmask = -1;
    int _contactTestBitmask = 0;
    int _collisionBitmask = -1;
    int _group = 0;
};

class PhysicsShapeCircle : public PhysicsShape {
public:
    // Null for a negative or non-finite radius or offset.
    static PhysicsShapeCircle* create(float radius,
                                      const PhysicsMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                      const Vec2& offset = Vec2::ZERO);
    static float calculateArea(float radius);
    static float calculateMoment(float mass, float radius, const Vec2& offset = Vec2::ZERO);

    float getRadius() const { return _radius; }
    float calculateDefaultMoment() override;
    Vec2 getOffset() override { return _offset; }

protected:
    PhysicsShapeCircle() : PhysicsShape(Type::CIRCLE) {}
    void rescale(const cpTransform& scale, double lengthScale) override;

    float _radius = 0;
    Vec2 _offset;
};

// A convex polygon: points that do not make one give their convex hull.
class PhysicsShapePolygon : public PhysicsShape {
public:
    // Null for fewer than three points or a non-finite one.
    static PhysicsShapePolygon* create(const Vec2* points, int count,
                                       const PhysicsMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                       const Vec2& offset = Vec2::ZERO);
    // The area the outline encloses, concave or not (0 for fewer than three points).
    static float calculateArea(const Vec2* points, int count);
    // The moment of the polygon the points make (their hull); 0 when they enclose no area.
    static float calculateMoment(float mass, const Vec2* points, int count,
                                 const Vec2& offset = Vec2::ZERO);

    // The origin for an index outside 0 .. count - 1.
    Vec2 getPoint(int i) const;
    // Writes getPointsCount() points.
    void getPoints(Vec2* outPoints) const;
    int getPointsCount() const { return static_cast<int>(_points.size()); }
    float calculateDefaultMoment() override;
    Vec2 getCenter() override;
    Vec2 getOffset() override { return getCenter(); }

protected:
    explicit PhysicsShapePolygon(Type type = Type::POLYGON) : PhysicsShape(type) {}
    bool initPoints(const Vec2* points, int count, const PhysicsMaterial& material, const Vec2& offset);
    void rescale(const cpTransform& scale, double lengthScale) override;

    // The outline as given, in the body's space, offset included: the library holds its convex
    // hull, which may have fewer points and starts elsewhere.
    std::vector<Vec2> _points;
};

class PhysicsShapeBox : public PhysicsShapePolygon {
public:
    // Null for a negative or non-finite size.
    static PhysicsShapeBox* create(const Size& size,
                                   const PhysicsMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                   const Vec2& offset = Vec2::ZERO);
    Size getSize() const { return _size; }
    Vec2 getOffset() override { return _offset; }

protected:
    PhysicsShapeBox() : PhysicsShapePolygon(Type::BOX) {}

    Size _size;
    Vec2 _offset;
};

// The edge forms are segments of a width (the border); they enclose no area and carry no mass.
class PhysicsShapeEdgeSegment : public PhysicsShape {
public:
    static PhysicsShapeEdgeSegment* create(const Vec2& a, const Vec2& b,
                                           const PhysicsMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                           float border = 1);
    Vec2 getPointA() const { return _a; }
    Vec2 getPointB() const { return _b; }
    Vec2 getCenter() override { return (getPointA() + getPointB()) * 0.5f; }

protected:
    PhysicsShapeEdgeSegment() : PhysicsShape(Type::EDGESEGMENT) {}
    void rescale(const cpTransform& scale, double lengthScale) override;

    Vec2 _a, _b;
    float _border = 0;
};

// Shared by the closed outlines and the open chain: a run of segments through points.
class PhysicsShapeEdgePath : public PhysicsShape {
public:
    void getPoints(Vec2* outPoints) const;
    int getPointsCount() const { return static_cast<int>(_points.size()); }
    Vec2 getCenter() override;

protected:
    PhysicsShapeEdgePath(Type type, bool closed) : PhysicsShape(type), _closed(closed) {}
    bool initPoints(const Vec2* points, int count, const PhysicsMaterial& material, float border);
    void rescale(const cpTransform& scale, double lengthScale) override;
    // Where segment i starts and ends among the points.
    int segmentEnd(int i) const { return (i + 1) % getPointsCount(); }

    bool _closed;
    std::vector<Vec2> _points;
    float _border = 0;
};

// A closed outline: the last point joins the first.
class PhysicsShapeEdgePolygon : public PhysicsShapeEdgePath {
public:
    // Null for fewer than two points or a non-finite one.
    static PhysicsShapeEdgePolygon* create(const Vec2* points, int count,
                                           const PhysicsMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                           float border = 1);

protected:
    explicit PhysicsShapeEdgePolygon(Type type = Type::EDGEPOLYGON) : PhysicsShapeEdgePath(type, true) {}
};

class PhysicsShapeEdgeBox : public PhysicsShapeEdgePolygon {
public:
    static PhysicsShapeEdgeBox* create(const Size& size,
                                       const PhysicsMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                       float border = 0, const Vec2& offset = Vec2::ZERO);
    Vec2 getOffset() override { return _offset; }

protected:
    PhysicsShapeEdgeBox() : PhysicsShapeEdgePolygon(Type::EDGEBOX) {}

    Vec2 _offset;
};

// An open chain of segments.
class PhysicsShapeEdgeChain : public PhysicsShapeEdgePath {
public:
    // Null for fewer than two points or a non-finite one.
    static PhysicsShapeEdgeChain* create(const Vec2* points, int count,
                                         const PhysicsMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                         float border = 1);

protected:
    PhysicsShapeEdgeChain() : PhysicsShapeEdgePath(Type::EDGECHAIN, false) {}
};

} // namespace tavik2d
