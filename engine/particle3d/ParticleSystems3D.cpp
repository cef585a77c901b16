// 3D particle systems: their run state, parts and the script-file system's attributes.
#include "engine/particle3d/ParticleSystems3D.h"

#include "engine/2d/Camera.h"
#include "engine/3d/AABB.h"
#include "engine/3d/Draw3D.h"
#include "engine/base/Director.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "engine/base/Log.h"
#include "engine/base/RetainedSlot.h"
#include "engine/platform/FileUtils.h"

#include <cmath>

namespace tavik2d {

// ---------------------------------------------------------------------------------------------
// Generic system

ParticleSystem3D::ParticleSystem3D() = default;

// These three raw pointers each own one reference, taken through setRetained, so each is given
// back here. A new retained pointer member needs its own release in this place.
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
    // Writing the test as !(delta > 0) turns away a NaN step as well as zero and negative ones; a
    // plain delta <= 0 would let NaN through into each position.
    if (_state != State::RUNNING || !_isEnabled || !(delta > 0)) return;
    _timeElapsedSinceStart += delta;
    for (Particle3D& particle : _particles) {
        // Velocity is advanced before position, so a step already moves by the new speed. From
        // rest, with an acceleration of -10 and a delta of 0.1, the velocity becomes -1 and the
        // particle moves -0.1 in the first step.
        particle.velocity += _acceleration * delta;
        particle.position += particle.velocity * delta;
        particle.timeToLive -= delta;
    }
    // remove_if shifts the survivors to the front in their old order and erase cuts off the rest.
    // Doing this before emission frees places under the quota for the same step.
    _particles.erase(std::remove_if(_particles.begin(), _particles.end(),
                                    [](const Particle3D& p) { return p.timeToLive <= 0; }),
                     _particles.end());
    // Emission comes last, so new particles stand at their emitter's position with their full time
    // to live until the next update moves and ages them.
    for (Particle3DEmission& emission : _emissions) emit(emission, delta);
    // The pool holds just a number, and getAliveParticleCount reads that number rather than the
    // vector. Code that changes _particles has to set it again.
    _particlePool.setActiveParticleCount(_particles.size());
}

float ParticleSystem3D::random01() {
    // A fixed sequence per system, so that a run draws the same each time.
    _random = _random * 1664525u + 1013904223u;
    // The top 24 bits divided by 2^24 fit a float exactly, so the result can be 0 but stays below
    // 1. Dividing all 32 bits could round up to 1.
    return float(_random >> 8) / float(1u << 24);
}

void ParticleSystem3D::emit(Particle3DEmission& emission, float delta) {
    // The fraction of a particle left over is carried to the next step, so slow rates still emit
    // at short frames. A rate of 10 and a delta of 0.25 owe 2.5: two particles come now and 0.5
    // waits. A negative rate counts as zero.
    emission.pending += std::max(0.f, emission.rate) * delta;
    // A quota of 0 means that none was set, and 500 is used instead.
    const size_t quota = _particleQuota > 0 ? _particleQuota : 500;
    while (emission.pending >= 1.f) {
        emission.pending -= 1.f;
        // With the system full, the owed particle is still used up, not saved. Breaking out of the
        // loop here would let the debt grow and burst out once places come free.
        if (_particles.size() >= quota) continue;
        Particle3D particle;
        particle.position = emission.position;
        // A direction within the angle around the emitter's: turned off axis by up to the angle,
        // at a random bearing around it.
        Vec3 axis = emission.direction.isZero() ? Vec3(0, 1, 0) : emission.direction.getNormalized();
        Vec3 side;
        // The helper vector must not be nearly parallel to the axis, or the cross product would be
        // close to zero and could not be normalized. For the axis (0, 1, 0) the helper is (1, 0,
        // 0), which gives side (0, 0, -1) and then up (1, 0, 0).
        Vec3::cross(axis, std::fabs(axis.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0), &side);
        side.normalize();
        Vec3 up;
        Vec3::cross(side, axis, &up);
        // The angle is drawn evenly between 0 and the limit, so directions lie denser near the
        // axis than near the rim. An angle of 0 gives the axis itself. The order of this draw and
        // the next is part of the repeatable sequence.
        const float off = random01() * emission.angle * 3.14159265f / 180.f;
        const float bearing = random01() * 2 * 3.14159265f;
        // Axis, side and up are unit vectors at right angles, so the sum has length 1 and the
        // emission's velocity is the particle's actual speed.
        const Vec3 direction = axis * std::cos(off) +
                               (side * std::cos(bearing) + up * std::sin(bearing)) * std::sin(off);
        particle.velocity = direction * emission.velocity;
        particle.color = emission.color;
        particle.width = emission.width > 0 ? emission.width : _defaultSize.x;
        particle.height = emission.height > 0 ? emission.height : _defaultSize.y;
        particle.timeToLive = emission.timeToLive;
        _particles.push_back(particle);
    }
}

