// 3D particle systems: the generic system with its emitter, affectors and render, and the system
// driven by a particle script file.
#pragma once

#include "engine/2d/Node.h"
#include "engine/base/Color.h"
#include "engine/base/CreateFunc.h"
#include "engine/renderer/RenderCommand.h"
#include "engine/base/Types.h"
#include "engine/base/Vector.h"

#include <string>
#include <vector>

namespace tavik2d {

class PUParticleSystem3D;
class Texture2D;

// The parts a particle system is built from. The stand-in keeps them as plain objects.
class Particle3DEmitter : public Ref {};
class Particle3DAffector : public Ref {};
class Particle3DRender : public Ref {};
class PUEmitter : public Particle3DEmitter {};
class PUBehaviour : public Ref {};
class PUListener : public Ref {};
class PUObserver : public Ref {};

// One particle of a script-driven system.
struct PUParticle3D {
    Vec3 position;
};

// A live particle, in the system's own space: where it is, how it moves, how it looks and how long
// it has left.
struct Particle3D {
    Vec3 position;
    Vec3 velocity;
    Color4F color;
    float width = 1;
    float height = 1;
    float depth = 1;
    float timeToLive = 0;
    // An emitted emitter riding on the particle (the index of its emission), or -1.
    int carriedEmission = -1;
    float carriedPending = 0;
    // An emitted system riding on the particle (a child of the system), or null.
    PUParticleSystem3D* carriedSystem = nullptr;
};

// How an emitter of a script file makes particles: so many a second, from a point, along a
// direction spread within an angle (degrees), at a speed, living so long, in a colour and size
// (a size of 0 takes the system's default).
struct Particle3DEmission {
    float rate = 10;
    float timeToLive = 3;
    float velocity = 1;
    Vec3 direction = Vec3(0, 1, 0);
    float angle = 0;
    Vec3 position;
    Color4F color = Color4F(1, 1, 1, 1);
    float width = 0;
    float height = 0;
    float pending = 0;  // particles owed by the time that passed
    std::string name;
    // What each particle of this emitter carries: another emitter of the system (by name), which
    // then emits only from such particles, or a child system marked for emission (by name).
    std::string emitsEmitter;
    std::string emitsSystem;
    bool emitted = false;  // emits only while riding on another emitter's particles
};

// The particles of one system, alive and free. A member of its system, not reference counted.
class ParticlePool {
public:
    size_t getActiveParticleCount() const { return _active; }
    void setActiveParticleCount(size_t count) { _active = count; }

private:
    size_t _active = 0;
};

// Runs, pauses and stops; holds a quota of particles, one emitter, a render and the affectors.
class ParticleSystem3D : public Node {
public:
    enum class State : int {
        STOP = 0,
        RUNNING = 1,
        PAUSE = 2,
    };

    TV_CREATE_FUNC(ParticleSystem3D)
    ParticleSystem3D();
    ~ParticleSystem3D() override;

    bool init() override;
    // While running and enabled: emits, moves (under the system's acceleration) and ages the
    // particles; those whose time is up go.
    void update(float delta) override;
    // Queues the particles as quads facing the camera, tested against the depth buffer; blended
    // ones with the camera's translucent 3D draws, by the distance of the middle of their cloud.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    const std::vector<Particle3D>& getParticles() const { return _particles; }

    virtual void startParticleSystem();
    virtual void stopParticleSystem();
    virtual void pauseParticleSystem();
    virtual void resumeParticleSystem();
    State getState() const { return _state; }

    // Retained; null removes it.
    void setEmitter(Particle3DEmitter* emitter);
    Particle3DEmitter* getEmitter() const { return _emitter; }
    void setRender(Particle3DRender* render);
    Particle3DRender* getRender() const { return _render; }
    // Null is ignored.
    void addAffector(Particle3DAffector* affector);
    // An index outside the list is ignored.
    void removeAffector(int index);
    void removeAllAffector();
    ssize_t getAffectorCount() const { return _affectors.size(); }

