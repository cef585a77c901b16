// 3D particle systems: their run state, parts and the script-file system's attributes.
#include "engine/particle3d/ParticleSystems3D.h"

#include "engine/base/Log.h"
#include "engine/base/RetainedSlot.h"
#include "engine/platform/FileUtils.h"

#include <cmath>

namespace tavik2d {

// ---------------------------------------------------------------------------------------------
// Generic system

ParticleSystem3D::ParticleSystem3D() = default;

ParticleSystem3D::~ParticleSystem3D() {
    safeRelease(_emitter);
    safeRelease(_render);
}

bool ParticleSystem3D::init() {
    if (!Node::init()) return false;
    _state = State::STOP;
    return true;
}

void ParticleSystem3D::update(float delta) {
    if (_state == State::RUNNING && _isEnabled) _timeElapsedSinceStart += delta;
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
    _particlePool.setActiveParticleCount(0);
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

// ---------------------------------------------------------------------------------------------
// Script-file system

PUParticleSystem3D* PUParticleSystem3D::create(const std::string& filePath) {
    return createWith<PUParticleSystem3D>([&](PUParticleSystem3D* s) { return s->initWithFilePath(filePath); });
}

PUParticleSystem3D* PUParticleSystem3D::create(const std::string& filePath, const std::string& materialPath) {
    return createWith<PUParticleSystem3D>(
        [&](PUParticleSystem3D* s) { return s->initWithFilePathAndMaterialPath(filePath, materialPath); });
}

PUParticleSystem3D::PUParticleSystem3D() = default;

PUParticleSystem3D::~PUParticleSystem3D() = default;

bool PUParticleSystem3D::initWithFilePath(const std::string& filePath) {
    if (!ParticleSystem3D::init()) return false;
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(filePath);
    if (filePath.empty() || !files->isFileExist(fullPath)) {
        log("PUParticleSystem3D: cannot read the particle script '%s'", filePath.c_str());
        return false;
    }
    _filePath = fullPath;
    return true;
}

bool PUParticleSystem3D::initWithFilePathAndMaterialPath(const std::string& filePath,
                                                         const std::string& materialPath) {
    FileUtils* files = FileUtils::getInstance();
    const std::string fullMaterial = files->fullPathForFilename(materialPath);
    if (materialPath.empty() || !files->isFileExist(fullMaterial)) {
        log("PUParticleSystem3D: cannot read the material file '%s'", materialPath.c_str());
        return false;
    }
    return initWithFilePath(filePath);
}

void PUParticleSystem3D::startParticleSystem() {
    ParticleSystem3D::startParticleSystem();
    for (Node* child : getChildren()) {
        if (auto* system = dynamic_cast<PUParticleSystem3D*>(child)) system->startParticleSystem();
    }
}

void PUParticleSystem3D::stopParticleSystem() {
    ParticleSystem3D::stopParticleSystem();
    for (Node* child : getChildren()) {
        if (auto* system = dynamic_cast<PUParticleSystem3D*>(child)) system->stopParticleSystem();
    }
}

void PUParticleSystem3D::forceUpdate(float delta) {
    update(delta);
}

void PUParticleSystem3D::clearAllParticles() {
    _particlePool.setActiveParticleCount(0);
}

void PUParticleSystem3D::forceEmission(PUEmitter* emitter, unsigned int requested) {
    if (!emitter) return;
    const size_t alive = _particlePool.getActiveParticleCount() + requested;
    _particlePool.setActiveParticleCount(_particleQuota > 0 ? std::min<size_t>(alive, _particleQuota) : alive);
}

PUParticleSystem3D* PUParticleSystem3D::clone() {
    PUParticleSystem3D* copy = PUParticleSystem3D::create();
    if (copy) copyAttributesTo(copy);
    return copy;
}

void PUParticleSystem3D::copyAttributesTo(PUParticleSystem3D* system) {
    if (!system || system == this) return;
    system->setName(getName());
    system->_state = _state;
    system->_particleQuota = _particleQuota;
    system->_isEnabled = _isEnabled;
    system->_keepLocal = _keepLocal;
    system->_blend = _blend;
    system->_defaultWidth = _defaultWidth;
    system->_defaultHeight = _defaultHeight;
    system->_defaultDepth = _defaultDepth;
    system->_scaleVelocity = _scaleVelocity;
    system->_maxVelocity = _maxVelocity;
    system->_emittedEmitterQuota = _emittedEmitterQuota;
    system->_emittedSystemQuota = _emittedSystemQuota;
    system->_materialName = _materialName;
    system->_filePath = _filePath;
    system->_isMarkedForEmission = _isMarkedForEmission;
}

void PUParticleSystem3D::addEmitter(PUEmitter* emitter) {
    if (emitter && !_emitters.contains(emitter)) _emitters.pushBack(emitter);
}

void PUParticleSystem3D::removeAllEmitter() { _emitters.clear(); }

void PUParticleSystem3D::addListener(PUListener* listener) {
    if (listener && !_listeners.contains(listener)) _listeners.pushBack(listener);
}

void PUParticleSystem3D::removeListener(PUListener* listener) {
    if (listener) _listeners.eraseObject(listener);
}

void PUParticleSystem3D::removeAllListener() { _listeners.clear(); }

void PUParticleSystem3D::addObserver(PUObserver* observer) {
    if (observer && !_observers.contains(observer)) _observers.pushBack(observer);
}

void PUParticleSystem3D::removerAllObserver() { _observers.clear(); }

void PUParticleSystem3D::addBehaviourTemplate(PUBehaviour* behaviour) {
    if (behaviour && !_behaviourTemplates.contains(behaviour)) _behaviourTemplates.pushBack(behaviour);
}

void PUParticleSystem3D::removeAllBehaviourTemplate() { _behaviourTemplates.clear(); }

const Vec3& PUParticleSystem3D::getDerivedPosition() {
    const Mat4 world = getNodeToWorldTransform();
    _derivedPosition = Vec3(world.m[12], world.m[13], world.m[14]);
    return _derivedPosition;
}

const Vec3& PUParticleSystem3D::getDerivedScale() {
    float x = getScaleX(), y = getScaleY(), z = getScaleZ();
    for (const Node* parent = getParent(); parent; parent = parent->getParent()) {
        x *= parent->getScaleX();
        y *= parent->getScaleY();
        z *= parent->getScaleZ();
    }
    _derivedScale = Vec3(x, y, z);
    return _derivedScale;
}

PUParticleSystem3D* PUParticleSystem3D::getParentParticleSystem() const {
    return dynamic_cast<PUParticleSystem3D*>(getParent());
}

void PUParticleSystem3D::calulateRotationOffset() {
    // Rotations are in degrees, clockwise; the offset turns the other way in radians.
    const float rotation = getRotation();
    _rotationOffset = -(rotation - _lastRotation) * 3.14159265358979f / 180.0f;
    _lastRotation = rotation;
}

void PUParticleSystem3D::rotationOffset(Vec3& pos) {
    const float c = std::cos(_rotationOffset), s = std::sin(_rotationOffset);
    const float x = pos.x, y = pos.y;
    pos.x = x * c - y * s;
    pos.y = x * s + y * c;
}

void PUParticleSystem3D::makeParticleLocal(PUParticle3D* particle) {
    if (!particle) return;
    particle->position = particle->position - getDerivedPosition();
}

} // namespace tavik2d
