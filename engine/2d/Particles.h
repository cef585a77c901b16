// The particle-system family: the emitter base, the quad emitter and the preset emitters.
#pragma once

#include "engine/2d/Node.h"
#include "engine/base/Color.h"
#include "engine/base/CreateFunc.h"
#include "engine/base/Value.h"
#include "engine/renderer/RenderCommand.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/renderer/VertexRecords.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace tavik2d {

class EventCustom;
class ParticleBatchNode;
class SpriteFrame;
class Texture2D;

// One live particle. Positions are relative to the emitter's source position.
struct Particle {
    Vec2 pos;
    Vec2 startPos;
    Color4F color;
    Color4F deltaColor;
    float size = 0;
    float deltaSize = 0;
    float rotation = 0;
    float deltaRotation = 0;
    float timeToLive = 0;
    // Gravity mode.
    Vec2 dir;
    float radialAccel = 0;
    float tangentialAccel = 0;
    // Radius mode.
    float angle = 0;
    float degreesPerSecond = 0;
    float radius = 0;
    float deltaRadius = 0;
};

// An emitter. While it is active it adds particles at its emission rate (particles per second)
// up to its total; each particle lives for its life (plus or minus the variance) and then goes.
// An emitter with a duration stops emitting once that much time has passed (-1: forever); a
// stopped emitter whose particles are all gone removes itself from its parent when asked to.
// Where the particles show follows the position type: FREE particles stay where they were
// emitted in their scene (a scene moved as a whole, by a transition or a shake, carries them;
// outside a scene, in the world), RELATIVE ones move with the emitter's parent but not with the
// emitter, GROUPED ones move with the emitter.
class ParticleSystem : public Node {
public:
    enum class Mode { GRAVITY = 0, RADIUS = 1 };
    enum class PositionType { FREE = 0, RELATIVE = 1, GROUPED = 2 };
    static constexpr float DURATION_INFINITY = -1;
    static constexpr float START_SIZE_EQUAL_TO_END_SIZE = -1;
    static constexpr float START_RADIUS_EQUAL_TO_END_RADIUS = -1;
    // The most particles one system holds (about 100 MB of them); a larger total is refused, as
    // storage for it could not be had.
    static constexpr int kMaxTotalParticles = 1 << 20;

    TV_CREATE_FUNC(ParticleSystem)
    // From a property-list file; null when it cannot be read.
    static ParticleSystem* create(const std::string& plistFile);
    static ParticleSystem* createWithTotalParticles(int numberOfParticles);
    ParticleSystem();
    ~ParticleSystem() override;

    // 150 particles.
    bool init() override;
    // False (logged) for a negative number or more than kMaxTotalParticles.
    virtual bool initWithTotalParticles(int numberOfParticles);
    virtual bool initWithFile(const std::string& plistFile);
    // The dictionary's keys are those of the particle property-list format; dirname is where a
    // texture file named in it is looked up first. A texture that can be found neither there, nor
    // by its name alone, nor in the dictionary's embedded image data is logged, and the system
    // draws nothing until it is given a texture.
    virtual bool initWithDictionary(const ValueMap& dictionary);
    virtual bool initWithDictionary(const ValueMap& dictionary, const std::string& dirname);

    // Adds one particle unless the system is full.
    bool addParticle();
    void stopSystem();
    // Starts emitting again; the living particles die on the next update.
    void resetSystem();
    bool isFull() const { return _particleCount == _totalParticles; }
    bool isActive() const { return _isActive; }
    void update(float dt) override;
    void updateWithNoTime();
    virtual void postStep() {}
    void onEnter() override;
    void onExit() override;

