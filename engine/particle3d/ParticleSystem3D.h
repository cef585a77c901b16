// The 3D particle system: runs, pauses and stops; emits, moves and draws its particles.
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

// A live particle, in the system's own space (in the world's when it is not kept local): where
// it is, how it moves, how it looks and how long it has left.
struct Particle3D {
    Vec3 position;
    Vec3 velocity;
    Color4F color;
    Color4F emittedColor;  // what a multiplying colour affector multiplies
    float width = 1;
    float height = 1;
    float depth = 1;
    // The size is in the system's units: a particle left in the world keeps the system's scale
    // along its axes from when it was emitted (one kept with the system takes its scale now).
    Vec3 sizeScale = Vec3(1, 1, 1);
    float rotation = 0;       // degrees the picture turns, clockwise as the camera sees it
    float rotationSpeed = 0;  // degrees a second
    float timeToLive = 0;
    float totalTimeToLive = 0;
    // An emitted emitter riding on the particle (the index of its emission), or -1.
    int carriedEmission = -1;
    float carriedPending = 0;
    // An emitted system riding on the particle (a child of the system), or null.
    PUParticleSystem3D* carriedSystem = nullptr;
};

// How an emitter of a script file makes particles: so many a second, from a point or from a
// shape around it, along a direction spread within an angle (degrees), at a speed, living so
// long, in a colour and size (a size of 0 takes the system's default).
struct Particle3DEmission {
    enum class Shape { Point, Box, Circle, SphereSurface, Line };
    Shape shape = Shape::Point;
    float rate = 10;
    float timeToLive = 3;
    float velocity = 1;
    Vec3 direction = Vec3(0, 1, 0);
    float angle = 0;
    Vec3 position;
    Color4F color = Color4F(1, 1, 1, 1);
    float width = 0;
    float height = 0;
    float depth = 0;
    // Box: its sides, centred on the position.
    Vec3 box = Vec3(1, 1, 1);
    // Circle: its radius round the position, in the plane across its normal; points at random,
    // or each the step (degrees) on from the one before. Sphere surface: the sphere's radius.
    float radius = 1;
    Vec3 normal = Vec3(0, 1, 0);
    bool random = true;
    float step = 0;
    float circleAt = 0;
    // Line: from the position to position + end; points at random, or each an increment from
    // the range further along (wrapping round), each up to the deviation off the line.
    Vec3 end = Vec3(1, 0, 0);
    float minIncrement = 0;
    float maxIncrement = 0;
    float maxDeviation = 0;
    float lineAt = 0;
    float pending = 0;  // particles owed by the time that passed
    std::string name;
    // What each particle of this emitter carries: another emitter of the system (by name), which
    // then emits only from such particles, or a child system marked for emission (by name).
    std::string emitsEmitter;
    std::string emitsSystem;
    bool emitted = false;  // emits only while riding on another emitter's particles
};

// How an affector of a script file changes the live particles.
struct Particle3DInfluence {
    enum class Kind { LinearForce, Gravity, Vortex, Colour, Scale, TextureRotator };
    Kind kind = Kind::LinearForce;
    Vec3 position;                 // where gravity pulls to and the vortex turns round
    Vec3 force;                    // linear force: an acceleration
    float gravity = 0;             // gravity: the pull at a distance of 1
    Vec3 axis = Vec3(0, 1, 0);     // vortex: the axis it turns round
    float speed = 0;               // vortex: degrees a second; rotator: the particles' own
    float rotation = 0;            // rotator: the particles' first turn, degrees
    Vec3 scale;                    // scale: what the width, height and depth grow a second
    bool multiply = false;         // colour: multiplies the emitted colour instead of setting it
    // Colour: colours at shares of a particle's life (from 0 to 1), in time order.
    std::vector<std::pair<float, Color4F>> colours;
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
    // they were emitted while the system moves on: in its scene's space, so that they go with
    // the scene wherever it is drawn (Scene::nodeToSceneSpace).
    bool isKeepLocal() const { return _keepLocal; }
    void setKeepLocal(bool keepLocal);
    const BlendFunc& getBlendFunc() const { return _blend; }
    void setBlendFunc(const BlendFunc& blendFunc) { _blend = blendFunc; }

protected:
    // From the system's space to the one its particles are in (the scene's, unless kept local).
    Mat4 toParticleSpace() const;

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
    std::vector<Particle3DInfluence> _influences;
    // Billboards face the camera; oriented by their own motion, their height runs along it.
    bool _orientedSelf = false;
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
    // Where a new particle of the emission starts (in the system's space) and the axis its
    // direction spreads round.
    Vec3 emissionPoint(Particle3DEmission& emission, Vec3& axis);
    // Moves the particles by the forces on them and changes them by the affectors.
    void affect(float delta);

    std::vector<V3F_C4B_T2F_Quad> _quads;
    QuadCommand _quadCommand;
};

} // namespace tavik2d