void ParticleSystem3D::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    (void)flags;
    Camera* camera = Camera::getVisitingCamera();
    if (!renderer || !camera || _particles.empty()) return;
    // Each quad lies in the camera's view plane, centred on its particle.
    const Mat4 eye = camera->getNodeToWorldTransform();
    // The first two columns of the camera's world matrix are its right and up directions.
    // Normalizing them keeps a scaled camera node from changing the size of the quads.
    const Vec3 right = Vec3(eye.m[0], eye.m[1], eye.m[2]).getNormalized();
    const Vec3 up = Vec3(eye.m[4], eye.m[5], eye.m[6]).getNormalized();
    // The buffer is a member so that its memory is reused from frame to frame.
    _quads.resize(_particles.size());
    AABB bounds;  // of the particles' centres, in the world
    for (size_t i = 0; i < _particles.size(); ++i) {
        const Particle3D& p = _particles[i];
        Vec3 centre;
        // Only the centre goes through the node's transform. Width and height are applied
        // afterwards in world units, so scaling the node spreads the particles apart without
        // enlarging them.
        transform.transformPoint(p.position, &centre);
        bounds.merge(AABB(centre, centre));
        const Vec3 w = right * (p.width / 2), h = up * (p.height / 2);
        const Color4B color(Color4F(p.color.r, p.color.g, p.color.b, p.color.a));
        V3F_C4B_T2F_Quad& quad = _quads[i];
        // Half sizes are taken from the centre: with a width of 2 and a height of 4, the top left
        // corner lies 1 to the left and 2 up. Texture v runs from 0 at the top to 1 at the bottom.
        quad.tl = {centre - w + h, color, {0, 0}};
        quad.bl = {centre - w - h, color, {0, 1}};
        quad.tr = {centre + w + h, color, {1, 0}};
        quad.br = {centre + w - h, color, {1, 1}};
    }
    // Nearer solid objects hide the particles, but the particles leave no depth behind, as
    // otherwise one translucent quad would cut out those drawn after it further away.
    _quadCommand.setDepthTestEnabled(true);
    _quadCommand.setDepthWriteEnabled(false);
    // The identity matrix is passed because the corners are already in world space; giving the
    // node's transform here would apply it twice.
    if (!_quadCommand.init(_globalZOrder, _texture, nullptr, _blend, _quads.data(), ssize_t(_quads.size()),
                           Mat4::IDENTITY))
        return;
    // Blended particles draw with the other translucent 3D draws, at the distance of the middle
    // of their cloud; the quads are copied when the command is queued.
    const Vec3 eyeAt(eye.m[12], eye.m[13], eye.m[14]);
    draw3d::TranslucentPass::queue(renderer, &_quadCommand, this, _blend != BlendFunc::DISABLE,
                                   bounds.getCenter().distance(eyeAt));
}

void ParticleSystem3D::startParticleSystem() {
    // Only a running system is left alone. Starting a paused one sets its clock back to zero but
    // keeps the particles it has.
    if (_state == State::RUNNING) return;
    _state = State::RUNNING;
    _timeElapsedSinceStart = 0;
    scheduleUpdate();
}

// Live particles vanish at once instead of living out their time.
void ParticleSystem3D::stopParticleSystem() {
    if (_state == State::STOP) return;
    _state = State::STOP;
    unscheduleUpdate();
    _particles.clear();
    _particlePool.setActiveParticleCount(0);
}

void ParticleSystem3D::pauseParticleSystem() {
    // The update stays scheduled and returns early while paused. Since draw does not look at the
    // state, the particles remain visible, frozen in place.
    if (_state == State::RUNNING) _state = State::PAUSE;
}

void ParticleSystem3D::resumeParticleSystem() {
    // A stopped system does not resume, because stopping also took it off the update schedule; it
    // needs startParticleSystem.
    if (_state == State::PAUSE) _state = State::RUNNING;
}