    int getParticleCount() const { return _particleCount; }
    const std::vector<Particle>& getParticles() const { return _particles; }
    virtual int getTotalParticles() const { return _totalParticles; }
    // Fewer particles than are alive drops the youngest ones; a negative total or one above
    // kMaxTotalParticles changes nothing.
    virtual void setTotalParticles(int totalParticles);
    float getDuration() const { return _duration; }
    void setDuration(float duration) { _duration = duration; }
    float getEmissionRate() const { return _emissionRate; }
    void setEmissionRate(float rate) { _emissionRate = rate; }
    bool isAutoRemoveOnFinish() const { return _isAutoRemoveOnFinish; }
    void setAutoRemoveOnFinish(bool autoRemove) { _isAutoRemoveOnFinish = autoRemove; }
    int getEmitterMode() const { return static_cast<int>(_emitterMode); }
    void setEmitterMode(Mode mode) { _emitterMode = mode; }
    int getPositionType() const { return static_cast<int>(_positionType); }
    void setPositionType(PositionType type) { _positionType = type; }

    const Vec2& getSourcePosition() const { return _sourcePosition; }
    void setSourcePosition(const Vec2& pos) { _sourcePosition = pos; }
    const Vec2& getPosVar() const { return _posVar; }
    void setPosVar(const Vec2& pos) { _posVar = pos; }
    float getLife() const { return _life; }
    void setLife(float life) { _life = life; }
    float getLifeVar() const { return _lifeVar; }
    void setLifeVar(float lifeVar) { _lifeVar = lifeVar; }
    float getAngle() const { return _angle; }
    void setAngle(float angle) { _angle = angle; }
    float getAngleVar() const { return _angleVar; }
    void setAngleVar(float angleVar) { _angleVar = angleVar; }

    // Gravity mode.
    const Vec2& getGravity() const { return _gravity; }
    void setGravity(const Vec2& g) { _gravity = g; }
    float getSpeed() const { return _speed; }
    void setSpeed(float speed) { _speed = speed; }
    float getSpeedVar() const { return _speedVar; }
    void setSpeedVar(float speedVar) { _speedVar = speedVar; }
    float getTangentialAccel() const { return _tangentialAccel; }
    void setTangentialAccel(float t) { _tangentialAccel = t; }
    float getTangentialAccelVar() const { return _tangentialAccelVar; }
    void setTangentialAccelVar(float t) { _tangentialAccelVar = t; }
    float getRadialAccel() const { return _radialAccel; }
    void setRadialAccel(float t) { _radialAccel = t; }
    float getRadialAccelVar() const { return _radialAccelVar; }
    void setRadialAccelVar(float t) { _radialAccelVar = t; }
    bool getRotationIsDir() const { return _rotationIsDir; }
    void setRotationIsDir(bool t) { _rotationIsDir = t; }
    // Radius mode.
    float getStartRadius() const { return _startRadius; }
    void setStartRadius(float r) { _startRadius = r; }
    float getStartRadiusVar() const { return _startRadiusVar; }
    void setStartRadiusVar(float r) { _startRadiusVar = r; }
    float getEndRadius() const { return _endRadius; }
    void setEndRadius(float r) { _endRadius = r; }
    float getEndRadiusVar() const { return _endRadiusVar; }
    void setEndRadiusVar(float r) { _endRadiusVar = r; }
    float getRotatePerSecond() const { return _rotatePerSecond; }
    void setRotatePerSecond(float d) { _rotatePerSecond = d; }
    float getRotatePerSecondVar() const { return _rotatePerSecondVar; }
    void setRotatePerSecondVar(float d) { _rotatePerSecondVar = d; }

