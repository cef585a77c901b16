// 3D particle systems: their run state and parts, and emitting, moving and drawing the particles.
#include "engine/particle3d/ParticleSystem3D.h"

#include "engine/2d/Camera.h"
#include "engine/2d/Draw3D.h"
#include "engine/2d/Scene.h"
#include "engine/base/AABB.h"
#include "engine/base/Log.h"
#include "engine/base/RetainedSlot.h"
#include "engine/particle3d/PUParticleSystem3D.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/TranslucentPass.h"

#include <algorithm>
#include <cmath>

namespace tavik2d {

ParticleSystem3D::ParticleSystem3D() : _particleQuota(500) {}

ParticleSystem3D::~ParticleSystem3D() {
    safeRelease(_emitter);
    safeRelease(_render);
    safeRelease(_texture);
}

Mat4 ParticleSystem3D::toParticleSpace() const {
    return _keepLocal ? Mat4::IDENTITY : Scene::nodeToSceneSpace(this);
}

bool ParticleSystem3D::init() {
    if (!Node::init()) return false;
    _state = State::STOP;
    return true;
}

void ParticleSystem3D::update(float delta) {
    if (_state != State::RUNNING || !_isEnabled || !(delta > 0)) return;
    _timeElapsedSinceStart += delta;
    affect(delta);
    // Those whose time is up go, with what they carry.
    size_t kept = 0;
    for (size_t i = 0; i < _particles.size(); ++i) {
        if (_particles[i].timeToLive > 0) {
            if (kept != i) _particles[kept] = _particles[i];
            ++kept;
        } else if (_particles[i].carriedSystem) {
            endEmittedSystem(_particles[i].carriedSystem);
        }
    }
    _particles.resize(kept);
    for (size_t i = 0; i < _emissions.size(); ++i) emit(i, delta);
    // Emitted emitters emit from the particles they ride on; an emitted system follows its own.
    const Mat4 toLocal = _keepLocal ? Mat4::IDENTITY : toParticleSpace().getInversed();
    const size_t riders = _particles.size();
    for (size_t i = 0; i < riders && i < _particles.size(); ++i) {
        Particle3D& p = _particles[i];
        if (p.carriedSystem) p.carriedSystem->setPosition3D(toLocal * p.position);
        if (p.carriedEmission < 0 || size_t(p.carriedEmission) >= _emissions.size()) continue;
        p.carriedPending += std::max(0.f, _emissions[p.carriedEmission].rate) * delta;
        const size_t due = size_t(std::min(p.carriedPending, float(kMostParticles)));
        p.carriedPending -= float(due);
        if (due > 0) {
            const Vec3 from = _particles[i].position;
            emitNow(size_t(_particles[i].carriedEmission), due, &from);
        }
    }
    _particlePool.setActiveParticleCount(_particles.size());
}

namespace {

constexpr float kLargestSize = 1e6f;

// The vector turned by the angle (radians) round the unit axis, counter-clockwise as seen from
// the axis's tip.
Vec3 turned(const Vec3& v, const Vec3& axis, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    Vec3 across;
    Vec3::cross(axis, v, &across);
    return v * c + across * s + axis * (axis.dot(v) * (1 - c));
}

// The velocity held to the speed limit; one that is not finite stops.
void limitSpeed(Vec3& velocity, float most) {
    const float speed = velocity.length();
    if (speed > most) velocity = velocity * (most / speed);
    if (!std::isfinite(speed)) velocity = Vec3();
}

Color4F colourAt(const std::vector<std::pair<float, Color4F>>& colours, float share) {
    if (share <= colours.front().first) return colours.front().second;
    for (size_t i = 0; i + 1 < colours.size(); ++i) {
        const auto& a = colours[i];
        const auto& b = colours[i + 1];
        if (share >= b.first) continue;
        const float t = b.first > a.first ? (share - a.first) / (b.first - a.first) : 1.f;
        return Color4F(a.second.r + (b.second.r - a.second.r) * t, a.second.g + (b.second.g - a.second.g) * t,
                       a.second.b + (b.second.b - a.second.b) * t, a.second.a + (b.second.a - a.second.a) * t);
    }
    return colours.back().second;
}

// The scale the transform gives each of the space's axes, its shear taken out: x's length, then
// what of y stands across x, then what of z stands across both. A node's scale, turn and mirror
// come out as they were given; a skew (which leaves a node's scale as it was) adds nothing,
// where the length of the sheared axis would grow with it.
Vec3 axisScales(const Mat4& transform) {
    const float* m = transform.m;
    const Vec3 x(m[0], m[1], m[2]), y(m[4], m[5], m[6]), z(m[8], m[9], m[10]);
    auto across = [](const Vec3& v, const Vec3& axis) {
        const float length = axis.lengthSquared();
        return length > 1e-24f ? v - axis * (v.dot(axis) / length) : v;
    };
    const Vec3 yAcross = across(y, x);
    return Vec3(x.length(), yAcross.length(), across(across(z, x), yAcross).length());
}

} // namespace

void ParticleSystem3D::affect(float delta) {
    // The affectors' points and directions are in the system's space; particles left in the
    // world feel them where the system stands now.
    const Mat4 world = toParticleSpace();
    auto direction = [&](const Vec3& v) {
        Vec3 out;
        world.transformVector(v, &out);
        return out;
    };
    Vec3 acceleration;
    for (const Particle3DInfluence& influence : _influences) {
        if (influence.kind == Particle3DInfluence::Kind::LinearForce) acceleration += direction(influence.force);
    }
    const float most = _maxVelocity >= 0 ? _maxVelocity : 0;
    const float degrees = 3.14159265358979f / 180.f;
    for (Particle3D& particle : _particles) {
        particle.velocity += acceleration * delta;
        for (const Particle3DInfluence& influence : _influences) {
            if (influence.kind != Particle3DInfluence::Kind::Gravity) continue;
            // Pulled to the point by the gravity over the distance squared; nearer than a
            // hundredth the pull stays that of a hundredth.
            const Vec3 toward = world * influence.position - particle.position;
            const float distance = std::max(toward.length(), 0.01f);
            particle.velocity += toward * (influence.gravity / (distance * distance * distance) * delta);
        }
        limitSpeed(particle.velocity, most);
        particle.position += particle.velocity * delta;
        particle.rotation = std::fmod(particle.rotation + particle.rotationSpeed * delta, 360.f);
        particle.timeToLive -= delta;
        const float life = particle.totalTimeToLive > 0 ? 1 - particle.timeToLive / particle.totalTimeToLive : 1;
        for (const Particle3DInfluence& influence : _influences) {
            switch (influence.kind) {
            case Particle3DInfluence::Kind::Vortex: {
                const Vec3 axis = direction(influence.axis).getNormalized();
                const Vec3 centre = world * influence.position;
                const float angle = influence.speed * degrees * delta;
                particle.position = centre + turned(particle.position - centre, axis, angle);
                particle.velocity = turned(particle.velocity, axis, angle);
                break;
            }
            case Particle3DInfluence::Kind::Colour: {
                const Color4F c = colourAt(influence.colours, std::clamp(life, 0.f, 1.f));
                const Color4F& e = particle.emittedColor;
                particle.color = influence.multiply ? Color4F(e.r * c.r, e.g * c.g, e.b * c.b, e.a * c.a) : c;
                break;
            }
            case Particle3DInfluence::Kind::Scale:
                // Within what a quad's corners can hold, so that no size becomes infinite.
                particle.width = std::clamp(particle.width + influence.scale.x * delta, 0.f, kLargestSize);
                particle.height = std::clamp(particle.height + influence.scale.y * delta, 0.f, kLargestSize);
                particle.depth = std::clamp(particle.depth + influence.scale.z * delta, 0.f, kLargestSize);
                break;
            default:
                break;
            }
        }
    }
}

float ParticleSystem3D::random01() {
    // A fixed sequence per system, so that a run draws the same each time.
    _random = _random * 1664525u + 1013904223u;
    return float(_random >> 8) / float(1u << 24);
}

void ParticleSystem3D::emit(size_t index, float delta) {
    Particle3DEmission& emission = _emissions[index];
    if (emission.emitted) return;
    emission.pending += std::max(0.f, emission.rate) * delta;
    // What the quota has no room for is not owed later.
    const size_t room = _particles.size() < _particleQuota ? _particleQuota - _particles.size() : 0;
    if (!(emission.pending < float(room))) emission.pending = float(room) + std::fmod(emission.pending, 1.f);
    if (!std::isfinite(emission.pending)) emission.pending = 0;
    const size_t due = size_t(emission.pending);
    emission.pending -= float(due);
    const size_t first = _particles.size();
    emitNow(index, due);
    // Particles owed over a long frame were due one after another within it: each has aged since,
    // so that a slow frame leaves a trail, not a heap at the emitter; within the speed limit, as
    // the frames move them.
    const size_t made = _particles.size() - first;
    const float most = _maxVelocity >= 0 ? _maxVelocity : 0;
    for (size_t i = 0; i < made; ++i) {
        Particle3D& p = _particles[first + i];
        limitSpeed(p.velocity, most);
        const float age = delta * float(made - 1 - i) / float(made);
        p.position += p.velocity * age;
        p.timeToLive -= age;
    }
}

Vec3 ParticleSystem3D::emissionPoint(Particle3DEmission& emission, Vec3& axis) {
    // Two unit vectors across the given one.
    auto across = [](const Vec3& along, Vec3& u, Vec3& w) {
        const Vec3 n = along.isZero() ? Vec3(0, 1, 0) : along.getNormalized();
        Vec3::cross(n, std::fabs(n.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0), &u);
        u.normalize();
        Vec3::cross(n, u, &w);
    };
    const float turn = 2 * 3.14159265358979f;
    switch (emission.shape) {
    case Particle3DEmission::Shape::Point:
        return emission.position;
    case Particle3DEmission::Shape::Box:
        return emission.position + Vec3((random01() - 0.5f) * emission.box.x, (random01() - 0.5f) * emission.box.y,
                                        (random01() - 0.5f) * emission.box.z);
    case Particle3DEmission::Shape::Circle: {
        float at;
        if (emission.random) {
            at = random01() * turn;
        } else {
            at = emission.circleAt;
            emission.circleAt = std::fmod(emission.circleAt + emission.step * turn / 360.f, turn);
        }
        Vec3 u, w;
        across(emission.normal, u, w);
        return emission.position + (u * std::cos(at) + w * std::sin(at)) * emission.radius;
    }
    case Particle3DEmission::Shape::SphereSurface: {
        // A point spread evenly over the sphere; the particle leaves it outwards.
        const float z = 2 * random01() - 1, around = random01() * turn;
        const float r = std::sqrt(std::max(0.f, 1 - z * z));
        axis = Vec3(r * std::cos(around), r * std::sin(around), z);
        return emission.position + axis * emission.radius;
    }
    case Particle3DEmission::Shape::Line: {
        const float length = emission.end.length();
        float at;
        if (emission.maxIncrement > 0 && length > 0) {
            at = emission.lineAt;
            const float increment = emission.minIncrement + random01() * (emission.maxIncrement - emission.minIncrement);
            emission.lineAt = std::fmod(emission.lineAt + std::max(0.f, increment), length);
        } else {
            at = random01() * length;
        }
        Vec3 point = emission.position + (length > 0 ? emission.end * (at / length) : Vec3());
        if (emission.maxDeviation > 0) {
            Vec3 u, w;
            across(emission.end, u, w);
            const float off = random01() * emission.maxDeviation, around = random01() * turn;
            point += (u * std::cos(around) + w * std::sin(around)) * off;
        }
        return point;
    }
    }
    return emission.position;
}

void ParticleSystem3D::emitNow(size_t index, size_t count, const Vec3* from) {
    if (index >= _emissions.size()) return;
    Particle3DEmission& emission = _emissions[index];
    const Mat4 world = toParticleSpace();
    const Particle3DInfluence* rotator = nullptr;
    for (const Particle3DInfluence& influence : _influences) {
        if (influence.kind == Particle3DInfluence::Kind::TextureRotator) rotator = &influence;
    }
    unsigned int emittersRiding = 0, systemsRiding = 0;
    for (const Particle3D& p : _particles) {
        emittersRiding += p.carriedEmission >= 0;
        systemsRiding += p.carriedSystem != nullptr;
    }
    for (size_t n = 0; n < count && _particles.size() < _particleQuota; ++n) {
        Particle3D particle;
        // A direction within the angle around the emitter's (or outwards from a sphere): turned
        // off axis by up to the angle, at a random bearing around it.
        Vec3 axis = emission.direction.isZero() ? Vec3(0, 1, 0) : emission.direction.getNormalized();
        particle.position = from ? *from : emissionPoint(emission, axis);
        Vec3 side;
        Vec3::cross(axis, std::fabs(axis.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0), &side);
        side.normalize();
        Vec3 up;
        Vec3::cross(side, axis, &up);
        const float off = random01() * emission.angle * 3.14159265f / 180.f;
        const float bearing = random01() * 2 * 3.14159265f;
        const Vec3 direction = axis * std::cos(off) +
                               (side * std::cos(bearing) + up * std::sin(bearing)) * std::sin(off);
        particle.velocity = direction * (emission.velocity * _scaleVelocity);
        // Particles left in the world start where the emitter stands in it now; an emitted
        // emitter's point is in the particles' space already.
        if (!_keepLocal) {
            if (!from) particle.position = world * particle.position;
            world.transformVector(particle.velocity, &particle.velocity);
            particle.sizeScale = axisScales(world);
        }
        particle.color = particle.emittedColor = emission.color;
        particle.width = emission.width > 0 ? emission.width : _defaultWidth;
        particle.height = emission.height > 0 ? emission.height : _defaultHeight;
        particle.depth = emission.depth > 0 ? emission.depth : _defaultDepth;
        particle.timeToLive = particle.totalTimeToLive = emission.timeToLive;
        if (rotator) {
            particle.rotation = rotator->rotation;
            particle.rotationSpeed = rotator->speed;
        }
        if (!emission.emitsEmitter.empty() && emittersRiding < _emittedEmitterQuota) {
            for (size_t e = 0; e < _emissions.size(); ++e) {
                if (_emissions[e].emitted && _emissions[e].name == emission.emitsEmitter) {
                    particle.carriedEmission = int(e);
                    ++emittersRiding;
                    break;
                }
            }
        }
        if (!emission.emitsSystem.empty() && systemsRiding < _emittedSystemQuota) {
            particle.carriedSystem = launchEmittedSystem(emission.emitsSystem);
            if (particle.carriedSystem) ++systemsRiding;
        }
        _particles.push_back(particle);
    }
    _particlePool.setActiveParticleCount(_particles.size());
}

void ParticleSystem3D::dropParticles(size_t keep) {
    for (size_t i = keep; i < _particles.size(); ++i) {
        if (_particles[i].carriedSystem) endEmittedSystem(_particles[i].carriedSystem);
    }
    if (keep < _particles.size()) _particles.resize(keep);
    _particlePool.setActiveParticleCount(_particles.size());
}

void ParticleSystem3D::setParticleQuota(unsigned int quota) {
    if (quota > kMostParticles) {
        log("ParticleSystem3D: the quota %u is refused (at most %u)", quota, kMostParticles);
        return;
    }
    _particleQuota = quota;
    // The oldest stay.
    dropParticles(quota);
}

void ParticleSystem3D::setKeepLocal(bool keepLocal) {
    if (keepLocal == _keepLocal) return;
    // The live particles stay where they are seen.
    const Mat4 toScene = Scene::nodeToSceneSpace(this);
    const Mat4 convert = keepLocal ? toScene.getInversed() : toScene;
    const Vec3 scale = keepLocal ? Vec3(1, 1, 1) : axisScales(convert);
    for (Particle3D& p : _particles) {
        p.position = convert * p.position;
        convert.transformVector(p.velocity, &p.velocity);
        p.sizeScale = scale;
    }
    _keepLocal = keepLocal;
}

void ParticleSystem3D::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    (void)flags;
    // The view it is seen by: the visiting camera's, or a render texture's that holds it.
    const draw3d::View view = draw3d::currentView();
    if (!renderer || !view.hasCamera || _particles.empty()) return;
    // Each quad lies in the camera's view plane, centred on its particle, its picture turned by
    // the particle's rotation (and its height along the particle's motion, for billboards
    // oriented by it).
    const Mat4 eye = view.view.getInversed();
    const Vec3 right = Vec3(eye.m[0], eye.m[1], eye.m[2]).getNormalized();
    const Vec3 up = Vec3(eye.m[4], eye.m[5], eye.m[6]).getNormalized();
    const Vec3 back = Vec3(eye.m[8], eye.m[9], eye.m[10]).getNormalized();
    // The particles' space where it is drawn now: the system's, or its scene's wherever the
    // scene is drawn (none while the system's transform is singular).
    Mat4 toDrawn = transform;
    if (!_keepLocal) {
        Mat4 sceneToNode = toParticleSpace();
        if (!sceneToNode.inverse()) return;
        toDrawn = transform * sceneToNode;
    }
    _quads.resize(_particles.size());
    AABB bounds;  // of the particles' centres, in the world
    // A particle is its width and height facing the view, as large as the system's scale (and
    // its parents') makes them where it is drawn; its depth, however the system is turned or
    // the view slants, never shows in a flat picture that faces the eye.
    const Vec3 drawnScale = axisScales(toDrawn);
    // The particles take the system's displayed opacity and colour, premultiplied where the blend
    // takes the source as it comes (a source factor of GL_ONE).
    const Color3B& tint = getDisplayedColor();
    const float opacity = getDisplayedOpacity() / 255.f;
    const bool premultiply = _blend.src == BlendFunc::FACTOR_ONE;
    for (size_t i = 0; i < _particles.size(); ++i) {
        const Particle3D& p = _particles[i];
        Vec3 centre;
        toDrawn.transformPoint(p.position, &centre);
        bounds.merge(AABB(centre, centre));
        Vec3 r = right, u = up;
        if (_orientedSelf) {
            Vec3 motion;
            toDrawn.transformVector(p.velocity, &motion);
            motion -= back * motion.dot(back);
            if (motion.lengthSquared() > 1e-12f) {
                u = motion.getNormalized();
                Vec3::cross(u, back, &r);
            }
        }
        // The picture turns within the quad.
        const float across = p.width * p.sizeScale.x * drawnScale.x / 2;
        const float along = p.height * p.sizeScale.y * drawnScale.y / 2;
        if (p.rotation != 0) {
            const float angle = p.rotation * 3.14159265358979f / 180.f;
            const float c = std::cos(angle), s = std::sin(angle);
            const Vec3 turnedRight = r * c - u * s;
            u = u * c + r * s;
            r = turnedRight;
        }
        const Vec3 w = r * across, h = u * along;
        const Color4B color = shownColor(p.color, tint, opacity, premultiply);
        V3F_C4B_T2F_Quad& quad = _quads[i];
        quad.tl = {centre - w + h, color, {0, 0}};
        quad.bl = {centre - w - h, color, {0, 1}};
        quad.tr = {centre + w + h, color, {1, 0}};
        quad.br = {centre + w - h, color, {1, 1}};
    }
    _quadCommand.setDepthTestEnabled(true);
    _quadCommand.setDepthWriteEnabled(false);
    if (!_quadCommand.init(_globalZOrder, _texture, nullptr, _blend, _quads.data(), ssize_t(_quads.size()),
                           Mat4::IDENTITY))
        return;
    // Blended particles draw with the other translucent 3D draws, at the distance of the middle
    // of their cloud; the quads are copied when the command is queued.
    const Vec3 eyeAt(eye.m[12], eye.m[13], eye.m[14]);
    TranslucentPass::queue(renderer, &_quadCommand, this, _blend != BlendFunc::DISABLE,
                                   bounds.getCenter().distance(eyeAt));
}

void ParticleSystem3D::startParticleSystem() {
    if (_state == State::RUNNING) return;
    _state = State::RUNNING;
    _timeElapsedSinceStart = 0;
    scheduleUpdate();
}

void ParticleSystem3D::stopParticleSystem() {
    if (_state == State::STOP) return;
    _state = State::STOP;
    unscheduleUpdate();
    dropParticles(0);
}

void ParticleSystem3D::pauseParticleSystem() {
    if (_state == State::RUNNING) _state = State::PAUSE;
}

void ParticleSystem3D::resumeParticleSystem() {
    if (_state == State::PAUSE) _state = State::RUNNING;
}

void ParticleSystem3D::setEmitter(Particle3DEmitter* emitter) { setRetained(_emitter, emitter); }
void ParticleSystem3D::setRender(Particle3DRender* render) { setRetained(_render, render); }

void ParticleSystem3D::addAffector(Particle3DAffector* affector) {
    if (affector && !_affectors.contains(affector)) _affectors.pushBack(affector);
}

void ParticleSystem3D::removeAffector(int index) {
    if (index < 0 || index >= _affectors.size()) return;
    _affectors.erase(index);
}

void ParticleSystem3D::removeAllAffector() {
    _affectors.clear();
}

} // namespace tavik2d
