// The script-file 3D particle system: a particle system described by a particle script file.
#pragma once

#include "engine/base/CreateFunc.h"
#include "engine/base/Vector.h"
#include "engine/particle3d/ParticleScript.h"
#include "engine/particle3d/ParticleSystem3D.h"

#include <string>

namespace tavik2d {

// The parts a script-file system is built from. The stand-in keeps them as plain objects.
class PUEmitter : public Particle3DEmitter {};
class PUBehaviour : public Ref {};
class PUListener : public Ref {};
class PUObserver : public Ref {};

// One particle of a script-driven system.
struct PUParticle3D {
    Vec3 position;
};

// A system described by a particle script file and its material file (see "The 3D particle
// script format" in the README). Systems nest: a child system's parent is the system that holds
// it.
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

    // The size of particles whose emitter gives none, from then on. A particle draws as a quad of
    // its width and height facing the camera; its depth is kept with it (a scale affector grows
    // it) but a billboard does not show it. Negative or not finite sizes are refused.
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
    bool _isMarkedForEmission = false;
    bool _isEmittedCopy = false;  // made to ride on a particle of the parent
    bool initWithFilePathAndMaterialPath(const std::string& filePath, const std::string& materialPath,
                                         bool materialGiven);
    // Reads the script; false (logged) for a file that is not one. What the reader does not take
    // is logged, with the file and the line.
    bool readScript(const std::string& fullPath, const std::string& materialPath);
    void readTechnique(const particlescript::Block& technique, const particlescript::Reading& reading);
    void readEmitter(const particlescript::Block& emitter, const particlescript::Reading& reading);
    void readAffector(const particlescript::Block& affector, const particlescript::Reading& reading);
    void readRenderer(const particlescript::Block& renderer, const particlescript::Reading& reading);
    PUParticleSystem3D* launchEmittedSystem(const std::string& name) override;
    void endEmittedSystem(PUParticleSystem3D* system) override;
    Vec3 _derivedPosition;
    Vec3 _derivedScale;
    float _rotationOffset = 0;    // radians about z since the last calculation
    float _lastRotation = 0;
};

} // namespace tavik2d
