// Script-file 3D particle systems: reading the script and material files, emitted systems and the
// script-file system's attributes.
#include "engine/particle3d/PUParticleSystem3D.h"

#include "engine/base/Log.h"
#include "engine/base/RetainedSlot.h"
#include "engine/base/Stage.h"
#include "engine/particle3d/ParticleSystem3D.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace tavik2d {

PUParticleSystem3D* PUParticleSystem3D::create(const std::string& filePath) {
    return createWith<PUParticleSystem3D>([&](PUParticleSystem3D* s) { return s->initWithFilePath(filePath); });
}

PUParticleSystem3D* PUParticleSystem3D::create(const std::string& filePath, const std::string& materialPath) {
    return createWith<PUParticleSystem3D>(
        [&](PUParticleSystem3D* s) { return s->initWithFilePathAndMaterialPath(filePath, materialPath); });
}

PUParticleSystem3D::PUParticleSystem3D() {
    _defaultWidth = _defaultHeight = _defaultDepth = 50;
}

PUParticleSystem3D::~PUParticleSystem3D() {
    for (Particle3D& p : _particles) safeRelease(p.carriedSystem);
}

bool PUParticleSystem3D::initWithFilePath(const std::string& filePath) {
    if (!ParticleSystem3D::init()) return false;
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(filePath);
    if (filePath.empty() || !files->isFileExist(fullPath)) {
        log("PUParticleSystem3D: cannot read the particle script '%s'", filePath.c_str());
        return false;
    }
    _filePath = fullPath;
    return readScript(fullPath, std::string());
}

namespace {

// The words of a script, each brace a word of its own; "//" comments dropped.
std::vector<std::string> wordsOf(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t comment = line.find("//");
        if (comment != std::string::npos) line.erase(comment);
        std::string spaced;
        for (char c : line) {
            if (c == '{' || c == '}') {
                spaced += ' ';
                spaced += c;
                spaced += ' ';
            } else {
                spaced += c;
            }
        }
        std::istringstream in(spaced);
        std::string word;
        while (in >> word) words.push_back(word);
    }
    return words;
}

// The numbers that follow words[i] (as many as there are, up to n), moving i past them.
std::vector<float> numbersAfter(const std::vector<std::string>& words, size_t& i, size_t n) {
    std::vector<float> numbers;
    while (numbers.size() < n && i + 1 < words.size()) {
        char* end = nullptr;
        const float value = std::strtof(words[i + 1].c_str(), &end);
        if (end == words[i + 1].c_str() || *end) break;
        numbers.push_back(value);
        ++i;
    }
    return numbers;
}

std::string directoryOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The texture named in the material's block of a material file; empty when there is none.
std::string materialTexture(const std::string& materialPath, const std::string& material) {
    FileUtils* files = FileUtils::getInstance();
    if (materialPath.empty() || material.empty() || !files->isFileExist(materialPath)) return std::string();
    const std::vector<std::string> words = wordsOf(files->getStringFromFile(materialPath));
    int depth = 0, inside = -1;
    for (size_t i = 0; i < words.size(); ++i) {
        if (words[i] == "{") ++depth;
        else if (words[i] == "}") {
            if (--depth == inside) inside = -1;
        } else if (words[i] == "material" && i + 1 < words.size() && words[i + 1] == material) {
            inside = depth;
        } else if (inside >= 0 && words[i] == "texture" && i + 1 < words.size()) {
            return directoryOf(materialPath) + words[i + 1];
        }
    }
    return std::string();
}

} // namespace