    unsigned int getParticleQuota() const { return _particleQuota; }
    // The most particles alive at once: the youngest beyond it go at once. Above the most any
    // system holds (kMostParticles) it is refused.
    void setParticleQuota(unsigned int quota);
    static constexpr unsigned int kMostParticles = 100000;
    virtual int getAliveParticleCount() const { return static_cast<int>(_particlePool.getActiveParticleCount()); }
    ParticlePool& getParticlePool() { return _particlePool; }

    bool isEnabled() const { return _isEnabled; }
    void setEnabled(bool enabled) { _isEnabled = enabled; }
    // Kept local, particles move with the system; otherwise they are left in the world where
    // they were emitted while the system moves on.
    bool isKeepLocal() const { return _keepLocal; }
    void setKeepLocal(bool keepLocal);
    const BlendFunc& getBlendFunc() const { return _blend; }
    void setBlendFunc(const BlendFunc& blendFunc) { _blend = blendFunc; }

protected:
    State _state = State::STOP;
    Particle3DEmitter* _emitter = nullptr;  // retained
    Particle3DRender* _render = nullptr;    // retained
    Vector<Particle3DAffector*> _affectors;
    ParticlePool _particlePool;
    unsigned int _particleQuota = 0;
    bool _isEnabled = true;
    bool _keepLocal = false;
    BlendFunc _blend = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    float _timeElapsedSinceStart = 0;
    std::vector<Particle3D> _particles;
    std::vector<Particle3DEmission> _emissions;
    Vec3 _acceleration;
    // The size of particles whose emitter gives none.
    float _defaultWidth = 1;
    float _defaultHeight = 1;
    float _defaultDepth = 1;
    float _maxVelocity = 9999.0f;
    float _scaleVelocity = 1;
    unsigned int _emittedEmitterQuota = 50;
    unsigned int _emittedSystemQuota = 10;
    Texture2D* _texture = nullptr;  // retained
    unsigned int _random = 12345;

    // Emits up to count particles of the emission at once, from where it stands (or from the
    // given point of the system's space, for an emitter riding on a particle).
    void emitNow(size_t emission, size_t count, const Vec3* from = nullptr);
    // A new particle's system stays with the particle it rides on; the particle going ends it.
    virtual PUParticleSystem3D* launchEmittedSystem(const std::string&) { return nullptr; }
    virtual void endEmittedSystem(PUParticleSystem3D*) {}
    void dropParticles(size_t keep);

private:
    void emit(size_t emission, float delta);
    float random01();

    std::vector<V3F_C4B_T2F_Quad> _quads;
    QuadCommand _quadCommand;
};

// A system described by a particle script file and its material file. Systems nest: a child
// system's parent is the system that holds it.
//
// What is read of a script: the blocks "system", "technique", "emitter <kind>" and
// "affector <kind>" with the keys "quota" (or "visual_particle_quota"), "material",
// "default_particle_width", "default_particle_height"; in an emitter "emission_rate",
// "time_to_live", "velocity", "direction x y z", "angle", "position x y z", "colour r g b [a]",
// "particle_width", "particle_height"; in a "LinearForce" affector "force_vector x y z", in a
// "Gravity" one "gravity g" (downwards). The material file's "material <name>" block gives the
// texture of its "texture" line. Anything else is skipped.
class PUParticleSystem3D : public ParticleSystem3D {
public:
    TV_CREATE_FUNC(PUParticleSystem3D)
    // Null when the file cannot be read.
    static PUParticleSystem3D* create(const std::string& filePath);
    static PUParticleSystem3D* create(const std::string& filePath, const std::string& materialPath);
    PUParticleSystem3D();
    ~PUParticleSystem3D() override;

    // Reads the script file (found through the file utilities); false when it cannot be read.
    bool initWithFilePath(const std::string& filePath);
    // As initWithFilePath, and the material file must be readable too.
    bool initWithFilePathAndMaterialPath(const std::string& filePath, const std::string& materialPath);

