// Particle emission and ageing, the particles' quads, the particle property-list reader and the
// preset emitters.
#include "engine/2d/Particles.h"
#include "engine/2d/ParticleBatchNode.h"
#include "engine/2d/Scene.h"
#include "engine/2d/SpriteFrame.h"

#include "engine/2d/Sprite.h"
#include "engine/base/Codec.h"
#include "engine/base/Log.h"
#include "engine/base/NumberCast.h"
#include "engine/base/RetainedSlot.h"
#include "engine/base/Stage.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Image.h"
#include "engine/platform/PropertyList.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace tavik2d {

namespace {

// Simulates particle emitters and turns their particles into textured quads. An init method resets
// a system and fills its settings from a count, a property list or a preset; update() then ages
// the particles, emits new ones through initParticle() and stops or removes a finished system.
// Drawing is a separate step: updateQuads() rebuilds the quads from the particles, and either the
// system's own draw() or its batch node's submits them. _particleCount follows the size of
// _particles throughout. Updates may reorder the particles, so an index into them holds only until
// the next one.
constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;
constexpr unsigned int kGLOne = 1;  // GL_ONE: the blend factor of premultiplied sources

// Needed because a variance can push a channel out of range: 0.9 with a variance of 0.5 and a roll
// of 0.6 gives 1.2, which becomes 1.
Color4F clampColor(const Color4F& c) {
    // NaN, which no comparison holds for, becomes 0.
    auto unit = [](float v) { return v > 0 ? (v < 1 ? v : 1.0f) : 0.0f; };
    return Color4F(unit(c.r), unit(c.g), unit(c.b), unit(c.a));
}

// The texture the ready-made emitters start with: a soft white disc, made once.
Texture2D* defaultParticleTexture() {
    static const char* const kKey = "/tavik2d/particle-default";
    TextureCache* cache = Stage::get()->getTextureCache();
    if (!cache) return nullptr;
    // Later emitters share the first one's texture for as long as the cache keeps it under this
    // key.
    if (Texture2D* cached = cache->getTextureForKey(kKey)) return cached;
    constexpr int kSide = 32;
    std::vector<unsigned char> pixels(kSide * kSide * 4);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            // Pixel centres are mapped to -1..1 about the middle of the image: column 0 gives
            // -0.96875 and column 31 gives 0.96875, so the disc is symmetric.
            const float dx = (x + 0.5f) / kSide * 2 - 1, dy = (y + 0.5f) / kSide * 2 - 1;
            const float falloff = std::max(0.0f, 1 - std::sqrt(dx * dx + dy * dy));
            // The factor 1.5 with the cap makes the inner third of the radius fully opaque. Half
            // way out the falloff is 0.5, which gives 0.75 and an alpha of 191; the corners lie
            // beyond distance 1 and get 0.
            const auto a = static_cast<unsigned char>(std::lround(255 * std::min(1.0f, falloff * 1.5f)));
            unsigned char* px = &pixels[static_cast<size_t>(y * kSide + x) * 4];
            px[0] = px[1] = px[2] = px[3] = a;  // premultiplied white
        }
    }
    Image* image = new Image();
    Texture2D* texture = nullptr;
    if (image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), kSide, kSide, 8, true))
        texture = cache->addImage(image, kKey);
    // Gives up the reference that came with new, whether or not a texture was made.
    image->release();
    return texture;
}

} // namespace

ParticleSystem::ParticleSystem() = default;

ParticleSystem::~ParticleSystem() {
    // The batch node is held as a plain pointer, so there is nothing to release for it.
    safeRelease(_texture);
}

ParticleSystem* ParticleSystem::create(const std::string& plistFile) {
    return createWith<ParticleSystem>([&](ParticleSystem* s) { return s->initWithFile(plistFile); });
}

ParticleSystem* ParticleSystem::createWithTotalParticles(int numberOfParticles) {
    return createWith<ParticleSystem>(
        [&](ParticleSystem* s) { return s->initWithTotalParticles(numberOfParticles); });
}

bool ParticleSystem::init() {
    return initWithTotalParticles(150);
}