bool PUParticleSystem3D::readScript(const std::string& fullPath, const std::string& materialPath) {
    FileUtils* files = FileUtils::getInstance();
    const std::vector<std::string> words = wordsOf(files->getStringFromFile(fullPath));
    _emissions.clear();
    _acceleration = Vec3();
    std::vector<std::string> blocks;  // the kind of each open block
    std::string pendingBlock, affector;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word == "{") {
            blocks.push_back(pendingBlock);
            pendingBlock.clear();
            continue;
        }
        if (word == "}") {
            if (!blocks.empty()) blocks.pop_back();
            continue;
        }
        const std::string block = blocks.empty() ? std::string() : blocks.back();
        if (word == "system" || word == "technique" || word == "renderer" || word == "emitter" ||
            word == "affector" || word == "observer" || word == "handler" || word == "behaviour") {
            pendingBlock = word;
            if (word == "emitter") {
                _emissions.emplace_back();
                // "emitter <kind> [name]"
                if (i + 2 < words.size() && words[i + 2] != "{") _emissions.back().name = words[i + 2];
            }
            if (word == "affector") affector = i + 1 < words.size() ? words[i + 1] : std::string();
            continue;
        }
        if (block == "technique") {
            if (word == "quota" || word == "visual_particle_quota") {
                auto n = numbersAfter(words, i, 1);
                if (!n.empty() && n[0] >= 0) setParticleQuota(unsigned(std::min(n[0], 4e9f)));
            } else if (word == "material" && i + 1 < words.size()) {
                _materialName = words[++i];
            } else if (word == "default_particle_width") {
                auto n = numbersAfter(words, i, 1);
                if (!n.empty()) setDefaultWidth(n[0]);
            } else if (word == "default_particle_height") {
                auto n = numbersAfter(words, i, 1);
                if (!n.empty()) setDefaultHeight(n[0]);
            } else if (word == "default_particle_depth") {
                auto n = numbersAfter(words, i, 1);
                if (!n.empty()) setDefaultDepth(n[0]);
            } else if (word == "max_velocity") {
                auto n = numbersAfter(words, i, 1);
                if (!n.empty()) setMaxVelocity(n[0]);
            } else if (word == "emitted_emitter_quota" || word == "emitted_system_quota") {
                auto n = numbersAfter(words, i, 1);
                if (!n.empty() && n[0] >= 0 && n[0] <= float(kMostParticles))
                    (word == "emitted_emitter_quota" ? _emittedEmitterQuota : _emittedSystemQuota) = unsigned(n[0]);
            }
        } else if (block == "emitter" && !_emissions.empty()) {
            Particle3DEmission& e = _emissions.back();
            auto one = [&](float* to) {
                auto n = numbersAfter(words, i, 1);
                if (!n.empty()) *to = n[0];
            };
            auto three = [&](Vec3* to) {
                auto n = numbersAfter(words, i, 3);
                if (n.size() == 3) to->set(n[0], n[1], n[2]);
            };
            if (word == "emits" && i + 2 < words.size()) {
                // "emits emitter_particle <name>" or "emits system_particle <name>"
                (words[i + 1] == "system_particle" ? e.emitsSystem : e.emitsEmitter) = words[i + 2];
                i += 2;
            } else if (word == "emission_rate") one(&e.rate);
            else if (word == "time_to_live") one(&e.timeToLive);
            else if (word == "velocity") one(&e.velocity);
            else if (word == "angle") one(&e.angle);
            else if (word == "particle_width") one(&e.width);
            else if (word == "particle_height") one(&e.height);
            else if (word == "direction") three(&e.direction);
            else if (word == "position") three(&e.position);
            else if (word == "colour") {
                auto n = numbersAfter(words, i, 4);
                if (n.size() >= 3) e.color = Color4F(n[0], n[1], n[2], n.size() > 3 ? n[3] : 1.f);
            }
        } else if (block == "affector") {
            if (affector == "LinearForce" && word == "force_vector") {
                auto n = numbersAfter(words, i, 3);
                if (n.size() == 3) _acceleration += Vec3(n[0], n[1], n[2]);
            } else if (affector == "Gravity" && word == "gravity") {
                auto n = numbersAfter(words, i, 1);
                if (!n.empty()) _acceleration += Vec3(0, -n[0], 0);
            }
        }
    }
    // An emitter another one emits rides on that one's particles only.
    for (const Particle3DEmission& e : _emissions) {
        for (Particle3DEmission& other : _emissions) {
            if (!e.emitsEmitter.empty() && other.name == e.emitsEmitter) other.emitted = true;
        }
    }
    // The material's texture: from the material file given, else from the one beside the script.
    std::string material = materialPath;
    if (material.empty()) {
        const size_t dot = fullPath.find_last_of('.');
        material = (dot == std::string::npos ? fullPath : fullPath.substr(0, dot)) + ".material";
    }
    const std::string texture = materialTexture(material, _materialName);
    if (!texture.empty()) {
        TextureCache* cache = Stage::get()->getTextureCache();
        Texture2D* loaded = cache ? cache->addImage(texture) : nullptr;
        if (!loaded) log("PUParticleSystem3D: the texture '%s' cannot be read", texture.c_str());
        setRetained(_texture, loaded);
    }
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
    if (!initWithFilePath(filePath)) return false;
    return readScript(_filePath, fullMaterial);
}