    float getStartSize() const { return _startSize; }
    void setStartSize(float s) { _startSize = s; }
    float getStartSizeVar() const { return _startSizeVar; }
    void setStartSizeVar(float s) { _startSizeVar = s; }
    float getEndSize() const { return _endSize; }
    void setEndSize(float s) { _endSize = s; }
    float getEndSizeVar() const { return _endSizeVar; }
    void setEndSizeVar(float s) { _endSizeVar = s; }
    const Color4F& getStartColor() const { return _startColor; }
    void setStartColor(const Color4F& c) { _startColor = c; }
    const Color4F& getStartColorVar() const { return _startColorVar; }
    void setStartColorVar(const Color4F& c) { _startColorVar = c; }
    const Color4F& getEndColor() const { return _endColor; }
    void setEndColor(const Color4F& c) { _endColor = c; }
    const Color4F& getEndColorVar() const { return _endColorVar; }
    void setEndColorVar(const Color4F& c) { _endColorVar = c; }
    float getStartSpin() const { return _startSpin; }
    void setStartSpin(float s) { _startSpin = s; }
    float getStartSpinVar() const { return _startSpinVar; }
    void setStartSpinVar(float s) { _startSpinVar = s; }
    float getEndSpin() const { return _endSpin; }
    void setEndSpin(float s) { _endSpin = s; }
    float getEndSpinVar() const { return _endSpinVar; }
    void setEndSpinVar(float s) { _endSpinVar = s; }

    // Retained. A new texture turns an alpha blend function into the form its pixels need
    // (premultiplied or not).
    virtual Texture2D* getTexture() const { return _texture; }
    virtual void setTexture(Texture2D* texture);
    // The texture file that the property list named.
    const std::string& getTextureFileName() const { return _textureFileName; }
    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    void setBlendFunc(const BlendFunc& blendFunc) { _blendFunc = blendFunc; }
    // Additive blending is {SRC_ALPHA, ONE}; turning it off restores the alpha blend the texture
    // needs (premultiplied without a texture).
    bool isBlendAdditive() const { return _blendFunc == BlendFunc::ADDITIVE; }
    void setBlendAdditive(bool value);
    // The batch node counts only while it is the parent: a system leaves its batch node when it
    // gets another parent or none, and the batch node's death clears the parent. Another batch
    // node than the parent is refused (logged).
    virtual ParticleBatchNode* getBatchNode() const;
    virtual void setBatchNode(ParticleBatchNode* batchNode);
    void setParent(Node* parent) override;
    // The first slot of the batch node's particles that this system's particles take.
    int getAtlasIndex() const { return _atlasIndex; }
    void setAtlasIndex(int index) { _atlasIndex = index; }
    // The particle at that index (of getParticles) is not drawn until the system updates again.
    void hideParticleUntilUpdate(int index);

protected:
    // From the emitter's space to the one FREE particles stay in: its scene's, else the world's.
    Mat4 nodeToFreeSpace() const;
    void initParticle(Particle& particle);
    // Moves the particle on by dt seconds of its life; false when that ends it.
    bool advanceParticle(Particle& particle, float dt);
    float randomMinus1To1();
    // The texture a property list names: beside the list, by its name, or from the image data
    // embedded in the list (base64, possibly gzip or zlib compressed).
    Texture2D* loadTexture(const ValueMap& dict);
    // The alpha blend a texture's pixels need; null: premultiplied.
    static BlendFunc alphaBlendFor(const Texture2D* texture);
    // The emitter's property-list keys; missing keys read as 0.
    static float floatOf(const ValueMap& dict, const char* key);

    std::vector<Particle> _particles;
    int _particleCount = 0;
    int _totalParticles = 0;
    float _elapsed = 0;
    float _emitCounter = 0;
    bool _isActive = true;
    bool _isAutoRemoveOnFinish = false;
    Mode _emitterMode = Mode::GRAVITY;
    PositionType _positionType = PositionType::FREE;
    float _duration = DURATION_INFINITY;
    float _emissionRate = 0;

    Vec2 _sourcePosition;
    Vec2 _posVar;
    float _life = 0, _lifeVar = 0;
    float _angle = 0, _angleVar = 0;
    Vec2 _gravity;
    float _speed = 0, _speedVar = 0;
    float _tangentialAccel = 0, _tangentialAccelVar = 0;
    float _radialAccel = 0, _radialAccelVar = 0;
    bool _rotationIsDir = false;
    float _startRadius = 0, _startRadiusVar = 0;
    float _endRadius = 0, _endRadiusVar = 0;
    float _rotatePerSecond = 0, _rotatePerSecondVar = 0;
    float _startSize = 0, _startSizeVar = 0;
    float _endSize = 0, _endSizeVar = 0;
    Color4F _startColor, _startColorVar, _endColor, _endColorVar;
    float _startSpin = 0, _startSpinVar = 0;
    float _endSpin = 0, _endSpinVar = 0;

