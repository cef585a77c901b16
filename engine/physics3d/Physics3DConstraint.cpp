// The 3D constraints over the library's constraints.
#include "engine/physics3d/Physics3DConstraint.h"

#include "engine/physics3d/Physics3DRigidBody.h"
#include "engine/physics3d/Physics3DSupport.h"

#include <algorithm>

namespace tavik2d {

namespace {
// The highest count setOverrideNumSolverIterations accepts, itself included: 1000 goes through,
// 1001 is refused. There is no lower bound, since a negative count has a meaning of its own.
const int kMostSolverIterations = 1000;
} // namespace

using physics3d::fromBt;
using physics3d::toBt;

// ---------------------------------------------------------------------------------------------
// Physics3DConstraint

Physics3DConstraint::~Physics3DConstraint() {
    // The bodies' lists hold plain pointers to this constraint, so it takes itself out of them
    // before anything else goes. This has to come before join, whose release may be the last one a
    // body has. The erase removes every entry equal to this, and a list without one stays as it
    // is.
    for (Physics3DRigidBody* body : _listedBy) {
        auto& list = body->_constraintList;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    // The library constraint refers to the rigid bodies of both sides, so it is deleted while this
    // object still retains them.
    delete _constraint;
    _constraint = nullptr;
    // With two nulls join retains nothing and only lets go of the bodies held so far.
    join(nullptr, nullptr);
}

// Replaces the pair of bodies this constraint keeps alive, and keeps each body's _joinedBy count
// in step with it. Either side may be null, as for a constraint between one body and the world. A
// body given for both sides is retained and counted twice, and later released twice.
void Physics3DConstraint::join(Physics3DRigidBody* bodyA, Physics3DRigidBody* bodyB) {
    // The new bodies are retained before the old ones are released, because a body may be in both
    // pairs. If this constraint held the only reference, its count goes 1, 2, 1; the other way
    // round it would reach 0 and the body would be gone before it was stored again.
    for (Physics3DRigidBody* body : {bodyA, bodyB}) {
        if (body) {
            body->retain();
            ++body->_joinedBy;
        }
    }
    // The members still name the former pair here, so they must not be overwritten earlier.
    for (Physics3DRigidBody* body : {_bodyA, _bodyB}) {
        if (body) {
            // The count goes down first: after release the body may no longer exist.
            --body->_joinedBy;
            body->release();
        }
    }
    _bodyA = bodyA;
    _bodyB = bodyB;
}

// Makes the given library constraint the one this object wraps, with its bodies retained. It takes
// ownership of the pointer whatever the answer, so the caller must not use or delete it after
// false. Each create and init in this file ends here once its arguments have passed.
bool Physics3DConstraint::adopt(btTypedConstraint* constraint, Physics3DRigidBody* bodyA, Physics3DRigidBody* bodyB) {
    // While _inWorld is set the current library constraint stays, along with its bodies; the new
    // one is deleted here because nobody else would do it.
    if (_inWorld) {
        delete constraint;
        return false;
    }
    // The old library constraint goes before the bodies it points at may.
    delete _constraint;
    _constraint = constraint;
    // The former bodies are let go of only now, when no library constraint of this object refers
    // to them any more.
    join(bodyA, bodyB);
    return true;
}

// Without a library constraint the answer is 0, which a caller cannot tell from a threshold that
// was set to 0.
float Physics3DConstraint::getBreakingImpulse() const {
    return _constraint ? _constraint->getBreakingImpulseThreshold() : 0.0f;
}
// A refused value leaves the old threshold in force. The library switches a constraint off once
// the impulse it applies in a step reaches the threshold.
void Physics3DConstraint::setBreakingImpulse(float impulse) {
    if (!physics3d::takes("Physics3DConstraint::setBreakingImpulse", impulse)) return;
    if (_constraint) _constraint->setBreakingImpulseThreshold(impulse);
}
// False also when there is no library constraint, and after the library has broken it for
// exceeding its breaking impulse.
bool Physics3DConstraint::isEnabled() const { return _constraint && _constraint->isEnabled(); }
// Enabling a broken constraint puts it to work again with the same threshold, so the same load can
// break it once more.
void Physics3DConstraint::setEnabled(bool enabled) {
    if (_constraint) _constraint->setEnabled(enabled);
}
// The library's own default is -1, the world's count, so 0 here comes from a missing constraint or
// from a 0 that was set.
int Physics3DConstraint::getOverrideNumSolverIterations() const {
    return _constraint ? _constraint->getOverrideNumSolverIterations() : 0;
}
void Physics3DConstraint::setOverrideNumSolverIterations(int count) {
    // The library's solver runs as many rounds a step as the largest count asks for: a few
    // thousand are already a long frame, two billion a hung player. Below 0 is the world's count.
    if (!takesValue("Physics3DConstraint::setOverrideNumSolverIterations", count <= kMostSolverIterations)) return;
    if (_constraint) _constraint->setOverrideNumSolverIterations(count);
}

namespace {

// The body must not be null: the callers test that first. The reference the library constraint
// keeps stays valid because join retains the body for as long as the constraint exists.
btRigidBody& bt(Physics3DRigidBody* body) { return *body->getRigidBody(); }

// The library builds a frame from an axis, and cannot from a zero one.
bool usablePoint(const Vec3& point) { return allWithin(physics3d::kMostMagnitude, point); }
// The range is tested first, so only coordinates within the limit are converted. An axis that is
// merely close to zero fails too, as its direction would be lost in rounding. Its length is not
// tested further: (0, 0, 2) passes.
bool usableAxis(const Vec3& axis) { return usablePoint(axis) && !toBt(axis).fuzzyZero(); }

// A new constraint of kind T made by `init`, or null when init refuses.
template <class T, class Init>
T* made(Init&& init) {
    // The object is made empty and then filled by init, which refuses by answering false, either
    // before it builds a library constraint or through adopt, which has then deleted that one
    // itself.
    auto* constraint = new T();
    if (!init(constraint)) {
        // Nobody else holds the object yet, so it is deleted outright and not released. Its
        // destructor copes with having no library constraint and no bodies.
        delete constraint;
        return nullptr;
    }
    // The caller gets the object without owning a reference; whoever wants to keep it has to
    // retain it.
    constraint->autorelease();
    return constraint;
}

} // namespace

// Getters and setters that reach the library's constraint of the kind when there is one.
#define TV_GET(Class, Bt, Type, Name, Expr, Zero)                   \
    Type Class::Name() const {                                      \
        auto* c = as<Bt>();                                         \
        return c ? (Expr) : (Zero);                                 \
    }
// Expr and Stmt are written in terms of c, and Stmt also of value, so those names belong to the
// macros' contract. The two strings join into the name passed to the check, such as
// "Physics3DHingeConstraint::enableMotor". A refused value changes nothing, and a setter without a
// matching library constraint does nothing, just as a getter then gives Zero.
#define TV_SET(Class, Bt, Type, Name, Stmt)                                           \
    void Class::Name(Type value) {                                                    \
        if (!physics3d::takes(#Class "::" #Name, value)) return;                 \
        if (auto* c = as<Bt>()) { Stmt; }                                             \
    }

// ---------------------------------------------------------------------------------------------
// Physics3DPointToPointConstraint

Physics3DPointToPointConstraint* Physics3DPointToPointConstraint::create(Physics3DRigidBody* rbA, const Vec3& pivotPointInA) {
    // The lambda captures by reference, which holds because made runs it before it returns.
    return made<Physics3DPointToPointConstraint>([&](auto* c) { return c->init(rbA, pivotPointInA); });
}

Physics3DPointToPointConstraint* Physics3DPointToPointConstraint::create(Physics3DRigidBody* rbA, Physics3DRigidBody* rbB,
                                                                         const Vec3& pivotPointInA, const Vec3& pivotPointInB) {
    return made<Physics3DPointToPointConstraint>([&](auto* c) { return c->init(rbA, rbB, pivotPointInA, pivotPointInB); });
}

// Pins a point of one body to the place in the world where that point is now. For an unrotated
// body at (0, 5, 0) and the pivot (0, 1, 0), the anchor is (0, 6, 0) and stays there when the body
// moves. The body should therefore stand in its place before this is called.
bool Physics3DPointToPointConstraint::init(Physics3DRigidBody* rbA, const Vec3& pivotPointInA) {
    if (!physics3d::takes("Physics3DPointToPointConstraint::init", pivotPointInA)) return false;
    if (!rbA) return false;
    // The second body is null for join; the library puts a fixed body of its own on that side.
    return adopt(new btPoint2PointConstraint(bt(rbA), toBt(pivotPointInA)), rbA, nullptr);
}

// Each pivot is in the space of its own body, and the solver pulls the two points together. Both
// tests come before the library constraint is built, so a refusal allocates nothing and leaves an
// earlier constraint as it was.
bool Physics3DPointToPointConstraint::init(Physics3DRigidBody* rbA, Physics3DRigidBody* rbB,
                                           const Vec3& pivotPointInA, const Vec3& pivotPointInB) {
    if (!physics3d::takes("Physics3DPointToPointConstraint::init", pivotPointInA, pivotPointInB)) return false;
    if (!rbA || !rbB) return false;
    return adopt(new btPoint2PointConstraint(bt(rbA), bt(rbB), toBt(pivotPointInA), toBt(pivotPointInB)), rbA, rbB);
}

// Each pivot is set by itself and the other stays, so moving one of them makes the solver pull the
// bodies to a new relative place. For a constraint of one body the pivot in B is a point of the
// world, and setting it moves the anchor.
TV_SET(Physics3DPointToPointConstraint, btPoint2PointConstraint, const Vec3&, setPivotPointInA, c->setPivotA(toBt(value)))
TV_SET(Physics3DPointToPointConstraint, btPoint2PointConstraint, const Vec3&, setPivotPointInB, c->setPivotB(toBt(value)))
TV_GET(Physics3DPointToPointConstraint, btPoint2PointConstraint, Vec3, getPivotPointInA, fromBt(c->getPivotInA()), Vec3())
TV_GET(Physics3DPointToPointConstraint, btPoint2PointConstraint, Vec3, getPivotPointInB, fromBt(c->getPivotInB()), Vec3())

// ---------------------------------------------------------------------------------------------
// Physics3DHingeConstraint

Physics3DHingeConstraint* Physics3DHingeConstraint::create(Physics3DRigidBody* rbA, const Vec3& pivotInA,
                                                           const Vec3& axisInA, bool useReferenceFrameA) {
    // A hinge between one body and the world, placed where the body's pivot stands at this moment.
    // The values are tested before the body, and the && keeps bt from being reached with a null
    // one. useReferenceFrameA turns the sign of the angle the hinge measures.
    return made<Physics3DHingeConstraint>([&](auto* c) {
        if (!takesValue("Physics3DHingeConstraint::create", usablePoint(pivotInA) && usableAxis(axisInA))) return false;
        return rbA && c->adopt(new btHingeConstraint(bt(rbA), toBt(pivotInA), toBt(axisInA), useReferenceFrameA), rbA, nullptr);
    });
}

Physics3DHingeConstraint* Physics3DHingeConstraint::create(Physics3DRigidBody* rbA, const Mat4& rbAFrame,
                                                           bool useReferenceFrameA) {
    // Here the frame gives both the pivot, as its origin, and the axis, as its z axis.
    return made<Physics3DHingeConstraint>([&](auto* c) {
        if (!physics3d::takesTransforms("Physics3DHingeConstraint::create", rbAFrame)) return false;
        return rbA && c->adopt(new btHingeConstraint(bt(rbA), toBt(rbAFrame), useReferenceFrameA), rbA, nullptr);
    });
}

Physics3DHingeConstraint* Physics3DHingeConstraint::create(Physics3DRigidBody* rbA, Physics3DRigidBody* rbB,
                                                           const Vec3& pivotInA, const Vec3& pivotInB,
                                                           const Vec3& axisInA, const Vec3& axisInB,
                                                           bool useReferenceFrameA) {
    // Pivots and axes are each in the space of their own body. One unusable value among the four
    // refuses the whole hinge, since a frame is built for either side.
    return made<Physics3DHingeConstraint>([&](auto* c) {
        if (!takesValue("Physics3DHingeConstraint::create",
                        usablePoint(pivotInA) && usablePoint(pivotInB) && usableAxis(axisInA) && usableAxis(axisInB)))
            return false;
        return rbA && rbB &&
               c->adopt(new btHingeConstraint(bt(rbA), bt(rbB), toBt(pivotInA), toBt(pivotInB), toBt(axisInA),
                                              toBt(axisInB), useReferenceFrameA),
                        rbA, rbB);
    });
}

Physics3DHingeConstraint* Physics3DHingeConstraint::create(Physics3DRigidBody* rbA, Physics3DRigidBody* rbB,
                                                           const Mat4& rbAFrame, const Mat4& rbBFrame,
                                                           bool useReferenceFrameA) {
    // The solver brings the two frames' origins together and lines up their z axes, about which
    // the bodies then turn.
    return made<Physics3DHingeConstraint>([&](auto* c) {
        if (!physics3d::takesTransforms("Physics3DHingeConstraint::create", rbAFrame, rbBFrame)) return false;
        return rbA && rbB &&
               c->adopt(new btHingeConstraint(bt(rbA), bt(rbB), toBt(rbAFrame), toBt(rbBFrame), useReferenceFrameA),
                        rbA, rbB);
    });
}

// For a hinge the library answers the offset getters and the frame getters from the same two
// frames. All four give copies, so changing a result does not move the hinge; setFrames does that.
TV_GET(Physics3DHingeConstraint, btHingeConstraint, Mat4, getFrameOffsetA, fromBt(c->getFrameOffsetA()), Mat4())
TV_GET(Physics3DHingeConstraint, btHingeConstraint, Mat4, getFrameOffsetB, fromBt(c->getFrameOffsetB()), Mat4())
TV_GET(Physics3DHingeConstraint, btHingeConstraint, Mat4, getAFrame, fromBt(c->getAFrame()), Mat4())
TV_GET(Physics3DHingeConstraint, btHingeConstraint, Mat4, getBFrame, fromBt(c->getBFrame()), Mat4())
void Physics3DHingeConstraint::setFrames(const Mat4& frameA, const Mat4& frameB) {
    // The frames are tested together, so either both are replaced or neither is.
    if (!physics3d::takesTransforms("Physics3DHingeConstraint::setFrames", frameA, frameB)) return;
    if (auto* c = as<btHingeConstraint>()) c->setFrames(toBt(frameA), toBt(frameB));
}
// When this is on, the hinge only keeps the axes in line and no longer holds the pivots together.
TV_SET(Physics3DHingeConstraint, btHingeConstraint, bool, setAngularOnly, c->setAngularOnly(value))
TV_GET(Physics3DHingeConstraint, btHingeConstraint, bool, getAngularOnly, c->getAngularOnly(), false)
void Physics3DHingeConstraint::enableAngularMotor(bool enableMotor, float targetVelocity, float maxMotorImpulse) {
    // Sets the switch, the speed and the impulse in one go; if either number is refused, the motor
    // is not switched on or off either.
    if (!physics3d::takes("Physics3DHingeConstraint::enableAngularMotor", targetVelocity, maxMotorImpulse)) return;
    if (auto* c = as<btHingeConstraint>()) c->enableAngularMotor(enableMotor, targetVelocity, maxMotorImpulse);
}
// Only flips the switch: the target velocity and the largest impulse stay as they were last set.
TV_SET(Physics3DHingeConstraint, btHingeConstraint, bool, enableMotor, c->enableMotor(value))
TV_GET(Physics3DHingeConstraint, btHingeConstraint, bool, getEnableAngularMotor, c->getEnableAngularMotor(), false)
TV_SET(Physics3DHingeConstraint, btHingeConstraint, float, setMaxMotorImpulse, c->setMaxMotorImpulse(value))
TV_GET(Physics3DHingeConstraint, btHingeConstraint, float, getMaxMotorImpulse, c->getMaxMotorImpulse(), 0.0f)
TV_GET(Physics3DHingeConstraint, btHingeConstraint, float, getMotorTargetVelosity, c->getMotorTargetVelocity(), 0.0f)
void Physics3DHingeConstraint::setLimit(float low, float high, float softness, float biasFactor, float relaxationFactor) {
    // The limits are angles in radians and their order is not tested, because it carries meaning
    // to the library: low -0.5 and high 0.5 leave one radian of play, equal values lock the hinge,
    // and a low above the high, such as 1 and -1, leaves it free.
    if (!physics3d::takes("Physics3DHingeConstraint::setLimit", low, high, softness, biasFactor, relaxationFactor))
        return;
    if (auto* c = as<btHingeConstraint>()) c->setLimit(low, high, softness, biasFactor, relaxationFactor);
}
TV_GET(Physics3DHingeConstraint, btHingeConstraint, float, getLowerLimit, c->getLowerLimit(), 0.0f)
TV_GET(Physics3DHingeConstraint, btHingeConstraint, float, getUpperLimit, c->getUpperLimit(), 0.0f)
void Physics3DHingeConstraint::setAxis(const Vec3& axisInA) {
    // A zero axis is refused here as in create, for the library builds new frames for both sides
    // from it.
    if (!takesValue("Physics3DHingeConstraint::setAxis", usableAxis(axisInA))) return;
    if (auto* c = as<btHingeConstraint>()) {
        // The library takes the axis by non-const reference, so it needs a named variable and not
        // the temporary toBt returns.
        btVector3 axis = toBt(axisInA);
        c->setAxis(axis);
    }
}
// Worked out from where the bodies stand at the time of the call, with the sign chosen by
// useReferenceFrameA.
TV_GET(Physics3DHingeConstraint, btHingeConstraint, float, getHingeAngle, c->getHingeAngle(), 0.0f)
float Physics3DHingeConstraint::getHingeAngle(const Mat4& transA, const Mat4& transB) const {
    // The same angle for transforms the caller supplies in place of the bodies' own, which stay
    // where they are.
    auto* c = as<btHingeConstraint>();
    return c ? c->getHingeAngle(toBt(transA), toBt(transB)) : 0.0f;
}
TV_GET(Physics3DHingeConstraint, btHingeConstraint, bool, getUseFrameOffset, c->getUseFrameOffset(), false)
TV_SET(Physics3DHingeConstraint, btHingeConstraint, bool, setUseFrameOffset, c->setUseFrameOffset(value))

// ---------------------------------------------------------------------------------------------
// Physics3DSliderConstraint

Physics3DSliderConstraint* Physics3DSliderConstraint::create(Physics3DRigidBody* rbA, Physics3DRigidBody* rbB,
                                                             const Mat4& frameInA, const Mat4& frameInB,
                                                             bool useLinearReferenceFrameA) {
    // The bodies slide along the x axis of their frames and turn about that same axis. The flag
    // chooses whether the linear movement is measured in the frame of A or in that of B.
    return made<Physics3DSliderConstraint>([&](auto* c) {
        if (!physics3d::takesTransforms("Physics3DSliderConstraint::create", frameInA, frameInB)) return false;
        return rbA && rbB &&
               c->adopt(new btSliderConstraint(bt(rbA), bt(rbB), toBt(frameInA), toBt(frameInB), useLinearReferenceFrameA),
                        rbA, rbB);
    });
}

TV_GET(Physics3DSliderConstraint, btSliderConstraint, Mat4, getFrameOffsetA, fromBt(c->getFrameOffsetA()), Mat4())
TV_GET(Physics3DSliderConstraint, btSliderConstraint, Mat4, getFrameOffsetB, fromBt(c->getFrameOffsetB()), Mat4())
void Physics3DSliderConstraint::setFrames(const Mat4& frameA, const Mat4& frameB) {
    if (!physics3d::takesTransforms("Physics3DSliderConstraint::setFrames", frameA, frameB)) return;
    if (auto* c = as<btSliderConstraint>()) c->setFrames(toBt(frameA), toBt(frameB));
}
// Both positions are the ones the library stored when it last worked out the slider, usually in a
// step. After a body is moved by hand they stay behind until the next one, unlike the hinge angle.
TV_GET(Physics3DSliderConstraint, btSliderConstraint, float, getLinearPos, c->getLinearPos(), 0.0f)
TV_GET(Physics3DSliderConstraint, btSliderConstraint, float, getAngularPos, c->getAngularPos(), 0.0f)
TV_GET(Physics3DSliderConstraint, btSliderConstraint, bool, getUseFrameOffset, c->getUseFrameOffset(), false)
TV_SET(Physics3DSliderConstraint, btSliderConstraint, bool, setUseFrameOffset, c->setUseFrameOffset(value))
TV_GET(Physics3DSliderConstraint, btSliderConstraint, bool, getUseLinearReferenceFrameA,
       c->getUseLinearReferenceFrameA(), false)

#define TV_SLIDER_PAIR(Type, Name, Zero)                                                       \
    TV_GET(Physics3DSliderConstraint, btSliderConstraint, Type, get##Name, c->get##Name(), Zero) \
    TV_SET(Physics3DSliderConstraint, btSliderConstraint, Type, set##Name, c->set##Name(value))
TV_SLIDER_PAIR(float, LowerLinLimit, 0.0f)
TV_SLIDER_PAIR(float, UpperLinLimit, 0.0f)
TV_SLIDER_PAIR(float, LowerAngLimit, 0.0f)
TV_SLIDER_PAIR(float, UpperAngLimit, 0.0f)
TV_SLIDER_PAIR(bool, PoweredLinMotor, false)
TV_SLIDER_PAIR(bool, PoweredAngMotor, false)
TV_SLIDER_PAIR(float, TargetLinMotorVelocity, 0.0f)
TV_SLIDER_PAIR(float, TargetAngMotorVelocity, 0.0f)
TV_SLIDER_PAIR(float, MaxLinMotorForce, 0.0f)
TV_SLIDER_PAIR(float, MaxAngMotorForce, 0.0f)
TV_SLIDER_PAIR(float, SoftnessDirLin, 0.0f)
TV_SLIDER_PAIR(float, RestitutionDirLin, 0.0f)
TV_SLIDER_PAIR(float, DampingDirLin, 0.0f)
TV_SLIDER_PAIR(float, SoftnessDirAng, 0.0f)
TV_SLIDER_PAIR(float, RestitutionDirAng, 0.0f)
TV_SLIDER_PAIR(float, DampingDirAng, 0.0f)
TV_SLIDER_PAIR(float, SoftnessLimLin, 0.0f)
TV_SLIDER_PAIR(float, RestitutionLimLin, 0.0f)
TV_SLIDER_PAIR(float, DampingLimLin, 0.0f)
TV_SLIDER_PAIR(float, SoftnessLimAng, 0.0f)
TV_SLIDER_PAIR(float, RestitutionLimAng, 0.0f)
TV_SLIDER_PAIR(float, DampingLimAng, 0.0f)
TV_SLIDER_PAIR(float, SoftnessOrthoLin, 0.0f)
TV_SLIDER_PAIR(float, RestitutionOrthoLin, 0.0f)
TV_SLIDER_PAIR(float, DampingOrthoLin, 0.0f)
TV_SLIDER_PAIR(float, SoftnessOrthoAng, 0.0f)
TV_SLIDER_PAIR(float, RestitutionOrthoAng, 0.0f)
TV_SLIDER_PAIR(float, DampingOrthoAng, 0.0f)
#undef TV_SLIDER_PAIR

// ---------------------------------------------------------------------------------------------
// Physics3DConeTwistConstraint

Physics3DConeTwistConstraint* Physics3DConeTwistConstraint::create(Physics3DRigidBody* rbA, const Mat4& frameA) {
    // One body held against the world: join gets null for B, and the library supplies its fixed
    // body.
    return made<Physics3DConeTwistConstraint>([&](auto* c) {
        if (!physics3d::takesTransforms("Physics3DConeTwistConstraint::create", frameA)) return false;
        return rbA && c->adopt(new btConeTwistConstraint(bt(rbA), toBt(frameA)), rbA, nullptr);
    });
}

Physics3DConeTwistConstraint* Physics3DConeTwistConstraint::create(Physics3DRigidBody* rbA, Physics3DRigidBody* rbB,
                                                                   const Mat4& frameA, const Mat4& frameB) {
    // Both frames are needed, each in the space of its own body; the twist is about their x axes
    // and the swing tilts those axes apart.
    return made<Physics3DConeTwistConstraint>([&](auto* c) {
        if (!physics3d::takesTransforms("Physics3DConeTwistConstraint::create", frameA, frameB)) return false;
        return rbA && rbB && c->adopt(new btConeTwistConstraint(bt(rbA), bt(rbB), toBt(frameA), toBt(frameB)), rbA, rbB);
    });
}

void Physics3DConeTwistConstraint::setLimit(float swingSpan1, float swingSpan2, float twistSpan, float softness,
                                            float biasFactor, float relaxationFactor) {
    // The spans are angles in radians to either side of the middle, so a twistSpan of 0.5 allows
    // -0.5 to 0.5, one radian in all. One refused number leaves all six settings as they were.
    if (!physics3d::takes("Physics3DConeTwistConstraint::setLimit", swingSpan1, swingSpan2, twistSpan, softness, biasFactor,
                          relaxationFactor))
        return;
    if (auto* c = as<btConeTwistConstraint>()) {
        c->setLimit(swingSpan1, swingSpan2, twistSpan, softness, biasFactor, relaxationFactor);
    }
}
// As with the hinge, the offset getters and the frame getters read the same two frames.
TV_GET(Physics3DConeTwistConstraint, btConeTwistConstraint, Mat4, getAFrame, fromBt(c->getAFrame()), Mat4())
TV_GET(Physics3DConeTwistConstraint, btConeTwistConstraint, Mat4, getBFrame, fromBt(c->getBFrame()), Mat4())
TV_GET(Physics3DConeTwistConstraint, btConeTwistConstraint, Mat4, getFrameOffsetA, fromBt(c->getFrameOffsetA()), Mat4())
TV_GET(Physics3DConeTwistConstraint, btConeTwistConstraint, Mat4, getFrameOffsetB, fromBt(c->getFrameOffsetB()), Mat4())
void Physics3DConeTwistConstraint::setFrames(const Mat4& frameA, const Mat4& frameB) {
    if (!physics3d::takesTransforms("Physics3DConeTwistConstraint::setFrames", frameA, frameB)) return;
    if (auto* c = as<btConeTwistConstraint>()) c->setFrames(toBt(frameA), toBt(frameB));
}
// The threshold is the span below which the library treats a swing as locked instead of building a
// cone for it. Of the two motor impulse setters that follow, the later call counts: both write the
// same value, and each also decides whether it is taken as normalized.
TV_GET(Physics3DConeTwistConstraint, btConeTwistConstraint, float, getFixThresh, c->getFixThresh(), 0.0f)
TV_SET(Physics3DConeTwistConstraint, btConeTwistConstraint, float, setFixThresh, c->setFixThresh(value))
TV_GET(Physics3DConeTwistConstraint, btConeTwistConstraint, float, getSwingSpan1, c->getSwingSpan1(), 0.0f)
TV_GET(Physics3DConeTwistConstraint, btConeTwistConstraint, float, getSwingSpan2, c->getSwingSpan2(), 0.0f)
TV_GET(Physics3DConeTwistConstraint, btConeTwistConstraint, float, getTwistSpan, c->getTwistSpan(), 0.0f)
TV_GET(Physics3DConeTwistConstraint, btConeTwistConstraint, float, getTwistAngle, c->getTwistAngle(), 0.0f)
TV_SET(Physics3DConeTwistConstraint, btConeTwistConstraint, float, setDamping, c->setDamping(value))
TV_SET(Physics3DConeTwistConstraint, btConeTwistConstraint, bool, enableMotor, c->enableMotor(value))
TV_SET(Physics3DConeTwistConstraint, btConeTwistConstraint, float, setMaxMotorImpulse, c->setMaxMotorImpulse(value))
TV_SET(Physics3DConeTwistConstraint, btConeTwistConstraint, float, setMaxMotorImpulseNormalized,
       c->setMaxMotorImpulseNormalized(value))
Vec3 Physics3DConeTwistConstraint::GetPointForAngle(float angleInRadians, float length) const {
    // A point on the edge of the swing cone, the given length from its tip; the angle goes round
    // the cone and is not the swing itself. With unequal swing spans the cone is elliptical, so
    // the opening changes with the angle.
    auto* c = as<btConeTwistConstraint>();
    return c ? fromBt(c->GetPointForAngle(angleInRadians, length)) : Vec3();
}

// ---------------------------------------------------------------------------------------------
// Physics3D6DofConstraint

Physics3D6DofConstraint* Physics3D6DofConstraint::create(Physics3DRigidBody* rbB, const Mat4& frameInB,
                                                         bool useLinearReferenceFrameB) {
    // Unlike the other constraints of one body, this one makes it body B, and the world is side A;
    // join is called to match. The library fixes A's frame where B's frame stands now: for an
    // unrotated body at (3, 0, 0) and a frame at (1, 0, 0), that is (4, 0, 0).
    return made<Physics3D6DofConstraint>([&](auto* c) {
        if (!physics3d::takesTransforms("Physics3D6DofConstraint::create", frameInB)) return false;
        return rbB && c->adopt(new btGeneric6DofConstraint(bt(rbB), toBt(frameInB), useLinearReferenceFrameB), nullptr, rbB);
    });
}

Physics3D6DofConstraint* Physics3D6DofConstraint::create(Physics3DRigidBody* rbA, Physics3DRigidBody* rbB,
                                                         const Mat4& frameInA, const Mat4& frameInB,
                                                         bool useLinearReferenceFrameA) {
    // The flag here names A, while the one of the single-body form names B: each says whether the
    // linear limits are measured in that body's frame.
    return made<Physics3D6DofConstraint>([&](auto* c) {
        if (!physics3d::takesTransforms("Physics3D6DofConstraint::create", frameInA, frameInB)) return false;
        return rbA && rbB &&
               c->adopt(new btGeneric6DofConstraint(bt(rbA), bt(rbB), toBt(frameInA), toBt(frameInB),
                                                    useLinearReferenceFrameA),
                        rbA, rbB);
    });
}

// Each axis is judged by its own pair: lower below upper gives a range, equal values lock the
// axis, and lower above upper frees it, so the order is not tested. Angles are in radians and the
// library brings them into the range from -pi to pi: a limit of 4 is kept, and read back, as about
// -2.28.
TV_SET(Physics3D6DofConstraint, btGeneric6DofConstraint, const Vec3&, setLinearLowerLimit, c->setLinearLowerLimit(toBt(value)))
TV_SET(Physics3D6DofConstraint, btGeneric6DofConstraint, const Vec3&, setLinearUpperLimit, c->setLinearUpperLimit(toBt(value)))
TV_SET(Physics3D6DofConstraint, btGeneric6DofConstraint, const Vec3&, setAngularLowerLimit, c->setAngularLowerLimit(toBt(value)))
TV_SET(Physics3D6DofConstraint, btGeneric6DofConstraint, const Vec3&, setAngularUpperLimit, c->setAngularUpperLimit(toBt(value)))

namespace {

// The library hands these limits out through a reference parameter, while TV_GET needs an
// expression with a value. The getter is a template argument, so one function serves all four. The
// pointer must not be null, which TV_GET has tested by then.
template <void (btGeneric6DofConstraint::*Get)(btVector3&) const>
Vec3 limitOf(const btGeneric6DofConstraint* c) {
    // Left without a value on purpose of the call below, which writes all three coordinates.
    btVector3 v;
    (c->*Get)(v);
    return fromBt(v);
}

} // namespace

// The linear limits come back as they were set, the angular ones as the library normalized them.
TV_GET(Physics3D6DofConstraint, btGeneric6DofConstraint, Vec3, getLinearLowerLimit,
       limitOf<&btGeneric6DofConstraint::getLinearLowerLimit>(c), Vec3())
TV_GET(Physics3D6DofConstraint, btGeneric6DofConstraint, Vec3, getLinearUpperLimit,
       limitOf<&btGeneric6DofConstraint::getLinearUpperLimit>(c), Vec3())
TV_GET(Physics3D6DofConstraint, btGeneric6DofConstraint, Vec3, getAngularLowerLimit,
       limitOf<&btGeneric6DofConstraint::getAngularLowerLimit>(c), Vec3())
TV_GET(Physics3D6DofConstraint, btGeneric6DofConstraint, Vec3, getAngularUpperLimit,
       limitOf<&btGeneric6DofConstraint::getAngularUpperLimit>(c), Vec3())

bool Physics3D6DofConstraint::isLimited(int limitIndex) const {
    // The library indexes its limit arrays with the axis unchecked.
    auto* c = as<btGeneric6DofConstraint>();
    // Indices 0 to 2 are the linear axes and 3 to 5 the angular ones, so 4 asks about turning on
    // y. A locked axis counts as limited and a free one does not; -1 and 6 answer false without
    // reaching the library.
    return c && limitIndex >= 0 && limitIndex < 6 && c->isLimited(limitIndex);
}
TV_GET(Physics3D6DofConstraint, btGeneric6DofConstraint, bool, getUseFrameOffset, c->getUseFrameOffset(), false)
TV_SET(Physics3D6DofConstraint, btGeneric6DofConstraint, bool, setUseFrameOffset, c->setUseFrameOffset(value))

#undef TV_GET
#undef TV_SET

} // namespace tavik2d