void PUParticleSystem3D::startParticleSystem() {
    ParticleSystem3D::startParticleSystem();
    for (Node* child : getChildren()) {
        auto* system = dynamic_cast<PUParticleSystem3D*>(child);
        if (system && !system->isMarkedForEmission()) system->startParticleSystem();
    }
}

void PUParticleSystem3D::stopParticleSystem() {
    ParticleSystem3D::stopParticleSystem();
    for (Node* child : getChildren()) {
        if (auto* system = dynamic_cast<PUParticleSystem3D*>(child)) system->stopParticleSystem();
    }
}

PUParticleSystem3D* PUParticleSystem3D::launchEmittedSystem(const std::string& name) {
    for (Node* child : getChildren()) {
        auto* model = dynamic_cast<PUParticleSystem3D*>(child);
        if (!model || !model->isMarkedForEmission() || model->getName() != name) continue;
        PUParticleSystem3D* copy = model->clone();
        if (!copy) return nullptr;
        copy->setMarkedForEmission(false);
        copy->_isEmittedCopy = true;
        addChild(copy, model->getLocalZOrder());
        copy->startParticleSystem();
        copy->retain();  // the particle's until it goes
        return copy;
    }
    return nullptr;
}

void PUParticleSystem3D::endEmittedSystem(PUParticleSystem3D* system) {
    if (!system) return;
    if (system->getParent() == this) removeChild(system, true);
    system->release();
}

void PUParticleSystem3D::forceUpdate(float delta) {
    update(delta);
}

void PUParticleSystem3D::clearAllParticles() {
    dropParticles(0);
}

void PUParticleSystem3D::forceEmission(PUEmitter* emitter, unsigned int requested) {
    // The emitter objects scripts could pass stand for no emitter of the script: all of them
    // emit from the system's first free emitter.
    (void)emitter;
    size_t index = 0;
    while (index < _emissions.size() && _emissions[index].emitted) ++index;
    if (index == _emissions.size()) {
        log("PUParticleSystem3D: forceEmission on a system without an emitter");
        return;
    }
    emitNow(index, requested);
}

void PUParticleSystem3D::setDefaultWidth(float width) {
    if (!(width >= 0) || !std::isfinite(width)) return log("PUParticleSystem3D: the width %f is refused", width);
    _defaultWidth = width;
}

void PUParticleSystem3D::setDefaultHeight(float height) {
    if (!(height >= 0) || !std::isfinite(height)) return log("PUParticleSystem3D: the height %f is refused", height);
    _defaultHeight = height;
}

void PUParticleSystem3D::setDefaultDepth(float depth) {
    if (!(depth >= 0) || !std::isfinite(depth)) return log("PUParticleSystem3D: the depth %f is refused", depth);
    _defaultDepth = depth;
}

void PUParticleSystem3D::setParticleSystemScaleVelocity(float scale) {
    if (!std::isfinite(scale)) return log("PUParticleSystem3D: the velocity scale %f is refused", scale);
    _scaleVelocity = scale;
}

void PUParticleSystem3D::setMaxVelocity(float maxVelocity) {
    if (!(maxVelocity >= 0)) return log("PUParticleSystem3D: the maximum velocity %f is refused", maxVelocity);
    _maxVelocity = maxVelocity;
}

PUParticleSystem3D* PUParticleSystem3D::clone() {
    PUParticleSystem3D* copy = PUParticleSystem3D::create();
    if (!copy) return nullptr;
    copyAttributesTo(copy);
    // The child systems come along; emitted copies riding on particles do not.
    for (Node* child : getChildren()) {
        auto* system = dynamic_cast<PUParticleSystem3D*>(child);
        if (!system || system->_isEmittedCopy) continue;
        if (PUParticleSystem3D* childCopy = system->clone()) {
            childCopy->setPosition3D(system->getPosition3D());
            copy->addChild(childCopy, system->getLocalZOrder());
        }
    }
    if (_state != State::STOP) {
        copy->startParticleSystem();
        if (_state == State::PAUSE) copy->pauseParticleSystem();
    }
    return copy;
}

void PUParticleSystem3D::copyAttributesTo(PUParticleSystem3D* system) {
    if (!system || system == this) return;
    system->setName(getName());
    system->_particleQuota = _particleQuota;
    system->dropParticles(_particleQuota);
    system->_isEnabled = _isEnabled;
    system->setKeepLocal(_keepLocal);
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
    system->_emissions = _emissions;
    system->_acceleration = _acceleration;
    setRetained(system->_texture, _texture);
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