void ParticleSystem3D::setEmitter(Particle3DEmitter* emitter) { setRetained(_emitter, emitter); }
void ParticleSystem3D::setRender(Particle3DRender* render) { setRetained(_render, render); }

void ParticleSystem3D::addAffector(Particle3DAffector* affector) {
    // An affector is held at most once, so a single removal takes it out.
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
    // The resolved path is kept because initWithFilePathAndMaterialPath reads the script again
    // from it.
    _filePath = fullPath;
    // The empty material path makes readScript look for a material file beside the script.
    return readScript(fullPath, std::string());
}

namespace {

// The words of a script, each brace a word of its own; "//" comments dropped.
std::vector<std::string> wordsOf(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // The cut is made at the first "//" wherever it stands; quotes have no meaning here, so a
        // value cannot contain that pair of characters.
        const size_t comment = line.find("//");
        if (comment != std::string::npos) line.erase(comment);
        std::string spaced;
        for (char c : line) {
            // The added blanks split braces written against a word: "Box{" becomes the two words
            // "Box" and "{".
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
    // After the loop i rests on the last number taken, so the caller's own ++i goes on to the next
    // word. For "colour 1 0.5 0 }" and n = 4 it returns three numbers and leaves the brace unread,
    // which keeps the block stack right.
    while (numbers.size() < n && i + 1 < words.size()) {
        char* end = nullptr;
        const float value = std::strtof(words[i + 1].c_str(), &end);
        // The first test stops at a word that does not begin with a number, the second at one with
        // something after it, such as "3px".
        if (end == words[i + 1].c_str() || *end) break;
        numbers.push_back(value);
        ++i;
    }
    return numbers;
}

std::string directoryOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    // The slash is kept so that a file name can be appended directly: "fx/fire.pu" gives "fx/".
    // Without a slash the result is empty and the name stands alone.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The texture named in the material's block of a material file; empty when there is none.
std::string materialTexture(const std::string& materialPath, const std::string& material) {
    FileUtils* files = FileUtils::getInstance();
    if (materialPath.empty() || material.empty() || !files->isFileExist(materialPath)) return std::string();
    const std::vector<std::string> words = wordsOf(files->getStringFromFile(materialPath));
    // inside is the brace depth at which the wanted material's name stood, or -1 outside its
    // block. If the name is met at depth 0, inside is 0, and texture lines at any deeper level
    // count until a closing brace brings depth back to 0.
    int depth = 0, inside = -1;
    for (size_t i = 0; i < words.size(); ++i) {
        if (words[i] == "{") ++depth;
        else if (words[i] == "}") {
            if (--depth == inside) inside = -1;
        } else if (words[i] == "material" && i + 1 < words.size() && words[i + 1] == material) {
            inside = depth;
        } else if (inside >= 0 && words[i] == "texture" && i + 1 < words.size()) {
            // The name is taken as relative to the material file, and the first texture line in
            // the block wins.
            return directoryOf(materialPath) + words[i + 1];
        }
    }
    return std::string();
}

} // namespace

bool PUParticleSystem3D::readScript(const std::string& fullPath, const std::string& materialPath) {
    FileUtils* files = FileUtils::getInstance();
    const std::vector<std::string> words = wordsOf(files->getStringFromFile(fullPath));
    // The script may be read twice into the same system, so what the loop appends or adds up is
    // reset first. Otherwise each emitter would appear twice and the forces would double.
    _emissions.clear();
    _acceleration = Vec3();
    std::vector<std::string> blocks;  // the kind of each open block
    std::string pendingBlock, affector;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word == "{") {
            // The block's kind was noted when its keyword was read, as a name may stand between
            // the two. A brace without a known keyword pushes an empty kind, so its closing brace
            // still pops the right entry.
            blocks.push_back(pendingBlock);
            pendingBlock.clear();
            continue;
        }
        if (word == "}") {
            // A stray closing brace is ignored rather than popping an empty stack.
            if (!blocks.empty()) blocks.pop_back();
            continue;
        }
        const std::string block = blocks.empty() ? std::string() : blocks.back();
        if (word == "system" || word == "technique" || word == "renderer" || word == "emitter" ||
            word == "affector" || word == "observer" || word == "handler" || word == "behaviour") {
            pendingBlock = word;
            // The emission is added at the keyword, so by the time the braces open, back() is the
            // one that the following keys describe.
            if (word == "emitter") _emissions.emplace_back();
            if (word == "affector") affector = i + 1 < words.size() ? words[i + 1] : std::string();
            continue;
        }
        if (block == "technique") {
            if (word == "quota" || word == "visual_particle_quota") {
                auto n = numbersAfter(words, i, 1);
                // A negative quota is ignored, since converting it to unsigned would not give a
                // meaningful count. A fraction is dropped.
                if (!n.empty() && n[0] >= 0) _particleQuota = unsigned(n[0]);
            } else if (word == "material" && i + 1 < words.size()) {
                // Stepping over the name keeps a material called, say, "emitter" from being read
                // as a keyword.
                _materialName = words[++i];
            } else if (word == "default_particle_width") {
                auto n = numbersAfter(words, i, 1);
                if (!n.empty()) _defaultSize.x = n[0];
            } else if (word == "default_particle_height") {
                auto n = numbersAfter(words, i, 1);
                if (!n.empty()) _defaultSize.y = n[0];
            }
        } else if (block == "emitter" && !_emissions.empty()) {
            // The reference is fetched anew for each word because a later emplace_back can move
            // the emissions in memory.
            Particle3DEmission& e = _emissions.back();
            // A key without a usable number leaves the default in place.
            auto one = [&](float* to) {
                auto n = numbersAfter(words, i, 1);
                if (!n.empty()) *to = n[0];
            };
            auto three = [&](Vec3* to) {
                auto n = numbersAfter(words, i, 3);
                // All three numbers are needed. With "direction 1 0" the two words are passed over
                // and the old direction stays.
                if (n.size() == 3) to->set(n[0], n[1], n[2]);
            };
            if (word == "emission_rate") one(&e.rate);
            else if (word == "time_to_live") one(&e.timeToLive);
            else if (word == "velocity") one(&e.velocity);
            else if (word == "angle") one(&e.angle);
            else if (word == "particle_width") one(&e.width);
            else if (word == "particle_height") one(&e.height);
            else if (word == "direction") three(&e.direction);
            else if (word == "position") three(&e.position);
            else if (word == "colour") {
                auto n = numbersAfter(words, i, 4);
                // Alpha is optional and defaults to opaque; fewer than three numbers leave the
                // colour as it was.
                if (n.size() >= 3) e.color = Color4F(n[0], n[1], n[2], n.size() > 3 ? n[3] : 1.f);
            }
        } else if (block == "affector") {
            if (affector == "LinearForce" && word == "force_vector") {
                auto n = numbersAfter(words, i, 3);
                // Forces from several affectors add up to one acceleration for the whole system: a
                // LinearForce of (1, 0, 0) with a Gravity of 9.8 gives (1, -9.8, 0).
                if (n.size() == 3) _acceleration += Vec3(n[0], n[1], n[2]);
            } else if (affector == "Gravity" && word == "gravity") {
                auto n = numbersAfter(words, i, 1);
                if (!n.empty()) _acceleration += Vec3(0, -n[0], 0);
            }
        }
    }
    // The material's texture: from the material file given, else from the one beside the script.
    std::string material = materialPath;
    if (material.empty()) {
        const size_t dot = fullPath.find_last_of('.');
        // The extension is replaced, so "fx/fire.pu" looks for "fx/fire.material".
        material = (dot == std::string::npos ? fullPath : fullPath.substr(0, dot)) + ".material";
    }
    const std::string texture = materialTexture(material, _materialName);
    // When no texture is named, the one the system already has is left alone.
    if (!texture.empty()) {
        TextureCache* cache = Director::getInstance()->getTextureCache();
        Texture2D* loaded = cache ? cache->addImage(texture) : nullptr;
        if (!loaded) log("PUParticleSystem3D: the texture '%s' cannot be read", texture.c_str());
        // A texture that fails to load clears the slot, but the script still counts as read and
        // the system goes on without one.
        setRetained(_texture, loaded);
    }
    return true;
}

