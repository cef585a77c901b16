// The debug picture of a 2D physics world, read from the physics library's own state.
#include "engine/2d/Camera.h"
#include "engine/2d/Node.h"
#include "engine/base/Stage.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsJoint.h"
#include "engine/physics/PhysicsShape.h"
#include "engine/physics/PhysicsSupport.h"
#include "engine/physics/PhysicsWorld.h"

#include <chipmunk/chipmunk_structs.h>

#include <set>

namespace tavik2d {

using namespace physics;

namespace {

// Draws a world's shapes, joints and contacts as coloured lines, taken from the bodies, shapes,
// constraints and arbiters of Chipmunk, so the picture shows what is simulated rather than where
// the nodes are. PhysicsWorld::debugDraw makes the drawer when first needed and calls draw, which
// empties the line batches, lets the chosen passes fill them in world space, then moves them by
// the given place and queues them. There is one batch for each camera mask, so that debug lines
// follow the cameras of the nodes they belong to. Bodies and constraints outside the world's space
// are left out.
const Color4F kShapeColor(0, 1, 0, 1);
const Color4F kJointColor(0.3f, 0.5f, 1, 1);
const Color4F kContactColor(1, 0, 0, 1);
// How far a contact's cross and normal reach, in world units.
constexpr float kContactMark = 4;
// The radius of the ring that marks a pivot, in world units.
constexpr float kPivotMark = 4;

// The library's vectors are narrowed to float and put on the plane z = 0.
Vec3 at(const cpVect& v) { return Vec3(static_cast<float>(v.x), static_cast<float>(v.y), 0); }
Vec3 worldAt(const cpBody* body, const cpVect& local) { return at(cpBodyLocalToWorld(body, local)); }

// The camera mask of the node a library body's owner belongs to (a body without a node: the
// default one).
unsigned short maskOf(const cpBody* body) {
    // The cast is unchecked: the user data of a library body that gets here must be null or point
    // to its PhysicsBody.
    const auto* owner = body ? static_cast<const PhysicsBody*>(cpBodyGetUserData(body)) : nullptr;
    const Node* node = owner ? owner->getNode() : nullptr;
    return node ? node->getCameraMask() : static_cast<unsigned short>(CameraFlag::DEFAULT);
}

} // namespace

void PhysicsWorld::debugDraw(Renderer* renderer, const Mat4& place) {
    // Leaving first means that a world whose debug drawing is never switched on never makes a
    // drawer.
    if (_debugDrawMask == DEBUGDRAW_NONE) return;
    if (!renderer) renderer = Stage::get()->getRenderer();
    if (!_debugDraw) _debugDraw = std::make_unique<PhysicsDebugDraw>(*this);
    _debugDraw->draw(renderer, place);
}

DebugLines& PhysicsDebugDraw::linesFor(unsigned short cameraMask) {
    // A mask not met before gets an empty batch here, which then stays for later frames.
    return _lines[cameraMask];
}

void PhysicsDebugDraw::draw(Renderer* renderer, const Mat4& place) {
    const int mask = _world.getDebugDrawMask();
    // The batches outlive the frame, so without this the lines of the last frame would be drawn
    // again. A mask no longer in use keeps an empty batch, which the loop below skips.
    for (auto& [cameraMask, lines] : _lines) lines.clear();
    if (mask & PhysicsWorld::DEBUGDRAW_SHAPE) drawShapes();
    if (mask & PhysicsWorld::DEBUGDRAW_JOINT) drawJoints();
    if (mask & PhysicsWorld::DEBUGDRAW_CONTACT) drawContacts();
    for (auto& [cameraMask, lines] : _lines) {
        if (lines.empty() || !Camera::drawsMask(cameraMask)) continue;
        // Changes the lines in place, which is sound only because they are collected afresh at
        // each draw. It comes after all passes, so they can work in plain world coordinates.
        if (!place.isIdentity()) lines.transform(place);
        lines.queue(renderer, true);
    }
}

void PhysicsDebugDraw::drawShapes() {
    cpSpace* space = _world.getSpace();
    for (PhysicsBody* body : _world.getAllBodies()) {
        const cpBody* cp = body->getCPBody();
        // A disabled body is still among the world's bodies but not in its space, so it is not
        // drawn.
        if (cpBodyGetSpace(const_cast<cpBody*>(cp)) != space) continue;
        DebugLines& lines = linesFor(maskOf(cp));
        for (PhysicsShape* shape : body->getShapes()) {
            // One PhysicsShape can consist of several library shapes, each drawn by its own type.
            for (const cpShape* s : shape->cpShapes()) {
                switch (s->klass->type) {
                case CP_CIRCLE_SHAPE: {
                    // The offset is in the body's space, so worldAt turns it along with the body.
                    // The spoke ends at offset plus (radius, 0), turned likewise: with no offset,
                    // radius 10 and a body turned by 90 degrees, it runs from the centre to 10
                    // units above it.
                    const cpVect offset = cpCircleShapeGetOffset(s);
                    const float radius = static_cast<float>(cpCircleShapeGetRadius(s));
                    const Vec3 centre = worldAt(cp, offset);
                    lines.addCircle(centre, radius, Vec3(1, 0, 0), Vec3(0, 1, 0), kShapeColor);
                    // A spoke shows the body turning.
                    lines.add(centre, worldAt(cp, cpvadd(offset, cpv(radius, 0))), kShapeColor);
                    break;
                }
                case CP_SEGMENT_SHAPE:
                    // Just the centre line is drawn; the segment's thickness does not show.
                    lines.add(worldAt(cp, cpSegmentShapeGetA(s)), worldAt(cp, cpSegmentShapeGetB(s)), kShapeColor);
                    break;
                case CP_POLY_SHAPE: {
                    const int count = cpPolyShapeGetCount(s);
                    // The remainder closes the outline: with 4 vertices the edges are 0-1, 1-2,
                    // 2-3 and 3-0.
                    for (int i = 0; i < count; ++i)
                        lines.add(worldAt(cp, cpPolyShapeGetVert(s, i)), worldAt(cp, cpPolyShapeGetVert(s, (i + 1) % count)),
                                   kShapeColor);
                    break;
                }
                default:
                    break;
                }
            }
        }
    }
}

void PhysicsDebugDraw::drawJoints() {
    cpSpace* space = _world.getSpace();
    for (PhysicsJoint* joint : _world.getAllJoints()) {
        for (const cpConstraint* c : joint->cpConstraints()) {
            // A joint can stay in the world's list while its constraints are out of the space;
            // those do not act, so they are not drawn.
            if (cpConstraintGetSpace(c) != space) continue;
            const cpBody* a = cpConstraintGetBodyA(c);
            const cpBody* b = cpConstraintGetBodyB(c);
            // The joint belongs to both bodies, so their masks are joined: masks 1 and 2 put it in
            // batch 3, apart from the batches of either body.
            DebugLines& lines = linesFor(maskOf(a) | maskOf(b));
            if (cpConstraintIsPivotJoint(c)) {
                // The anchors meet at the pivot, where a line between them has no length: a ring
                // marks each.
                const Vec3 anchorA = worldAt(a, cpPivotJointGetAnchorA(c));
                const Vec3 anchorB = worldAt(b, cpPivotJointGetAnchorB(c));
                lines.add(anchorA, anchorB, kJointColor);
                lines.addCircle(anchorA, kPivotMark, Vec3(1, 0, 0), Vec3(0, 1, 0), kJointColor);
                // The second ring is drawn only when the anchors have drifted more than one ring
                // radius apart. Squares are compared to save the root: 3 units give 9, below 16,
                // so one ring; 5 units give 25, so two.
                if (anchorA.distanceSquared(anchorB) > kPivotMark * kPivotMark)
                    lines.addCircle(anchorB, kPivotMark, Vec3(1, 0, 0), Vec3(0, 1, 0), kJointColor);
            } else if (cpConstraintIsPinJoint(c)) {
                lines.add(worldAt(a, cpPinJointGetAnchorA(c)), worldAt(b, cpPinJointGetAnchorB(c)), kJointColor);
            } else if (cpConstraintIsSlideJoint(c)) {
                lines.add(worldAt(a, cpSlideJointGetAnchorA(c)), worldAt(b, cpSlideJointGetAnchorB(c)), kJointColor);
            } else if (cpConstraintIsDampedSpring(c)) {
                lines.add(worldAt(a, cpDampedSpringGetAnchorA(c)), worldAt(b, cpDampedSpringGetAnchorB(c)), kJointColor);
            } else if (cpConstraintIsGrooveJoint(c)) {
                // The groove lies on the first body and the anchor on the second: this line is the
                // groove, the next ties its start to the anchor.
                lines.add(worldAt(a, cpGrooveJointGetGrooveA(c)), worldAt(a, cpGrooveJointGetGrooveB(c)), kJointColor);
                lines.add(worldAt(a, cpGrooveJointGetGrooveA(c)), worldAt(b, cpGrooveJointGetAnchorB(c)), kJointColor);
            } else {
                // The turning kinds join the bodies as wholes.
                lines.add(at(cpBodyGetPosition(a)), at(cpBodyGetPosition(b)), kJointColor);
            }
        }
    }
}

void PhysicsDebugDraw::drawContacts() {
    cpSpace* space = _world.getSpace();
    // An arbiter is reached from both of its bodies, so those already drawn are remembered, for
    // this draw only.
    std::set<const cpArbiter*> seen;
    for (PhysicsBody* body : _world.getAllBodies()) {
        cpBody* cp = body->getCPBody();
        if (cpBodyGetSpace(cp) != space) continue;
        // The library takes a plain function pointer, so the lambda below cannot capture and gets
        // what it needs through this struct. It may live on the stack because cpBodyEachArbiter
        // makes its calls before it returns.
        struct Visit {
            std::set<const cpArbiter*>* seen;
            PhysicsDebugDraw* draw;
        } visit{&seen, this};
        cpBodyEachArbiter(
            cp,
            [](cpBody*, cpArbiter* arbiter, void* data) {
                auto* v = static_cast<Visit*>(data);
                // insert reports false for an arbiter already in the set, which is the visit from
                // the other body.
                if (!v->seen->insert(arbiter).second) return;
                cpBody *a, *b;
                cpArbiterGetBodies(arbiter, &a, &b);
                DebugLines* lines = &v->draw->linesFor(maskOf(a) | maskOf(b));
                const cpContactPointSet set = cpArbiterGetContactPointSet(arbiter);
                const Vec3 normal = at(set.normal);
                for (int i = 0; i < set.count; ++i) {
                    // Contact points are already in world space, unlike the anchors and vertices
                    // above, so they need no worldAt. The point on the first shape stands for the
                    // pair.
                    const Vec3 p = at(set.points[i].pointA);
                    // Two diagonals form the cross: for a point at (10, 10) they run from (6, 6)
                    // to (14, 14) and from (6, 14) to (14, 6).
                    lines->add(p - Vec3(kContactMark, kContactMark, 0), p + Vec3(kContactMark, kContactMark, 0),
                                  kContactColor);
                    lines->add(p - Vec3(kContactMark, -kContactMark, 0), p + Vec3(kContactMark, -kContactMark, 0),
                                  kContactColor);
                    // The normal has length 1, so this line is 12 units long and reaches out of
                    // the cross.
                    lines->add(p, p + normal * (kContactMark * 3), kContactColor);
                }
            },
            &visit);
    }
}

} // namespace tavik2d