    // Children marked for emission start only when a particle carries them.
    void startParticleSystem() override;
    void stopParticleSystem() override;
    void forceUpdate(float delta);
    void clearAllParticles();
    // Emits the number of particles at once, within the quota; no emitter object stands for the
    // system's own first emitter (scripts have no emitter objects to pass).
    void forceEmission(PUEmitter* emitter, unsigned int requested);
    float getTimeElapsedSinceStart() const { return _timeElapsedSinceStart; }

    // A new system with the same attributes and child systems (autoreleased), running if this
    // one runs; it emits from wherever it is put.
    virtual PUParticleSystem3D* clone();
    virtual void copyAttributesTo(PUParticleSystem3D* system);

    void addEmitter(PUEmitter* emitter);
    void removeAllEmitter();
    void addListener(PUListener* listener);
    void removeListener(PUListener* listener);
    void removeAllListener();
    void addObserver(PUObserver* observer);
    void removerAllObserver();
    void addBehaviourTemplate(PUBehaviour* behaviour);
    void removeAllBehaviourTemplate();
    ssize_t getEmitterCount() const { return _emitters.size(); }
    ssize_t getListenerCount() const { return _listeners.size(); }

    // The size of particles whose emitter gives none, from then on. A particle is a box of that
    // size drawn as the quad that covers it as the camera sees it. Negative or not finite sizes
    // are refused.
    float getDefaultWidth() const { return _defaultWidth; }
    void setDefaultWidth(float width);
    float getDefaultHeight() const { return _defaultHeight; }
    void setDefaultHeight(float height);
    float getDefaultDepth() const { return _defaultDepth; }
    void setDefaultDepth(float depth);
    // Scales the speed of particles emitted from then on.
    float getParticleSystemScaleVelocity() const { return _scaleVelocity; }
    void setParticleSystemScaleVelocity(float scale);
    // No particle moves faster.
    float getMaxVelocity() const { return _maxVelocity; }
    void setMaxVelocity(float maxVelocity);
    // The most emitted emitters and emitted systems riding on particles at once.
    unsigned int getEmittedEmitterQuota() const { return _emittedEmitterQuota; }
    void setEmittedEmitterQuota(unsigned int quota) { _emittedEmitterQuota = quota; }
    unsigned int getEmittedSystemQuota() const { return _emittedSystemQuota; }
    void setEmittedSystemQuota(unsigned int quota) { _emittedSystemQuota = quota; }
    const std::string& getMaterialName() const { return _materialName; }
    void setMaterialName(const std::string& name) { _materialName = name; }
    bool isMarkedForEmission() const { return _isMarkedForEmission; }
    void setMarkedForEmission(bool isMarked) { _isMarkedForEmission = isMarked; }

    // The world position and scale of the system.
    const Vec3& getDerivedPosition();
    const Vec3& getDerivedScale();
    // The parent system, when this one is a child of another.
    PUParticleSystem3D* getParentParticleSystem() const;
    // Follows the system's rotation since the last call.
    void calulateRotationOffset();
    // Turns the point by that rotation offset, in place.
    void rotationOffset(Vec3& pos);
    // Moves a particle into the system's space.
    void makeParticleLocal(PUParticle3D* particle);

protected:
    Vector<PUEmitter*> _emitters;
    Vector<PUListener*> _listeners;
    Vector<PUObserver*> _observers;
    Vector<PUBehaviour*> _behaviourTemplates;
    std::string _materialName;
    std::string _filePath;
    bool _isMarkedForEmission = false;
    bool _isEmittedCopy = false;  // made to ride on a particle of the parent
    bool readScript(const std::string& fullPath, const std::string& materialPath);
    PUParticleSystem3D* launchEmittedSystem(const std::string& name) override;
    void endEmittedSystem(PUParticleSystem3D* system) override;
    Vec3 _derivedPosition;
    Vec3 _derivedScale;
    float _rotationOffset = 0;    // radians about z since the last calculation
    float _lastRotation = 0;
};

} // namespace tavik2d