bool PUParticleSystem3D::initWithFilePathAndMaterialPath(const std::string& filePath,
                                                         const std::string& materialPath) {
    FileUtils* files = FileUtils::getInstance();
    const std::string fullMaterial = files->fullPathForFilename(materialPath);
    // The material file is checked before the script is touched, so a missing one fails without
    // changing the system.
    if (materialPath.empty() || !files->isFileExist(fullMaterial)) {
        log("PUParticleSystem3D: cannot read the material file '%s'", materialPath.c_str());
        return false;
    }
    if (!initWithFilePath(filePath)) return false;
    // This second pass replaces the emissions and forces of the first and looks up the texture in
    // the given file. If that file names none, a texture found beside the script in the first pass
    // stays.
    return readScript(_filePath, fullMaterial);
}

void PUParticleSystem3D::startParticleSystem() {
    ParticleSystem3D::startParticleSystem();
    for (Node* child : getChildren()) {
        if (auto* system = dynamic_cast<PUParticleSystem3D*>(child)) system->startParticleSystem();
    }
}

// Nested systems stop through this same override, so the call runs down a chain of them. Only
// direct children are looked at: a plain node in between ends the chain.
void PUParticleSystem3D::stopParticleSystem() {
    ParticleSystem3D::stopParticleSystem();
    for (Node* child : getChildren()) {
        if (auto* system = dynamic_cast<PUParticleSystem3D*>(child)) system->stopParticleSystem();
    }
}