    Texture2D* _texture = nullptr;  // retained
    std::string _textureFileName;
    bool _textureMissing = false;  // the named texture could not be loaded: nothing is drawn
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    ParticleBatchNode* _batchNode = nullptr;
    int _atlasIndex = 0;
    std::vector<int> _hiddenParticles;
    // Each emitter its own sequence, so that two emitters of one description do not move as one.
    std::minstd_rand _random{nextEmitterSeed()};

private:
    static std::uint_fast32_t nextEmitterSeed();
};

// The emitter drawn as textured quads: each particle a square of its size, turned by its
// rotation (clockwise degrees) about its position, showing the texture rectangle in its colour.
// Inside a batch node it draws with the batch node's texture and blend function.
class ParticleSystemQuad : public ParticleSystem {
public:
    TV_CREATE_FUNC(ParticleSystemQuad)
    static ParticleSystemQuad* create(const std::string& filename);
    static ParticleSystemQuad* create(const ValueMap& dictionary);
    static ParticleSystemQuad* createWithTotalParticles(int numberOfParticles);

    // Takes the frame's texture, rectangle and rotation; a null frame changes nothing (logged).
    void setDisplayFrame(SpriteFrame* spriteFrame);
    // The rectangle is in points; a texture of its own also takes the whole texture's rectangle.
    void setTextureWithRect(Texture2D* texture, const Rect& rect);
    void setTexture(Texture2D* texture) override;
    const Rect& getTextureRect() const { return _textureRect; }
    bool isTextureRectRotated() const { return _textureRectRotated; }
    void listenRendererRecreated(EventCustom* event) { (void)event; }

    // Lays out the living particles' quads in the system's space (see ParticleSystem for where
    // each position type puts them): what the system draws. None while it has nothing to draw
    // with (a texture that failed to load, a batch node without one).
    void updateQuads();
    const std::vector<V3F_C4B_T2F_Quad>& getQuads() const { return _quads; }
    // Alone it queues its quads; inside a batch node the batch node draws them.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    // The texture drawn with and whether the system draws at all.
    bool drawingTexture(Texture2D** texture) const;

    Rect _textureRect;
    bool _textureRectRotated = false;
    std::vector<V3F_C4B_T2F_Quad> _quads;
    QuadCommand _quadCommand;
};

// The ready-made emitters: init() sets up the preset with its own number of particles.
#define TV_PARTICLE_PRESET(T)                                                              \
    class T : public ParticleSystemQuad {                                                  \
    public:                                                                                \
        TV_CREATE_FUNC(T)                                                                  \
        static T* createWithTotalParticles(int numberOfParticles) {                        \
            return createWith<T>([&](T* s) { return s->initWithTotalParticles(numberOfParticles); }); \
        }                                                                                  \
        bool init() override;                                                              \
        bool initWithTotalParticles(int numberOfParticles) override;                       \
    };

TV_PARTICLE_PRESET(ParticleFire)
TV_PARTICLE_PRESET(ParticleFireworks)
TV_PARTICLE_PRESET(ParticleSun)
TV_PARTICLE_PRESET(ParticleGalaxy)
TV_PARTICLE_PRESET(ParticleFlower)
TV_PARTICLE_PRESET(ParticleMeteor)
TV_PARTICLE_PRESET(ParticleSpiral)
TV_PARTICLE_PRESET(ParticleExplosion)
TV_PARTICLE_PRESET(ParticleSmoke)
TV_PARTICLE_PRESET(ParticleSnow)
TV_PARTICLE_PRESET(ParticleRain)

#undef TV_PARTICLE_PRESET

} // namespace tavik2d
