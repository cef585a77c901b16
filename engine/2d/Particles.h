// Particle systems, their batch node and the preset emitters.
#pragma once

#include "engine/2d/Node.h"
#include "engine/base/CreateFunc.h"

namespace tavik2d {

class ParticleSystem : public Node {
public:
    TV_CREATE_FUNC(ParticleSystem)
};

class ParticleSystemQuad : public ParticleSystem {
public:
    TV_CREATE_FUNC(ParticleSystemQuad)
};

class ParticleBatchNode : public Node {
public:
    TV_CREATE_FUNC(ParticleBatchNode)
};

class ParticleFire : public ParticleSystemQuad {
public:
    TV_CREATE_FUNC(ParticleFire)
};

class ParticleFireworks : public ParticleSystemQuad {
public:
    TV_CREATE_FUNC(ParticleFireworks)
};

class ParticleSun : public ParticleSystemQuad {
public:
    TV_CREATE_FUNC(ParticleSun)
};

class ParticleGalaxy : public ParticleSystemQuad {
public:
    TV_CREATE_FUNC(ParticleGalaxy)
};

class ParticleFlower : public ParticleSystemQuad {
public:
    TV_CREATE_FUNC(ParticleFlower)
};

class ParticleMeteor : public ParticleSystemQuad {
public:
    TV_CREATE_FUNC(ParticleMeteor)
};

class ParticleSpiral : public ParticleSystemQuad {
public:
    TV_CREATE_FUNC(ParticleSpiral)
};

class ParticleExplosion : public ParticleSystemQuad {
public:
    TV_CREATE_FUNC(ParticleExplosion)
};

class ParticleSmoke : public ParticleSystemQuad {
public:
    TV_CREATE_FUNC(ParticleSmoke)
};

class ParticleSnow : public ParticleSystemQuad {
public:
    TV_CREATE_FUNC(ParticleSnow)
};

class ParticleRain : public ParticleSystemQuad {
public:
    TV_CREATE_FUNC(ParticleRain)
};

} // namespace tavik2d