void PUParticleSystem3D::forceUpdate(float delta) {
    // The conditions of update still hold, so a stopped, paused or disabled system does not
    // advance. On a running system this step comes on top of the scheduled ones.
    update(delta);
}

void PUParticleSystem3D::clearAllParticles() {
    // State and emissions are untouched, so a running system fills up again from its next update.
    _particles.clear();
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
    // The emissions are copied by value, including the fraction each still owes, and can then be
    // changed without affecting this system.
    system->_emissions = _emissions;
    system->_acceleration = _acceleration;
    system->_defaultSize = _defaultSize;
    // Both systems share the texture, each with its own reference, which its destructor releases.
    setRetained(system->_texture, _texture);
}

void PUParticleSystem3D::addEmitter(PUEmitter* emitter) {
    // This list is separate from _emissions, which update emits from, so adding an object here
    // does not change what the script's emitters make.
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
    // Elements 12 to 14 are the translation of the world matrix. The returned reference points at
    // a member that the next call overwrites, so copy it to keep an old position.
    _derivedPosition = Vec3(world.m[12], world.m[13], world.m[14]);
    return _derivedPosition;
}

const Vec3& PUParticleSystem3D::getDerivedScale() {
    float x = getScaleX(), y = getScaleY(), z = getScaleZ();
    // Scales are multiplied axis by axis up the tree and rotations are ignored: a system scaled by
    // 2 under a parent scaled by 3 gives 6.
    for (const Node* parent = getParent(); parent; parent = parent->getParent()) {
        x *= parent->getScaleX();
        y *= parent->getScaleY();
        z *= parent->getScaleZ();
    }
    _derivedScale = Vec3(x, y, z);
    return _derivedScale;
}

PUParticleSystem3D* PUParticleSystem3D::getParentParticleSystem() const {
    // The cast gives null both without a parent and with a parent of another kind; systems further
    // up are not searched.
    return dynamic_cast<PUParticleSystem3D*>(getParent());
}

void PUParticleSystem3D::calulateRotationOffset() {
    // Rotations are in degrees, clockwise; the offset turns the other way in radians.
    const float rotation = getRotation();
    // After a turn from 0 to 90 degrees the offset is -pi/2, with which rotationOffset takes the
    // point (1, 0) to (0, -1).
    _rotationOffset = -(rotation - _lastRotation) * 3.14159265358979f / 180.0f;
    // Call this once per step, before turning any points: a second call without a new turn sets
    // the offset to 0.
    _lastRotation = rotation;
}

void PUParticleSystem3D::rotationOffset(Vec3& pos) {
    const float c = std::cos(_rotationOffset), s = std::sin(_rotationOffset);
    // Both coordinates are saved first because pos.x is overwritten before pos.y is worked out
    // from the old x. The z coordinate is unchanged.
    const float x = pos.x, y = pos.y;
    pos.x = x * c - y * s;
    pos.y = x * s + y * c;
}

void PUParticleSystem3D::makeParticleLocal(PUParticle3D* particle) {
    if (!particle) return;
    // Only the system's world position is taken off, not its rotation or scale: a particle at (5,
    // 0, 0) under a system at (2, 0, 0) becomes (3, 0, 0). A second call would subtract it again.
    particle->position = particle->position - getDerivedPosition();
}

} // namespace tavik2d
