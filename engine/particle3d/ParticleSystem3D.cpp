// 3D particle systems: their run state and parts, and emitting, moving and drawing the particles.
#include "engine/particle3d/ParticleSystem3D.h"

#include "engine/2d/Camera.h"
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

bool ParticleSystem3D::init() {
    if (!Node::init()) return false;
    _state = State::STOP;
    return true;
}

void ParticleSystem3D::update(float delta) {
    if (_state != State::RUNNING || !_isEnabled || !(delta > 0)) return;
    _timeElapsedSinceStart += delta;
    const Vec3 acceleration = _keepLocal ? _acceleration : [&] {
        Vec3 world;
        getNodeToWorldTransform().transformVector(_acceleration, &world);
        return world;
    }();
    const float most = _maxVelocity >= 0 ? _maxVelocity : 0;
    for (Particle3D& particle : _particles) {
        particle.velocity += acceleration * delta;
        const float speed = particle.velocity.length();
        if (speed > most) particle.velocity = particle.velocity * (most / speed);
        particle.position += particle.velocity * delta;
        particle.timeToLive -= delta;
    }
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
    const Mat4 toLocal = _keepLocal ? Mat4::IDENTITY : getWorldToNodeTransform();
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
    // so that a slow frame leaves a trail, not a heap at the emitter.
    const size_t made = _particles.size() - first;
    for (size_t i = 0; i < made; ++i) {
        Particle3D& p = _particles[first + i];
        const float age = delta * float(made - 1 - i) / float(made);
        p.position += p.velocity * age;
        p.timeToLive -= age;
    }
}

void ParticleSystem3D::emitNow(size_t index, size_t count, const Vec3* from) {
    if (index >= _emissions.size()) return;
    const Particle3DEmission& emission = _emissions[index];
    const Mat4 world = getNodeToWorldTransform();
    unsigned int emittersRiding = 0, systemsRiding = 0;
    for (const Particle3D& p : _particles) {
        emittersRiding += p.carriedEmission >= 0;
        systemsRiding += p.carriedSystem != nullptr;
    }
    for (size_t n = 0; n < count && _particles.size() < _particleQuota; ++n) {
        Particle3D particle;
        particle.position = from ? *from : emission.position;
        // A direction within the angle around the emitter's: turned off axis by up to the angle,
        // at a random bearing around it.
        Vec3 axis = emission.direction.isZero() ? Vec3(0, 1, 0) : emission.direction.getNormalized();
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
        }
        particle.color = emission.color;
        particle.width = emission.width > 0 ? emission.width : _defaultWidth;
        particle.height = emission.height > 0 ? emission.height : _defaultHeight;
        particle.depth = _defaultDepth;
        particle.timeToLive = emission.timeToLive;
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
    const Mat4 convert = keepLocal ? getWorldToNodeTransform() : getNodeToWorldTransform();
    for (Particle3D& p : _particles) {
        p.position = convert * p.position;
        convert.transformVector(p.velocity, &p.velocity);
    }
    _keepLocal = keepLocal;
}

void ParticleSystem3D::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    (void)flags;
    Camera* camera = Camera::getVisitingCamera();
    if (!renderer || !camera || _particles.empty()) return;
    // Each quad lies in the camera's view plane, centred on its particle.
    const Mat4 eye = camera->getNodeToWorldTransform();
    const Vec3 right = Vec3(eye.m[0], eye.m[1], eye.m[2]).getNormalized();
    const Vec3 up = Vec3(eye.m[4], eye.m[5], eye.m[6]).getNormalized();
    _quads.resize(_particles.size());
    AABB bounds;  // of the particles' centres, in the world
    // A particle is a box of its width, height and depth along the system's axes (the world's
    // for particles left in it); its quad covers the box as the camera sees it.
    Vec3 axes[3] = {Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)};
    if (_keepLocal) {
        for (Vec3& axis : axes) {
            transform.transformVector(axis, &axis);
            axis.normalize();
        }
    }
    auto extent = [&](const Vec3& along, const Particle3D& p) {
        return std::fabs(along.dot(axes[0])) * p.width + std::fabs(along.dot(axes[1])) * p.height +
               std::fabs(along.dot(axes[2])) * p.depth;
    };
    for (size_t i = 0; i < _particles.size(); ++i) {
        const Particle3D& p = _particles[i];
        Vec3 centre = p.position;
        if (_keepLocal) transform.transformPoint(p.position, &centre);
        bounds.merge(AABB(centre, centre));
        const Vec3 w = right * (extent(right, p) / 2), h = up * (extent(up, p) / 2);
        const Color4B color(Color4F(p.color.r, p.color.g, p.color.b, p.color.a));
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
