// Physics shapes on the physics library's shapes.
#include "engine/physics/PhysicsShape.h"

#include "engine/base/Log.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsSupport.h"
#include "engine/physics/PhysicsWorld.h"

#include <chipmunk/chipmunk_unsafe.h>

#include <algorithm>
#include <cmath>

namespace tavik2d {

namespace physics {

// One static library body, made on the first call, is shared by the shapes that have no body of
// their own. The create functions hang new library shapes from it, and moveTo puts them back on it
// when it is given no library body.
cpBody* detachedBody() {
    // Lives as long as the process: shapes of dying bodies may still hang from it at exit.
    static cpBody* body = cpBodyNewStatic();
    return body;
}

} // namespace physics

using namespace physics;

namespace {

// Null points and a count of 0 or less are refused before the range is formed, so callers that
// pass this check may index the points from 0 to count - 1.
bool finitePoints(const Vec2* points, int count) {
    if (!points || count <= 0) return false;
    return std::all_of(points, points + count, [](const Vec2& p) { return isFinite(p); });
}

std::vector<cpVect> cpPoints(const std::vector<Vec2>& points) {
    std::vector<cpVect> out;
    out.reserve(points.size());
    for (const Vec2& p : points) out.push_back(toCp(p));
    return out;
}

// The convex hull, counter-clockwise: what the library makes of a polygon.
// The library's hull reads the point one past the last of its working copy (a partition's end,
// which it never uses): the copy has a spare point after the last, so that read stays inside it
// wherever the allocation ends.
std::vector<cpVect> hullOf(const Vec2* points, int count) {
    // Fewer than three points come back as they are, which lets calculateMoment recognise them by
    // the size of the result. With a square and one point inside it, count is 5, the working copy
    // holds 6 points, and the final resize leaves the 4 corners.
    std::vector<cpVect> in;
    for (int i = 0; i < count; ++i) in.push_back(toCp(points[i]));
    if (count < 3) return in;
    std::vector<cpVect> out(static_cast<size_t>(count) + 1);
    out.resize(static_cast<size_t>(cpConvexHull(count, in.data(), out.data(), nullptr, 0.0)));
    return out;
}

// Applies a created shape's material and hands it out, or frees it when creation failed.
template <class S>
S* finish(S* shape, bool ok, const PhysicsMaterial& material) {
    if (!shape) return nullptr;
    // The material is applied only after the library shapes and the area exist: setDensity
    // multiplies by _area, and setRestitution and setFriction write to the library shapes. A
    // material value that is refused does not fail the creation. The caller gets an autoreleased
    // shape and must retain it to keep it.
    if (!ok) {
        delete shape;
        return nullptr;
    }
    shape->setMaterial(material);
    shape->autorelease();
    return shape;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// PhysicsShape

PhysicsShape::~PhysicsShape() {
    // The body retains its shapes, so a dying shape hangs from no body that is in a space.
    for (cpShape* shape : _cpShapes) cpShapeFree(shape);
}

bool PhysicsShape::build(std::vector<cpShape*> shapes) {
    _cpShapes = std::move(shapes);
    // The user data leads from a library shape back to the object that stands for it. An empty
    // list gives false, on which finish deletes the shape; this matters because the getters below
    // read _cpShapes.front() without a check.
    for (cpShape* shape : _cpShapes) cpShapeSetUserData(shape, this);
    return !_cpShapes.empty();
}

// The geometry is in body space, so a change of body needs no rewriting of it. The shape's mass
// and its counted flag are not touched here; the calling body has to keep its own totals in step.
void PhysicsShape::moveTo(PhysicsBody* body, cpBody* cpBody) {
    _body = body;
    for (cpShape* shape : _cpShapes) cpShapeSetBody(shape, cpBody ? cpBody : detachedBody());
}

void PhysicsShape::setScale(const cpTransform& scale) {
    // The root of the determinant turns an area factor into a length factor. A scale of 4 by 1 has
    // determinant 4, so a radius of 10 becomes 20. The absolute value keeps the root real for a
    // mirroring scale, whose determinant is negative. Area, mass and moment stay those of the
    // geometry as made.
    rescale(scale, std::sqrt(std::fabs(scale.a * scale.d - scale.b * scale.c)));
}

float PhysicsShape::getRestitution() const {
    // The first library shape speaks for all of them, since the setter writes the same value to
    // each.
    return static_cast<float>(cpShapeGetElasticity(_cpShapes.front()));
}

float PhysicsShape::getFriction() const {
    return static_cast<float>(cpShapeGetFriction(_cpShapes.front()));
}

PhysicsMaterial PhysicsShape::getMaterial() const {
    return PhysicsMaterial(_density, getRestitution(), getFriction());
}

bool PhysicsShape::isSensor() const {
    return cpShapeGetSensor(_cpShapes.front());
}

void PhysicsShape::updateMass(float mass, float moment) {
    // The body is told differences, not totals, so they must be taken before the fields are
    // overwritten. Going from mass 2 to mass 5 reports 3. The fields are already new when the body
    // is called, and a shape that is not counted changes only itself.
    const float massDelta = mass - _mass;
    const float momentDelta = moment - _moment;
    _mass = mass;
    _moment = moment;
    if (_body && _countedInBody) _body->shapeMassChanged(massDelta, momentDelta);
}

void PhysicsShape::setMass(float mass) {
    if (!isUsableAmount(mass)) {
        log("PhysicsShape::setMass: %f is not a mass", mass);
        return;
    }
    // A shape without area has no density that could yield the mass: its density becomes 0 while
    // the mass given is still kept.
    _density = _area > 0 ? mass / _area : 0;
    // calculateDefaultMoment reads _mass, so the new mass is put in place just for that call and
    // the old one is then restored. Without the restoring, updateMass would find a difference of 0
    // and the body would never learn of the change.
    const float previous = _mass;
    _mass = mass;
    const float moment = calculateDefaultMoment();
    _mass = previous;
    updateMass(mass, moment);
}

void PhysicsShape::setMoment(float moment) {
    if (!isUsableAmount(moment)) {
        log("PhysicsShape::setMoment: %f is not a moment", moment);
        return;
    }
    // A moment set here lasts until the next accepted setMass, setDensity or setMaterial, each of
    // which computes it again from the mass and geometry.
    updateMass(_mass, moment);
}

void PhysicsShape::setDensity(float density) {
    if (!isUsableAmount(density)) {
        log("PhysicsShape::setDensity: %f is not a density", density);
        return;
    }
    // The mass follows from the area: density 0.5 on area 4 gives mass 2, and on an edge form,
    // whose area is 0, it gives mass 0. The old mass is swapped out and back as in setMass, so
    // that updateMass sees the true difference.
    _density = density;
    const float previous = _mass;
    _mass = density * _area;
    const float moment = calculateDefaultMoment();
    const float mass = _mass;
    _mass = previous;
    updateMass(mass, moment);
}

// The library aborts on a negative (or not a number) restitution or friction.
void PhysicsShape::setRestitution(float restitution) {
    if (!isUsableAmount(restitution)) {
        log("PhysicsShape::setRestitution: %f is not a restitution", restitution);
        return;
    }
    // An edge path has one library shape per segment; each must get the value, or the outline
    // would bounce differently from one side to the next.
    for (cpShape* shape : _cpShapes) cpShapeSetElasticity(shape, restitution);
}

void PhysicsShape::setFriction(float friction) {
    if (!isUsableAmount(friction)) {
        log("PhysicsShape::setFriction: %f is not a friction", friction);
        return;
    }
    for (cpShape* shape : _cpShapes) cpShapeSetFriction(shape, friction);
}

// Each part on its own: a part that is refused leaves what the shape had.
void PhysicsShape::setMaterial(const PhysicsMaterial& material) {
    // This goes through setDensity, so an accepted density also replaces a mass or moment that was
    // set by hand.
    setDensity(material.density);
    setRestitution(material.restitution);
    setFriction(material.friction);
}

void PhysicsShape::setSensor(bool sensor) {
    for (cpShape* shape : _cpShapes) cpShapeSetSensor(shape, sensor);
}

bool PhysicsShape::containsPoint(const Vec2& point) const {
    for (cpShape* shape : _cpShapes) {
        cpShapeCacheBB(shape);  // the body may have moved outside a step
        cpPointQueryInfo info;
        // The query gives a signed distance, negative inside and 0 on the border, so points on the
        // outline count. For edge forms the distance is to the thickened segment, so a point
        // within half the border width of the line is contained. One library shape that holds the
        // point is enough.
        if (cpShapePointQuery(shape, toCp(point), &info) <= 0) return true;
    }
    return false;
}

Vec2 PhysicsShape::getPolyonCenter(const Vec2* points, int count) {
    if (!points || count <= 0) return Vec2::ZERO;
    Vec2 mean;
    for (int i = 0; i < count; ++i) mean += points[i];
    // The mean is only the fallback, because it leans towards places with many points. For the
    // square (0,0), (2,0), (2,2), (0,2) with an extra point (1,0), the mean is (1, 0.8) while the
    // centroid is (1, 1).
    mean = mean / static_cast<float>(count);
    if (count < 3) return mean;
    std::vector<cpVect> verts;
    for (int i = 0; i < count; ++i) verts.push_back(toCp(points[i]));
    // The centroid divides by the area: points that enclose none have only their mean.
    if (std::fabs(cpAreaForPoly(count, verts.data(), 0)) < 1e-9) return mean;
    return fromCp(cpCentroidForPoly(count, verts.data()));
}

void PhysicsShape::recenterPoints(Vec2* points, int count, const Vec2& center) {
    if (!points || count <= 0) return;
    // The centre is measured once, before any point moves. Points centred at (3, 1) with center at
    // the origin are all shifted by (-3, -1), in place.
    const Vec2 shift = center - getPolyonCenter(points, count);
    for (int i = 0; i < count; ++i) points[i] += shift;
}

bool PhysicsShape::contactTested(const PhysicsShape& a, const PhysicsShape& b) {
    // One direction is enough: category 2 against a contact-test mask of 6 gives 2, so the contact
    // is reported whatever the other pair of masks says. With the default test mask of 0 on both
    // shapes nothing is reported.
    return (a._categoryBitmask & b._contactTestBitmask) != 0 ||
           (b._categoryBitmask & a._contactTestBitmask) != 0;
}

bool PhysicsShape::collides(const PhysicsShape& a, const PhysicsShape& b) {
    // The order of the tests sets their rank. A sensor never collides, not even within a positive
    // group. A shared group other than 0 then decides without the masks: 3 and 3 collide, -3 and
    // -3 do not. Groups 3 and 5 differ, so the masks decide.
    if (a.isSensor() || b.isSensor()) return false;
    if (a._group != 0 && a._group == b._group) return a._group > 0;
    // Both directions must agree. With categories 1 and 2 and a collision mask of 1 on both
    // shapes, 1 & 1 passes but 2 & 1 is 0, so they do not collide. The default masks of -1 have
    // all bits set and let any category other than 0 through.
    return (a._categoryBitmask & b._collisionBitmask) != 0 &&
           (b._categoryBitmask & a._collisionBitmask) != 0;
}

// ---------------------------------------------------------------------------------------------
// Circle

PhysicsShapeCircle* PhysicsShapeCircle::create(float radius, const PhysicsMaterial& material,
                                               const Vec2& offset) {
    if (!isUsableAmount(radius) || !isFinite(offset)) {
        log("PhysicsShapeCircle::create: radius %f and offset (%f, %f) make no circle", radius,
            offset.x, offset.y);
        return nullptr;
    }
    auto* shape = new PhysicsShapeCircle();
    // Area, radius and offset must be set before finish runs, as applying the density computes the
    // mass from the area and the moment from the radius and offset.
    shape->_area = calculateArea(radius);
    shape->_radius = radius;
    shape->_offset = offset;
    return finish(shape, shape->build({cpCircleShapeNew(detachedBody(), radius, toCp(offset))}), material);
}

float PhysicsShapeCircle::calculateArea(float radius) {
    // The first argument is the inner radius; 0 makes it a full disc rather than a ring.
    return static_cast<float>(cpAreaForCircle(0, radius));
}

float PhysicsShapeCircle::calculateMoment(float mass, float radius, const Vec2& offset) {
    // Infinite mass is answered before the formula, where infinity times a zero radius and offset
    // would not be a number. Otherwise the moment is mass * (radius² / 2 + offset²): mass 2,
    // radius 3 and offset (1, 0) give 2 * (4.5 + 1) = 11.
    if (mass == PHYSICS_INFINITY) return PHYSICS_INFINITY;
    return static_cast<float>(cpMomentForCircle(mass, 0, radius, toCp(offset)));
}

float PhysicsShapeCircle::calculateDefaultMoment() {
    return calculateMoment(_mass, getRadius(), getOffset());
}

void PhysicsShapeCircle::rescale(const cpTransform& scale, double lengthScale) {
    // Both values start from the radius and offset as made, so repeated calls do not pile up. The
    // circle stays a circle under an uneven scale: at 4 by 1, radius 10 becomes 20, while an
    // offset of (5, 0) follows the map to (20, 0).
    cpCircleShapeSetRadius(_cpShapes.front(), _radius * lengthScale);
    cpCircleShapeSetOffset(_cpShapes.front(), cpTransformVect(scale, toCp(_offset)));
}

// ---------------------------------------------------------------------------------------------
// Polygon and box

PhysicsShapePolygon* PhysicsShapePolygon::create(const Vec2* points, int count,
                                                 const PhysicsMaterial& material, const Vec2& offset) {
    auto* shape = new PhysicsShapePolygon();
    // initPoints runs before finish is entered, so its result decides whether the shape is handed
    // out or deleted.
    return finish(shape, shape->initPoints(points, count, material, offset), material);
}

bool PhysicsShapePolygon::initPoints(const Vec2* points, int count, const PhysicsMaterial&,
                                     const Vec2& offset) {
    if (count < 3 || !finitePoints(points, count) || !isFinite(offset)) {
        log("PhysicsShapePolygon: %d points make no polygon", count);
        return false;
    }
    // The offset is added into the stored points, so later uses of _points must not add it again.
    // The material parameter has no name because finish applies the material.
    for (int i = 0; i < count; ++i) _points.push_back(points[i] + offset);
    // The shape collides as its hull, and weighs as it.
    const std::vector<cpVect> hull = hullOf(_points.data(), count);
    // The area's sign depends on the winding, hence the absolute value. This hull area is what the
    // density is multiplied by.
    _area = static_cast<float>(std::fabs(cpAreaForPoly(static_cast<int>(hull.size()), hull.data(), 0)));
    // An outline that is not convex (its hull covers more than it does) is not what the script
    // will see collide.
    const float outline = calculateArea(_points.data(), count);
    // The small margins keep float rounding from reporting a convex outline. A 2 by 2 square with
    // a 1 by 1 corner cut out has area 3 and hull area 3.5, which exceeds 3.0003, so it is logged;
    // the shape is still made and weighs by 3.5.
    if (_area > outline * 1.0001f + 1e-6f)
        log("PhysicsShapePolygon: the outline of %d points is not convex; the shape uses its convex hull "
            "(area %g, not %g)", count, _area, outline);
    const std::vector<cpVect> verts = cpPoints(_points);
    return build({cpPolyShapeNew(detachedBody(), static_cast<int>(verts.size()), verts.data(), cpTransformIdentity, 0)});
}

void PhysicsShapePolygon::rescale(const cpTransform& scale, double) {
    // Scaling starts from the stored outline, not from the vertices the library holds now, so each
    // call replaces the last scale. The length scale goes unused because the polygon is made with
    // a rounding radius of 0.
    std::vector<cpVect> verts = cpPoints(_points);
    // The library takes the hull of the points it is given, so a mirroring scale keeps them in
    // its order.
    const cpTransform linear = cpTransformNew(scale.a, scale.b, scale.c, scale.d, 0, 0);
    cpPolyShapeSetVerts(_cpShapes.front(), static_cast<int>(verts.size()), verts.data(), linear);
}

float PhysicsShapePolygon::calculateArea(const Vec2* points, int count) {
    if (count < 3 || !finitePoints(points, count)) return 0;
    // The outline's own area (the shoelace sum), concave or not, in doubles.
    double twice = 0;
    // The remainder joins the last point to the first. For (0,0), (4,0), (0,3) the terms are 0, 12
    // and 0, giving an area of 6; a clockwise outline gives a negative sum, which the absolute
    // value below removes.
    for (int i = 0; i < count; ++i) {
        const Vec2& a = points[i];
        const Vec2& b = points[(i + 1) % count];
        twice += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    return static_cast<float>(std::fabs(twice) / 2);
}

float PhysicsShapePolygon::calculateMoment(float mass, const Vec2* points, int count,
                                           const Vec2& offset) {
    // Infinite mass wins over the checks of the points, so it gives an infinite moment even for
    // points that enclose nothing.
    if (mass == PHYSICS_INFINITY) return PHYSICS_INFINITY;
    if (count < 1 || !finitePoints(points, count) || !isFinite(offset)) return 0;
    const std::vector<cpVect> hull = hullOf(points, count);
    // The library divides by the hull's area: points on a line (or one point) have none.
    if (hull.size() < 3 || !(std::fabs(cpAreaForPoly(static_cast<int>(hull.size()), hull.data(), 0)) > 0)) return 0;
    const double moment =
        std::fabs(cpMomentForPoly(mass, static_cast<int>(hull.size()), hull.data(), toCp(offset), 0));
    // A result that is not a number becomes 0, since updateMass would otherwise pass it on into
    // the body's moment.
    return std::isnan(moment) ? 0 : static_cast<float>(moment);
}

float PhysicsShapePolygon::calculateDefaultMoment() {
    // No offset is passed, because _points already contain it; passing it again would count it
    // twice.
    return calculateMoment(_mass, _points.data(), getPointsCount());
}

Vec2 PhysicsShapePolygon::getPoint(int i) const {
    if (i < 0 || i >= getPointsCount()) return Vec2::ZERO;
    return _points[static_cast<size_t>(i)];
}

void PhysicsShapePolygon::getPoints(Vec2* outPoints) const {
    if (outPoints) std::copy(_points.begin(), _points.end(), outPoints);
}

Vec2 PhysicsShapePolygon::getCenter() {
    return getPolyonCenter(_points.data(), getPointsCount());
}

PhysicsShapeBox* PhysicsShapeBox::create(const Size& size, const PhysicsMaterial& material,
                                         const Vec2& offset) {
    // Only the size is checked here; a non-finite offset is caught by initPoints, and finish then
    // deletes the box.
    if (!isUsableAmount(size.width) || !isUsableAmount(size.height)) {
        log("PhysicsShapeBox::create: %f x %f is not a size", size.width, size.height);
        return nullptr;
    }
    auto* shape = new PhysicsShapeBox();
    shape->_size = size;
    shape->_offset = offset;
    // The corners lie half a size from the centre: 4 by 2 gives (-2,-1), (-2,1), (2,1), (2,-1).
    // getPoint and getPoints return them in this order, with the offset added.
    const float w = size.width / 2, h = size.height / 2;
    const Vec2 corners[4] = {Vec2(-w, -h), Vec2(-w, h), Vec2(w, h), Vec2(w, -h)};
    return finish(shape, shape->initPoints(corners, 4, material, offset), material);
}

// ---------------------------------------------------------------------------------------------
// Edges

PhysicsShapeEdgeSegment* PhysicsShapeEdgeSegment::create(const Vec2& a, const Vec2& b,
                                                         const PhysicsMaterial& material, float border) {
    if (!isFinite(a) || !isFinite(b) || !isUsableAmount(border)) {
        log("PhysicsShapeEdgeSegment::create: no segment of finite points and border");
        return nullptr;
    }
    auto* shape = new PhysicsShapeEdgeSegment();
    // The end points and border are kept unscaled for rescale and the getters. _area stays 0, so a
    // density in the material gives no mass.
    shape->_a = a;
    shape->_b = b;
    shape->_border = border;
    // The border is the segment's width: the library's radius is half of it.
    return finish(shape, shape->build({cpSegmentShapeNew(detachedBody(), toCp(a), toCp(b), border / 2)}), material);
}

void PhysicsShapeEdgeSegment::rescale(const cpTransform& scale, double lengthScale) {
    cpSegmentShapeSetEndpoints(_cpShapes.front(), cpTransformVect(scale, toCp(_a)), cpTransformVect(scale, toCp(_b)));
    // The radius is half the border here as well: border 4 under an even scale of 2 gives 4 / 2 *
    // 2 = 4.
    cpSegmentShapeSetRadius(_cpShapes.front(), _border / 2 * lengthScale);
}

bool PhysicsShapeEdgePath::initPoints(const Vec2* points, int count, const PhysicsMaterial&,
                                      float border) {
    if (count < 2 || !finitePoints(points, count) || !isUsableAmount(border)) {
        log("PhysicsShape edges: %d points make no outline", count);
        return false;
    }
    // The points must be stored before the segments are made: segmentEnd divides by
    // getPointsCount(), which is 0 until then.
    _points.assign(points, points + count);
    _border = border;
    // One segment from each point to the next (and back to the first, for a closed outline of
    // more than two points).
    const int segments = _closed && count > 2 ? count : count - 1;
    std::vector<cpShape*> shapes;
    // Four points give 4 segments when closed, the last from point 3 to point 0, and 3 when open.
    // Two points give a single segment even when closed, as a second would lie on the first.
    for (int i = 0; i < segments; ++i)
        shapes.push_back(cpSegmentShapeNew(detachedBody(), toCp(points[i]), toCp(points[segmentEnd(i)]), border / 2));
    return build(std::move(shapes));
}

void PhysicsShapeEdgePath::rescale(const cpTransform& scale, double lengthScale) {
    // Library shape i is the segment that starts at point i, the order in which initPoints made
    // them; changing that order there would attach the wrong end points here.
    for (size_t i = 0; i < _cpShapes.size(); ++i) {
        const int at = static_cast<int>(i);
        cpSegmentShapeSetEndpoints(_cpShapes[i], cpTransformVect(scale, toCp(_points[i])),
                                   cpTransformVect(scale, toCp(_points[static_cast<size_t>(segmentEnd(at))])));
        cpSegmentShapeSetRadius(_cpShapes[i], _border / 2 * lengthScale);
    }
}

void PhysicsShapeEdgePath::getPoints(Vec2* outPoints) const {
    if (outPoints) std::copy(_points.begin(), _points.end(), outPoints);
}

Vec2 PhysicsShapeEdgePath::getCenter() {
    // An open chain is measured as if its last point joined its first, so a chain that bends
    // around an area gives that area's centroid and not the middle of its line.
    return getPolyonCenter(_points.data(), getPointsCount());
}

PhysicsShapeEdgePolygon* PhysicsShapeEdgePolygon::create(const Vec2* points, int count,
                                                         const PhysicsMaterial& material, float border) {
    auto* shape = new PhysicsShapeEdgePolygon();
    return finish(shape, shape->initPoints(points, count, material, border), material);
}

PhysicsShapeEdgeBox* PhysicsShapeEdgeBox::create(const Size& size, const PhysicsMaterial& material,
                                                 float border, const Vec2& offset) {
    if (!isUsableAmount(size.width) || !isUsableAmount(size.height) || !isFinite(offset)) {
        log("PhysicsShapeEdgeBox::create: %f x %f is not a size", size.width, size.height);
        return nullptr;
    }
    auto* shape = new PhysicsShapeEdgeBox();
    shape->_offset = offset;
    const float w = size.width / 2, h = size.height / 2;
    // The edge path takes no offset, so it is added to the corners here; _offset only serves
    // getOffset.
    const Vec2 corners[4] = {offset + Vec2(-w, -h), offset + Vec2(-w, h), offset + Vec2(w, h),
                             offset + Vec2(w, -h)};
    return finish(shape, shape->initPoints(corners, 4, material, border), material);
}

PhysicsShapeEdgeChain* PhysicsShapeEdgeChain::create(const Vec2* points, int count,
                                                     const PhysicsMaterial& material, float border) {
    auto* shape = new PhysicsShapeEdgeChain();
    // A chain differs from the edge polygon by its closed flag, which is false: initPoints makes
    // no segment back to the first point.
    return finish(shape, shape->initPoints(points, count, material, border), material);
}

} // namespace tavik2d