// The common start of every init path. It puts back the blend function, position type and emitter
// mode, so callers set their own values after it. Zero particles is allowed and gives a system
// that has no room to emit.
bool ParticleSystem::initWithTotalParticles(int numberOfParticles) {
    if (numberOfParticles < 0) {
        log("ParticleSystem: a negative number of particles (%d)", numberOfParticles);
        return false;
    }
    if (numberOfParticles > kMaxTotalParticles) {
        log("ParticleSystem: more particles (%d) than a system can hold (%d)", numberOfParticles, kMaxTotalParticles);
        return false;
    }
    _totalParticles = numberOfParticles;
    _particles.clear();
    // The reservation stops at 10000 so that a large total costs no memory up front; the vector
    // grows past it when the particles exist.
    _particles.reserve(static_cast<size_t>(std::min(numberOfParticles, 10000)));
    _particleCount = 0;
    _elapsed = 0;
    _emitCounter = 0;
    _isActive = true;
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    _positionType = PositionType::FREE;
    _emitterMode = Mode::GRAVITY;
    _isAutoRemoveOnFinish = false;
    _hiddenParticles.clear();
    // The state is chosen once; a second init keeps the one already set.
    if (!_glProgramState) {
        setGLProgramState(
            GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    }
    return true;
}

bool ParticleSystem::initWithFile(const std::string& plistFile) {
    const std::string path = FileUtils::getInstance()->fullPathForFilename(plistFile);
    // When the search finds no full path, the name is tried just as it was given.
    ValueMap dict = readPropertyListDictionary(path.empty() ? plistFile : path);
    if (dict.empty()) {
        log("ParticleSystem: cannot read particles from \"%s\"", plistFile.c_str());
        return false;
    }
    // A texture named in the file is looked up beside the file.
    std::string dirname;
    const size_t slash = plistFile.find_last_of('/');
    // The slash is kept, so "fx/fire.plist" gives "fx/" and a texture name can be appended
    // directly. A name without a slash leaves the directory empty.
    if (slash != std::string::npos) dirname = plistFile.substr(0, slash + 1);
    return initWithDictionary(dict, dirname);
}

bool ParticleSystem::initWithDictionary(const ValueMap& dictionary) {
    return initWithDictionary(dictionary, "");
}

// An absent key reads as 0, so a setting left out of a dictionary is set to 0 and does not keep
// its earlier value.
float ParticleSystem::floatOf(const ValueMap& dict, const char* key) {
    auto it = dict.find(key);
    return it == dict.end() ? 0.0f : it->second.asFloat();
}

bool ParticleSystem::initWithDictionary(const ValueMap& dict, const std::string& dirname) {
    const int maxParticles = saturatingCast<int>(floatOf(dict, "maxParticles"));
    // Must run before the settings are read, since it resets the blend function and the mode. It
    // also refuses a count that is negative or too large, before anything else is changed.
    if (!initWithTotalParticles(maxParticles)) return false;

    _angle = floatOf(dict, "angle");
    _angleVar = floatOf(dict, "angleVariance");
    _duration = floatOf(dict, "duration");
    // The source key decides for both factors: with it present, a missing destination reads as 0;
    // without it, the blend function is picked from the texture further down.
    if (dict.count("blendFuncSource")) {
        _blendFunc.src = saturatingCast<unsigned int>(floatOf(dict, "blendFuncSource"));
        _blendFunc.dst = saturatingCast<unsigned int>(floatOf(dict, "blendFuncDestination"));
    }
    _startColor = Color4F(floatOf(dict, "startColorRed"), floatOf(dict, "startColorGreen"),
                          floatOf(dict, "startColorBlue"), floatOf(dict, "startColorAlpha"));
    _startColorVar = Color4F(floatOf(dict, "startColorVarianceRed"), floatOf(dict, "startColorVarianceGreen"),
                             floatOf(dict, "startColorVarianceBlue"), floatOf(dict, "startColorVarianceAlpha"));
    _endColor = Color4F(floatOf(dict, "finishColorRed"), floatOf(dict, "finishColorGreen"),
                        floatOf(dict, "finishColorBlue"), floatOf(dict, "finishColorAlpha"));
    _endColorVar = Color4F(floatOf(dict, "finishColorVarianceRed"), floatOf(dict, "finishColorVarianceGreen"),
                           floatOf(dict, "finishColorVarianceBlue"), floatOf(dict, "finishColorVarianceAlpha"));
    _startSize = floatOf(dict, "startParticleSize");
    _startSizeVar = floatOf(dict, "startParticleSizeVariance");
    _endSize = floatOf(dict, "finishParticleSize");
    _endSizeVar = floatOf(dict, "finishParticleSizeVariance");
    setPosition(floatOf(dict, "sourcePositionx"), floatOf(dict, "sourcePositiony"));
    _posVar = Vec2(floatOf(dict, "sourcePositionVariancex"), floatOf(dict, "sourcePositionVariancey"));
    _startSpin = floatOf(dict, "rotationStart");
    _startSpinVar = floatOf(dict, "rotationStartVariance");
    _endSpin = floatOf(dict, "rotationEnd");
    _endSpinVar = floatOf(dict, "rotationEndVariance");

    // Only the value 1 selects radius mode; a missing key or another number means gravity mode.
    // The settings of the mode not chosen are left untouched.
    _emitterMode = saturatingCast<int>(floatOf(dict, "emitterType")) == 1 ? Mode::RADIUS : Mode::GRAVITY;
    if (_emitterMode == Mode::GRAVITY) {
        _gravity = Vec2(floatOf(dict, "gravityx"), floatOf(dict, "gravityy"));
        _speed = floatOf(dict, "speed");
        _speedVar = floatOf(dict, "speedVariance");
        _radialAccel = floatOf(dict, "radialAcceleration");
        _radialAccelVar = floatOf(dict, "radialAccelVariance");
        _tangentialAccel = floatOf(dict, "tangentialAcceleration");
        _tangentialAccelVar = floatOf(dict, "tangentialAccelVariance");
        auto dir = dict.find("rotationIsDir");
        _rotationIsDir = dir != dict.end() && dir->second.asBool();
    } else {
        // Particles start at the file's maximum radius and end at its minimum, so they move
        // inwards when the maximum is the larger.
        _startRadius = floatOf(dict, "maxRadius");
        _startRadiusVar = floatOf(dict, "maxRadiusVariance");
        _endRadius = floatOf(dict, "minRadius");
        _endRadiusVar = dict.count("minRadiusVariance") ? floatOf(dict, "minRadiusVariance") : 0.0f;
        _rotatePerSecond = floatOf(dict, "rotatePerSecond");
        _rotatePerSecondVar = floatOf(dict, "rotatePerSecondVariance");
    }

    // Read before the rate, which is derived from it: 300 particles that live 2.5 seconds give 120
    // a second. A life of 0 gives a rate of 0, and update() then emits nothing.
    _life = floatOf(dict, "particleLifespan");
    _lifeVar = floatOf(dict, "particleLifespanVariance");
    // As many particles per second as keep the total alive for one life.
    _emissionRate = _life > 0 ? static_cast<float>(_totalParticles) / _life : 0.0f;

    auto texture = dict.find("textureFileName");
    if (texture != dict.end()) {
        const std::string name = texture->second.asString();
        // A name that starts with a slash is taken as a full path; "spark.png" named in
        // "fx/fire.plist" becomes "fx/spark.png".
        _textureFileName = name.empty() || name[0] == '/' ? name : dirname + name;
    }
    // With neither a name nor image data, the texture and the missing flag stay as they are.
    if (!_textureFileName.empty() || dict.count("textureImageData")) {
        // Keep the blend function the file gave: the texture is set past setTexture.
        Texture2D* loaded = loadTexture(dict);
        // No texture rectangle is set on this path. A quad system whose rectangle is still empty
        // shows the whole texture.
        setRetained(_texture, loaded);
        _textureMissing = loaded == nullptr;
        if (!loaded) log("ParticleSystem: cannot load the texture \"%s\"; nothing is drawn", _textureFileName.c_str());
        else if (!dict.count("blendFuncSource")) _blendFunc = alphaBlendFor(loaded);
    }
    return true;
}

// Tries the path beside the property list, then the bare name, then the image embedded in the
// dictionary. The first that loads wins; null means none did, and the caller marks the texture as
// missing.
Texture2D* ParticleSystem::loadTexture(const ValueMap& dict) {
    TextureCache* cache = Stage::get()->getTextureCache();
    if (!cache) return nullptr;
    FileUtils* files = FileUtils::getInstance();
    auto texture = dict.find("textureFileName");
    const std::string name = texture == dict.end() ? std::string() : texture->second.asString();
    for (const std::string& candidate : {_textureFileName, name}) {
        if (!candidate.empty() && files->isFileExist(candidate)) {
            if (Texture2D* loaded = cache->addImage(candidate)) return loaded;
        }
    }
    auto data = dict.find("textureImageData");
    if (data == dict.end()) return nullptr;
    std::string bytes;
    if (!decodeBase64(data->second.asString(), &bytes) || bytes.empty()) return nullptr;
    // Mostly gzip-compressed; an image stored as it is does not inflate.
    constexpr size_t kMostImageBytes = size_t(64) << 20;
    std::string inflated;
    // The inflated bytes replace the originals only on success, and the limit of 64 MB bounds what
    // a small compressed block can expand to.
    if (inflateBytes(bytes, kMostImageBytes, &inflated) && !inflated.empty()) bytes.swap(inflated);
    Image* image = new Image();
    Texture2D* loaded = nullptr;
    // An embedded image without a name gets a cache key made from a hash of its bytes, so equal
    // images lead to the same key.
    if (image->initWithImageData(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<ssize_t>(bytes.size())))
        loaded = cache->addImage(image, name.empty() ? "/tavik2d/particle-image/" + std::to_string(std::hash<std::string>()(bytes)) : name);
    image->release();
    return loaded;
}

std::uint_fast32_t ParticleSystem::nextEmitterSeed() {
    // Seeds drawn from one sequence of the process: distinct per emitter, the same from run to
    // run.
    static std::minstd_rand seeds(20150525u);
    return seeds();
}

// The spread behind each variance: a value of 60 with a variance of 20 lands between 40 and 80.
// The rolls come from one sequence per system, so adding, removing or reordering calls changes the
// values of every particle made afterwards.
float ParticleSystem::randomMinus1To1() {
    return std::uniform_real_distribution<float>(-1.0f, 1.0f)(_random);
}

void ParticleSystem::hideParticleUntilUpdate(int index) {
    // The index is valid until the next update(), which may move particles and also clears this
    // list. Hiding the same particle twice does no harm.
    if (index >= 0 && index < _particleCount) _hiddenParticles.push_back(index);
}

// The space in which FREE particles remember their birthplace. Because it is the scene's and not
// the node's, they stay behind when the emitter moves.
Mat4 ParticleSystem::nodeToFreeSpace() const {
    return Scene::nodeToSceneSpace(this);
}

// Adds one particle outside the timed emission, at its full life. It ignores whether the system is
// active but respects the total.
bool ParticleSystem::addParticle() {
    if (isFull()) return false;
    Particle particle;
    initParticle(particle);
    _particles.push_back(particle);
    ++_particleCount;
    return true;
}

// Rolls every starting value once and turns each end value into a change per second, so that
// advanceParticle() only has to add the change times the elapsed time. Position, mode and spin
// settings are read here, so changing them later affects new particles rather than living ones.
void ParticleSystem::initParticle(Particle& p) {
    // A variance larger than the life could give a negative time, which is raised to 0.
    p.timeToLive = std::max(0.0f, _life + _lifeVar * randomMinus1To1());
    p.pos = Vec2(_sourcePosition.x + _posVar.x * randomMinus1To1(),
                 _sourcePosition.y + _posVar.y * randomMinus1To1());
    const Color4F start = clampColor(Color4F(_startColor.r + _startColorVar.r * randomMinus1To1(),
                                             _startColor.g + _startColorVar.g * randomMinus1To1(),
                                             _startColor.b + _startColorVar.b * randomMinus1To1(),
                                             _startColor.a + _startColorVar.a * randomMinus1To1()));
    const Color4F end = clampColor(Color4F(_endColor.r + _endColorVar.r * randomMinus1To1(),
                                           _endColor.g + _endColorVar.g * randomMinus1To1(),
                                           _endColor.b + _endColorVar.b * randomMinus1To1(),
                                           _endColor.a + _endColorVar.a * randomMinus1To1()));
    p.color = start;
    // Stands in as the divisor for a particle with no life, which dies at its first step anyway.
    const float life = p.timeToLive > 0 ? p.timeToLive : 1.0f;
    // Red going from 1 to 0 over a life of 4 seconds changes by -0.25 a second.
    p.deltaColor = Color4F((end.r - start.r) / life, (end.g - start.g) / life,
                           (end.b - start.b) / life, (end.a - start.a) / life);
    p.size = std::max(0.0f, _startSize + _startSizeVar * randomMinus1To1());
    // Compared before any variance is added, since the marker is not a real size. The particle
    // then keeps the size it was born with.
    if (_endSize == START_SIZE_EQUAL_TO_END_SIZE) {
        p.deltaSize = 0;
    } else {
        const float endSize = std::max(0.0f, _endSize + _endSizeVar * randomMinus1To1());
        p.deltaSize = (endSize - p.size) / life;
    }
    const float startSpin = _startSpin + _startSpinVar * randomMinus1To1();
    const float endSpin = _endSpin + _endSpinVar * randomMinus1To1();
    p.rotation = startSpin;
    p.deltaRotation = (endSpin - startSpin) / life;
    // Records where the emitter stands at this moment, in scene space for FREE and in the parent's
    // space otherwise. updateQuads() must read it back in the same space, so changing the position
    // type misplaces particles already alive.
    if (_positionType == PositionType::FREE) {
        const Vec3 start = nodeToFreeSpace() * Vec3(0, 0, 0);
        p.startPos = Vec2(start.x, start.y);
    } else {
        p.startPos = getPosition();
    }

    // Angles run anticlockwise from the x axis: at 90 degrees and a speed of 60 the velocity is
    // (0, 60), straight up.
    const float angle = (_angle + _angleVar * randomMinus1To1()) * kDegreesToRadians;
    if (_emitterMode == Mode::GRAVITY) {
        const float speed = _speed + _speedVar * randomMinus1To1();
        p.dir = Vec2(std::cos(angle) * speed, std::sin(angle) * speed);
        p.radialAccel = _radialAccel + _radialAccelVar * randomMinus1To1();
        p.tangentialAccel = _tangentialAccel + _tangentialAccelVar * randomMinus1To1();
        // Replaces the rolled starting spin. The sign is turned because rotation counts clockwise:
        // a particle moving straight up gets -90. The spin per second still applies afterwards.
        if (_rotationIsDir) p.rotation = -std::atan2(p.dir.y, p.dir.x) / kDegreesToRadians;
    } else {
        const float startRadius = _startRadius + _startRadiusVar * randomMinus1To1();
        const float endRadius = _endRadius + _endRadiusVar * randomMinus1To1();
        p.radius = startRadius;
        // As with the size, the marker is tested on the setting itself and means that the radius
        // stays constant.
        p.deltaRadius = _endRadius == START_RADIUS_EQUAL_TO_END_RADIUS ? 0.0f : (endRadius - startRadius) / life;
        p.angle = angle;
        // Held in radians per second in spite of the field's name, because advanceParticle() adds
        // it to p.angle, which is in radians.
        p.degreesPerSecond = (_rotatePerSecond + _rotatePerSecondVar * randomMinus1To1()) * kDegreesToRadians;
    }
}

// Ends emission only; the living particles go on ageing in update() until they die.
void ParticleSystem::stopSystem() {
    _isActive = false;
    _elapsed = _duration;
    _emitCounter = 0;
}

void ParticleSystem::resetSystem() {
    _isActive = true;
    _elapsed = 0;
    // The particles are marked as dead rather than erased, so the count stays the same until the
    // next update() removes them.
    for (Particle& p : _particles) p.timeToLive = 0;
}

void ParticleSystem::setTotalParticles(int totalParticles) {
    // A total out of range is ignored and the old one stays.
    if (totalParticles < 0 || totalParticles > kMaxTotalParticles) return;
    _totalParticles = totalParticles;
    // Cuts off the particles at the end of the vector, which are not necessarily the oldest or
    // newest. The emission rate is not recomputed.
    if (_particleCount > totalParticles) {
        _particles.resize(static_cast<size_t>(totalParticles));
        _particleCount = totalParticles;
    }
}

ParticleBatchNode* ParticleSystem::getBatchNode() const {
    // Compares addresses without following the stored pointer, so a link left from an earlier
    // parent reads as no batch node.
    return _batchNode && static_cast<Node*>(_batchNode) == _parent ? _batchNode : nullptr;
}

void ParticleSystem::setBatchNode(ParticleBatchNode* batchNode) {
    // Callers add the system as a child first and link it afterwards. Null is accepted at any time
    // and breaks the link.
    if (batchNode && static_cast<Node*>(batchNode) != _parent) {
        log("ParticleSystem::setBatchNode: the batch node is not the system's parent");
        return;
    }
    _batchNode = batchNode;
}

void ParticleSystem::setParent(Node* parent) {
    const Node* before = _parent;
    Node::setParent(parent);
    // A new parent, even at the address of a dead batch node, is not the batch node: the batch
    // node names itself again after adding the system.
    if (_parent != before || !_parent) _batchNode = nullptr;
}

// No texture counts as premultiplied, which is also the blend function a system starts with.
BlendFunc ParticleSystem::alphaBlendFor(const Texture2D* texture) {
    return !texture || texture->hasPremultipliedAlpha() ? BlendFunc::ALPHA_PREMULTIPLIED
                                                        : BlendFunc::ALPHA_NON_PREMULTIPLIED;
}

void ParticleSystem::setTexture(Texture2D* texture) {
    setRetained(_texture, texture);
    _textureMissing = false;
    // Swaps one alpha form for the other to suit the texture's pixels; additive or custom blending
    // is left alone.
    if (texture && (_blendFunc == BlendFunc::ALPHA_PREMULTIPLIED || _blendFunc == BlendFunc::ALPHA_NON_PREMULTIPLIED))
        _blendFunc = alphaBlendFor(texture);
}

void ParticleSystem::setBlendAdditive(bool additive) {
    // Switching additive off does not bring back an earlier custom blend function: it picks the
    // alpha form that suits the current texture.
    _blendFunc = additive ? BlendFunc::ADDITIVE : alphaBlendFor(_texture);
}

void ParticleSystem::onEnter() {
    const KeepAlive self(this);  // the enter handlers may drop the system's last other reference
    Node::onEnter();
    scheduleUpdateWithPriority(1);
}

void ParticleSystem::onExit() {
    const KeepAlive self(this);  // dropping the update handler may drop the system's last other reference
    unscheduleUpdate();
    Node::onExit();
}

// Moves one particle on by dt and returns false when its time is up, in which case the caller must
// drop it. Both the ageing of old particles and the first part-frame of new ones go through here.
bool ParticleSystem::advanceParticle(Particle& p, float dt) {
    p.timeToLive -= dt;
    if (p.timeToLive <= 0) return false;
    if (_emitterMode == Mode::GRAVITY) {
        // A particle exactly on the emitter has no direction away from it, so it feels neither
        // radial nor tangential acceleration in this step.
        Vec2 radial = p.pos.isZero() ? Vec2::ZERO : p.pos.getNormalized();
        // The outward direction turned a quarter anticlockwise: for (1, 0) and an acceleration of
        // 80 it is (0, 80). It has to be computed before radial is scaled on the next line.
        Vec2 tangential(-radial.y * p.tangentialAccel, radial.x * p.tangentialAccel);
        radial = radial * p.radialAccel;
        const Vec2 accel = (radial + tangential + _gravity) * dt;
        // The velocity changes before the position, so the acceleration already counts in this
        // step's movement.
        p.dir = p.dir + accel;
        p.pos = p.pos + p.dir * dt;
    } else {
        p.angle += p.degreesPerSecond * dt;
        p.radius += p.deltaRadius * dt;
        // Both parts are negated, so angle 0 with a radius of 10 lies at (-10, 0), to the left of
        // the emitter.
        p.pos = Vec2(-std::cos(p.angle) * p.radius, -std::sin(p.angle) * p.radius);
    }
    p.color = Color4F(p.color.r + p.deltaColor.r * dt, p.color.g + p.deltaColor.g * dt,
                      p.color.b + p.deltaColor.b * dt, p.color.a + p.deltaColor.a * dt);
    // A shrinking size stops at 0 instead of turning negative.
    p.size = std::max(0.0f, p.size + p.deltaSize * dt);
    p.rotation += p.deltaRotation * dt;
    return true;
}

// Ages the living particles first, so that the dead ones leave room, then emits, then checks
// whether the system is finished. Quads are not touched here unless a later step asks for them.
void ParticleSystem::update(float dt) {
    _hiddenParticles.clear();
    // i stays put after a removal, because the particle moved into the slot has not been aged yet.
    // Removal is cheap this way, but the order of the particles is not kept.
    for (size_t i = 0; i < _particles.size();) {
        if (advanceParticle(_particles[i], dt)) {
            ++i;
        } else {
            // The last particle takes the dead one's place.
            if (i + 1 != _particles.size()) _particles[i] = _particles.back();
            _particles.pop_back();
            --_particleCount;
        }
    }

    // The particles this frame emits are born one every 1 / rate seconds of it, into the room
    // those that died in it left: the last one the counter's remainder before the frame's end,
    // each one before it a period earlier. Each lives only the part of the frame after its birth,
    // so a long frame spreads them over its time as short frames would (aged by the whole frame,
    // they came in clumps a frame's way apart, and a frame longer than their life showed none).
    if (_isActive && _emissionRate > 0) {
        const float period = 1.0f / _emissionRate;
        // The counter only fills while there is room, so a full system does not burst later.
        if (_particleCount < _totalParticles) _emitCounter += dt;
        int born = 0;
        // At 10 a second the period is 0.1: a counter of 0.35 gives three births and keeps 0.05
        // for the next frame. The loop also ends when the system is full.
        while (_particleCount + born < _totalParticles && _emitCounter > period) {
            _emitCounter -= period;
            ++born;
        }
        // Births that found no room are dropped: those made are the frame's latest.
        if (_emitCounter > period) _emitCounter = period > 0 ? std::fmod(_emitCounter, period) : 0;
        for (int i = 0; i < born; ++i) {
            Particle particle;
            initParticle(particle);
            // In that example the three particles are 0.25, 0.15 and 0.05 seconds old at the end
            // of the frame. The cap at dt matters when the counter holds several periods from
            // before, as after the rate was raised: none may be older than the frame.
            const float age = std::min(dt, _emitCounter + period * static_cast<float>(born - 1 - i));
            // A particle whose whole life fits into the rest of the frame is never stored.
            if (advanceParticle(particle, age)) {
                _particles.push_back(particle);
                ++_particleCount;
            }
        }
        // Time counts only while the system is active and has a rate, so a system with a rate of 0
        // does not reach the end of its duration.
        _elapsed += dt;
        // Checked after the births, so a duration shorter than one frame still emits for that
        // frame.
        if (_duration != DURATION_INFINITY && _duration < _elapsed) stopSystem();
    }

    // Waits for the last particle to die, so a stopped emitter fades out before it leaves the
    // tree.
    if (!_isActive && _particleCount == 0 && _isAutoRemoveOnFinish) {
        unscheduleUpdate();
        // The parent may hold the last reference: keep this alive until the frame ends.
        retain();
        autorelease();
        // After this the system may have no parent, so the method returns at once without the
        // usual closing step.
        if (_parent) _parent->removeChild(this, true);
        return;
    }
    postStep();
}

void ParticleSystem::updateWithNoTime() {
    // A step of zero moves nothing but still removes particles with no time left, such as those
    // resetSystem() marked, and shows hidden ones again.
    update(0.0f);
}

// ---------------------------------------------------------------------------------------------

ParticleSystemQuad* ParticleSystemQuad::create(const std::string& filename) {
    return createWith<ParticleSystemQuad>([&](ParticleSystemQuad* s) { return s->initWithFile(filename); });
}

ParticleSystemQuad* ParticleSystemQuad::create(const ValueMap& dictionary) {
    return createWith<ParticleSystemQuad>(
        [&](ParticleSystemQuad* s) { return s->initWithDictionary(dictionary); });
}

ParticleSystemQuad* ParticleSystemQuad::createWithTotalParticles(int numberOfParticles) {
    return createWith<ParticleSystemQuad>(
        [&](ParticleSystemQuad* s) { return s->initWithTotalParticles(numberOfParticles); });
}

void ParticleSystemQuad::setDisplayFrame(SpriteFrame* spriteFrame) {
    if (!spriteFrame) {
        log("ParticleSystemQuad: no sprite frame to display");
        return;
    }
    setTextureWithRect(spriteFrame->getTexture(), spriteFrame->getRect());
    // Set last, because setTextureWithRect() clears the flag.
    _textureRectRotated = spriteFrame->isRotated();
}

void ParticleSystemQuad::setTextureWithRect(Texture2D* texture, const Rect& rect) {
    // The same texture is set again when it was flagged as missing, since the base method clears
    // that flag. The call names the base class because this class's setTexture() leads back here.
    if (texture != _texture || _textureMissing) ParticleSystem::setTexture(texture);
    _textureRect = rect;
    _textureRectRotated = false;
}

void ParticleSystemQuad::setTexture(Texture2D* texture) {
    // Null gives an empty rectangle, which updateQuads() does not use.
    setTextureWithRect(texture, texture ? Rect(Vec2::ZERO, texture->getContentSize()) : Rect());
}

// False means that an image failed to load and nothing should be drawn. True may still come with a
// null texture, which is drawn untextured. In a batch, the batch's texture and flag count instead
// of the system's own.
bool ParticleSystemQuad::drawingTexture(Texture2D** texture) const {
    if (ParticleBatchNode* batch = getBatchNode()) {
        *texture = batch->getTexture();
        return !batch->isTextureMissing();
    }
    *texture = _texture;
    return !_textureMissing;
}

namespace {

bool finite(const Vec2& v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

} // namespace

// Rebuilds all quads from the current particles, in the node's own space. The result can hold
// fewer quads than there are particles, so a quad's index is not a particle's index.
void ParticleSystemQuad::updateQuads() {
    _quads.clear();
    Texture2D* texture = nullptr;
    if (!drawingTexture(&texture)) return;

    // Texture coordinates: rows count from the image's top, as the rectangle's do.
    float left = 0, right = 1, top = 0, bottom = 1;
    bool rotated = false;
    if (texture && texture->getPixelsWide() > 0 && texture->getPixelsHigh() > 0) {
        // The rectangle belongs to the system's own texture. When a batch draws with a different
        // one, or the rectangle is empty, the whole image is used.
        const bool ownRect = texture == _texture && _textureRect.size.width > 0 && _textureRect.size.height > 0;
        const Rect rect = ownRect ? _textureRect : Rect(Vec2::ZERO, texture->getContentSize());
        rotated = ownRect && _textureRectRotated;
        const float scale = texture->getContentScale();
        const float wide = static_cast<float>(texture->getPixelsWide());
        const float high = static_cast<float>(texture->getPixelsHigh());
        // A rotated frame is packed a quarter turn clockwise: its width runs down the sheet.
        const float w = (rotated ? rect.size.height : rect.size.width) * scale;
        const float h = (rotated ? rect.size.width : rect.size.height) * scale;
        // The rectangle is in points and the texture in pixels: an origin at 50 with a scale of 2
        // in an image 400 wide gives 0.25, and a width of 50 points puts the right edge at 0.5.
        left = rect.origin.x * scale / wide;
        right = left + w / wide;
        top = rect.origin.y * scale / high;
        bottom = top + h / high;
    }
    Tex2F texTL{left, top}, texBL{left, bottom}, texTR{right, top}, texBR{right, bottom};
    // Undoes the quarter turn by shifting each corner one place: the picture's top left is found
    // at the top right of its area on the sheet, and its top right at the bottom right.
    if (rotated) {
        texTL = {right, top};
        texBL = {left, top};
        texTR = {right, bottom};
        texBR = {left, bottom};
    }

    ParticleBatchNode* batch = getBatchNode();
    // The vertex colours must match the blend function that will really be used, which in a batch
    // is the batch's.
    const BlendFunc& blend = batch ? batch->getBlendFunc() : _blendFunc;
    // A blend that takes the source as it is needs the colour premultiplied by its alpha.
    const bool premultiply = blend.src == kGLOne;
    const Color3B& tint = getDisplayedColor();
    const float opacity = getDisplayedOpacity() / 255.0f;

    // Takes birthplaces from scene space back into the node as it stands now, which cancels the
    // node's movement since then. Computed once, since it is the same for all particles.
    const Mat4 freeToNode = _positionType == PositionType::FREE ? nodeToFreeSpace().getInversed() : Mat4::IDENTITY;
    const Vec2 here = getPosition();
    std::vector<int> hidden = _hiddenParticles;
    // The binary search below needs the indices in order, and they were added in the order of the
    // calls.
    std::sort(hidden.begin(), hidden.end());

    _quads.reserve(_particles.size());
    for (size_t i = 0; i < _particles.size(); ++i) {
        if (std::binary_search(hidden.begin(), hidden.end(), static_cast<int>(i))) continue;
        const Particle& p = _particles[i];
        Vec2 at = p.pos;
        if (_positionType == PositionType::FREE) {
            const Vec3 origin = freeToNode * Vec3(p.startPos.x, p.startPos.y, 0);
            at = at + Vec2(origin.x, origin.y);
        } else if (_positionType == PositionType::RELATIVE) {
            // Takes back the emitter's own movement since the birth: born at x 100 with the
            // emitter now at 130, the particle is shifted by -30. For other position types nothing
            // is added and particles travel with the emitter.
            at = at + (p.startPos - here);
        }
        const float half = p.size / 2;
        // Written as a negation so that a NaN size is skipped as well as a zero one. Positions
        // that are not finite never reach the vertices.
        if (!(half > 0) || !std::isfinite(half) || !finite(at)) continue;

        // Corners about the centre, turned clockwise by the rotation.
        const float angle = std::isfinite(p.rotation) ? -p.rotation * kDegreesToRadians : 0.0f;
        const float c = std::cos(angle), s = std::sin(angle);
        // With a rotation of 90, c is 0 and s is -1, so the top left corner (-h, h) goes to (h,
        // h), the top right: a clockwise quarter turn.
        auto corner = [&](float x, float y) { return Vec3(at.x + x * c - y * s, at.y + x * s + y * c, 0); };

        // Clamped again because ageing changes the channels by repeated float steps, which can end
        // slightly outside 0 to 1.
        const Color4B color = shownColor(clampColor(p.color), tint, opacity, premultiply);

        V3F_C4B_T2F_Quad quad;
        quad.bl = {corner(-half, -half), color, texBL};
        quad.br = {corner(half, -half), color, texBR};
        quad.tl = {corner(-half, half), color, texTL};
        quad.tr = {corner(half, half), color, texTR};
        _quads.push_back(quad);
    }
}

void ParticleSystemQuad::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    (void)flags;
    // The batch node collects this system's quads itself; submitting them here too would draw them
    // twice.
    if (!renderer || getBatchNode()) return;
    updateQuads();
    if (_quads.empty()) return;
    if (_quadCommand.init(_globalZOrder, _texture, _glProgramState, _blendFunc, _quads.data(),
                          static_cast<ssize_t>(_quads.size()), transform))
        renderer->addCommand(&_quadCommand);
}

// ---------------------------------------------------------------------------------------------
// Presets: the number of particles, timing, motion, size and colour of each ready-made emitter,
// each with its spread (the variances) so that its particles differ from one another.

namespace {

// A middle value and the spread on either side of it: {60, 20} means 40 to 80.
struct Range {
    float value, var;
};

// The presets below fill these fields by position, so a field added, removed or moved here has to
// be followed in each of them.
struct Preset {
    int particles;
    float duration;            // -1: forever
    Range life;
    Range angle;               // degrees
    Range speed;
    Vec2 gravity;
    Range radialAccel;         // towards (negative) or away from the emitter
    Range tangentialAccel;     // round the emitter, anticlockwise
    Vec2 place;                // where it stands, in parts of the win size
    Vec2 placeOffset;          // and in points from there
    Vec2 posVar;               // how far from there particles start, in parts of the win size
    Range startSize;
    float endSize;
    Color4F startColor, startColorVar, endColor, endColorVar;
    bool additive;
    float emissionRate;        // 0: as many a second as particles live, all of them at once
};

// Expects the number of particles and the texture to be set already: the rate is worked out from
// the first and the alpha blend from the second.
void applyPreset(ParticleSystem* s, const Preset& p) {
    s->setDuration(p.duration);
    s->setEmitterMode(ParticleSystem::Mode::GRAVITY);
    s->setGravity(p.gravity);
    s->setLife(p.life.value);
    s->setLifeVar(p.life.var);
    s->setAngle(p.angle.value);
    s->setAngleVar(p.angle.var);
    s->setSpeed(p.speed.value);
    s->setSpeedVar(p.speed.var);
    s->setRadialAccel(p.radialAccel.value);
    s->setRadialAccelVar(p.radialAccel.var);
    s->setTangentialAccel(p.tangentialAccel.value);
    s->setTangentialAccelVar(p.tangentialAccel.var);
    s->setStartSize(p.startSize.value);
    s->setStartSizeVar(p.startSize.var);
    s->setEndSize(p.endSize);
    s->setStartColor(p.startColor);
    s->setStartColorVar(p.startColorVar);
    s->setEndColor(p.endColor);
    s->setEndColorVar(p.endColorVar);
    // When not additive, this asks the texture whether its alpha is premultiplied.
    s->setBlendAdditive(p.additive);
    const Size win = Stage::get()->getWinSize();
    // Fire stands at (0.5, 0) with an offset of (0, 60): in a window of 960 by 640 that is (480,
    // 60). The size is read once, so a later resize does not move the emitter.
    s->setPosition(win.width * p.place.x + p.placeOffset.x, win.height * p.place.y + p.placeOffset.y);
    s->setPosVar(Vec2(win.width * p.posVar.x, win.height * p.posVar.y));
    // Fire's 250 particles of 3 seconds give about 83 a second, and fewer particles lower the rate
    // in proportion. Snow names its own rate of 10, which stays the same for any count.
    const float rate = p.emissionRate > 0 ? p.emissionRate
                                          : (p.life.value > 0 ? s->getTotalParticles() / p.life.value : 0.0f);
    s->setEmissionRate(rate);
}

// Used as an end size, it tells initParticle() to leave each particle at its starting size.
const float E = ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE;
const Color4F kNone(0, 0, 0, 0);
const Vec2 kMiddle(0.5f, 0.5f);

} // namespace

// Defines both init methods of a preset class. init() uses the preset's own count, while
// initWithTotalParticles() takes the caller's and keeps the rest of the look. The preset is passed
// as variable arguments because the commas in its braces would otherwise split it. The texture is
// set before applyPreset(), which needs it for the blend function. Each method builds its preset
// on the first call and keeps it.
#define TV_DEFINE_PRESET(T, ...)                                                           \
    bool T::init() {                                                                       \
        static const Preset preset = __VA_ARGS__;                                          \
        return initWithTotalParticles(preset.particles);                                   \
    }                                                                                      \
    bool T::initWithTotalParticles(int numberOfParticles) {                                \
        static const Preset preset = __VA_ARGS__;                                          \
        if (!ParticleSystemQuad::initWithTotalParticles(numberOfParticles)) return false;  \
        setTexture(defaultParticleTexture());                                              \
        applyPreset(this, preset);                                                         \
        return true;                                                                       \
    }

// Flames rising from a low, wide base, reddening and fading out.
TV_DEFINE_PRESET(ParticleFire, {250, -1, {3, 0.25f}, {90, 10}, {60, 20}, Vec2(0, 0), {0, 0}, {0, 0},
                                Vec2(0.5f, 0), Vec2(0, 60), Vec2(0.08f, 0.06f), {54, 10}, E,
                                Color4F(0.76f, 0.25f, 0.12f, 1), kNone, kNone, kNone, true, 0})
// Sparks of every colour thrown up and falling back.
TV_DEFINE_PRESET(ParticleFireworks, {1500, -1, {3.5f, 1}, {90, 20}, {180, 50}, Vec2(0, -90), {0, 0}, {0, 0},
                                     kMiddle, Vec2(0, -60), Vec2(0, 0), {8, 2}, E,
                                     Color4F(0.5f, 0.5f, 0.5f, 1), Color4F(0.5f, 0.5f, 0.5f, 0.1f),
                                     Color4F(0.1f, 0.1f, 0.1f, 0.2f), Color4F(0.1f, 0.1f, 0.1f, 0.2f), false, 0})
// A glowing ball, short-lived particles in every direction.
TV_DEFINE_PRESET(ParticleSun, {350, -1, {1, 0.5f}, {90, 360}, {20, 5}, Vec2(0, 0), {0, 0}, {0, 0},
                               kMiddle, Vec2(0, 0), Vec2(0, 0), {30, 10}, E,
                               Color4F(0.76f, 0.25f, 0.12f, 1), kNone, kNone, kNone, true, 0})
// Blue arms wound round the middle: pulled in and pushed round.
TV_DEFINE_PRESET(ParticleGalaxy, {200, -1, {4, 1}, {90, 360}, {60, 10}, Vec2(0, 0), {-80, 0}, {80, 0},
                                  kMiddle, Vec2(0, 0), Vec2(0, 0), {37, 10}, E,
                                  Color4F(0.12f, 0.25f, 0.76f, 1), kNone, kNone, kNone, true, 0})
// Petals of mixed colours curling out from the middle.
TV_DEFINE_PRESET(ParticleFlower, {250, -1, {4, 1}, {90, 360}, {80, 10}, Vec2(0, 0), {-60, 0}, {15, 0},
                                  kMiddle, Vec2(0, 0), Vec2(0, 0), {30, 10}, E,
                                  Color4F(0.5f, 0.5f, 0.5f, 1), Color4F(0.5f, 0.5f, 0.5f, 0.5f), kNone, kNone,
                                  true, 0})
// A ball with a tail blown up and to the left.
TV_DEFINE_PRESET(ParticleMeteor, {150, -1, {2, 1}, {90, 360}, {15, 5}, Vec2(-200, 200), {0, 0}, {0, 0},
                                  kMiddle, Vec2(0, 0), Vec2(0, 0), {60, 10}, E,
                                  Color4F(0.2f, 0.4f, 0.7f, 1), Color4F(0, 0, 0.2f, 0.1f), kNone, kNone, true, 0})
// Particles sent one way and turned round the emitter as they go out: a spiral.
TV_DEFINE_PRESET(ParticleSpiral, {500, -1, {12, 0}, {90, 0}, {150, 0}, Vec2(0, 0), {-380, 0}, {45, 0},
                                  kMiddle, Vec2(0, 0), Vec2(0, 0), {20, 0}, E,
                                  Color4F(0.5f, 0.5f, 0.5f, 1), Color4F(0.5f, 0.5f, 0.5f, 0),
                                  Color4F(0.5f, 0.5f, 0.5f, 1), Color4F(0.5f, 0.5f, 0.5f, 0), false, 0})
// One burst in every direction, of mixed colours, fading.
TV_DEFINE_PRESET(ParticleExplosion, {700, 0.1f, {5, 2}, {90, 360}, {70, 40}, Vec2(0, 0), {0, 0}, {0, 0},
                                     kMiddle, Vec2(0, 0), Vec2(0, 0), {15, 10}, E,
                                     Color4F(0.7f, 0.1f, 0.2f, 1), Color4F(0.5f, 0.5f, 0.5f, 0),
                                     Color4F(0.5f, 0.5f, 0.5f, 0), Color4F(0.5f, 0.5f, 0.5f, 0), false, 7000})
// Grey puffs rising slowly from the bottom.
TV_DEFINE_PRESET(ParticleSmoke, {200, -1, {4, 1}, {90, 5}, {25, 10}, Vec2(0, 0), {0, 0}, {0, 0},
                                 Vec2(0.5f, 0), Vec2(0, 0), Vec2(0.04f, 0), {60, 10}, E,
                                 Color4F(0.8f, 0.8f, 0.8f, 1), Color4F(0.02f, 0.02f, 0.02f, 0), kNone, kNone,
                                 false, 0})
// Flakes from all along the top edge, drifting as they sink.
TV_DEFINE_PRESET(ParticleSnow, {700, -1, {45, 15}, {-90, 5}, {5, 1}, Vec2(0, -1), {0, 1}, {0, 1},
                                Vec2(0.5f, 1), Vec2(0, 10), Vec2(0.5f, 0), {10, 5}, E,
                                Color4F(1, 1, 1, 1), kNone, Color4F(1, 1, 1, 0), kNone, false, 10})
// Drops from all along the top edge, falling fast and slanting in the wind.
TV_DEFINE_PRESET(ParticleRain, {1000, -1, {4.5f, 0}, {-90, 5}, {130, 30}, Vec2(10, -10), {0, 1}, {0, 1},
                                Vec2(0.5f, 1), Vec2(0, 0), Vec2(0.5f, 0), {4, 2}, E,
                                Color4F(0.7f, 0.8f, 1, 1), kNone, Color4F(0.7f, 0.8f, 1, 0.5f), kNone, false, 20})

#undef TV_DEFINE_PRESET

} // namespace tavik2d
