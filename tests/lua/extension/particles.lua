-- The 3D particle system bindings: creators by count, parts without a Lua type, and the methods
-- whose results depart from the common form.
local t = require "testing"
local errors = require "bindingerrors"
luarun.fixture("engine")
luarun.fixture("extension")

local script = "fixtures/particles/spark.pu"

t.case("creators by count and text", function()
  local system = tv.PUParticleSystem3D:create(script)
  t.eq(tolua.type(system), "tv.PUParticleSystem3D", "one path")
  t.eq(tolua.type(tv.PUParticleSystem3D:create()), "tv.PUParticleSystem3D", "no path")
  t.eq(tolua.type(tv.PUParticleSystem3D:create(script, script)), "tv.PUParticleSystem3D", "two paths")
  t.eq(tv.PUParticleSystem3D:create("missing.pu"), nil, "a file that cannot be read")
  t.eq(tv.PUParticleSystem3D:create("fixtures/sprites/sheet.plist"), nil, "a file that is no particle script")
  t.eq(tv.PUParticleSystem3D:create(5), nil, "a number is a path text")
  t.raises(errors.count("overloaded", "tv.PUParticleSystem3D:create", 3, 2), tv.PUParticleSystem3D.create,
           tv.PUParticleSystem3D, 1, 2, 3)
  t.raises(errors.count("overloaded", "tv.PUParticleSystem3D:create", 1, 2), tv.PUParticleSystem3D.create,
           tv.PUParticleSystem3D, {})
  t.raises(errors.count("member", "tv.ParticleSystem3D:ParticleSystem3D", 1, 0), tv.ParticleSystem3D.new,
           tv.ParticleSystem3D, 1)
  t.raises(errors.count("member", "tv.PUParticleSystem3D:PUParticleSystem3D", 2, 0), tv.PUParticleSystem3D.new,
           tv.PUParticleSystem3D, 1, 2)
  luarun.drain()
end)

t.case("parts without a Lua type take only nil; a particle takes nothing", function()
  local system = tv.PUParticleSystem3D:create()
  t.same(system:addEmitter(nil), system, "nil emitter")
  t.raises(errors.invalid("lua_tavik_extension_PUParticleSystem3D_addEmitter"), system.addEmitter, system, tv.Node:create())
  t.raises(errors.invalid("lua_tavik_extension_ParticleSystem3D_setRender"), system.setRender, system, tv.Node:create())
  for _, value in ipairs({false, 1, "p"}) do
    t.raises(errors.invalid("lua_tavik_extension_PUParticleSystem3D_makeParticleLocal"), system.makeParticleLocal,
             system, value)
  end
  t.raises(errors.invalid("lua_tavik_extension_PUParticleSystem3D_makeParticleLocal"), system.makeParticleLocal, system, nil)
  t.raises(errors.count("member", "tv.PUParticleSystem3D:makeParticleLocal", 0, 1), system.makeParticleLocal, system)
  t.raises(errors.count("member", "tv.PUParticleSystem3D:forceEmission", 1, 2), system.forceEmission, system, nil)
  luarun.drain()
end)

t.case("state, attributes and results", function()
  local system = tv.PUParticleSystem3D:create(script)
  t.same(system:rotationOffset({x = 1, y = 2, z = 3}), system, "rotationOffset returns the system")
  t.eq(system:getState(), 0, "stopped")
  system:startParticleSystem()
  t.eq(system:getState(), 1, "running")
  system:pauseParticleSystem()
  t.eq(system:getState(), 2, "paused")
  system:setParticleQuota(7)
  t.eq(system:getParticleQuota(), 7, "quota")
  system:setBlendFunc({src = 1, dst = 771})
  t.eq(system:getBlendFunc().dst, 771, "blend function")
  system:setMaterialName("mat")
  system:setDefaultWidth(12)
  local copy = system:clone()
  t.eq(tolua.type(copy), "tv.PUParticleSystem3D", "the copy's type")
  t.eq(copy:getMaterialName() .. copy:getDefaultWidth(), "mat12", "the copy's attributes")
  local parent = tv.PUParticleSystem3D:create()
  parent:addChild(system)
  t.same(system:getParentParticleSystem(), parent, "parent system")
  t.eq(parent:getParentParticleSystem(), nil, "no parent")
  system:setPosition3D({x = 1, y = 2, z = 3})
  parent:setPosition3D({x = 10, y = 0, z = 0})
  local at = system:getDerivedPosition()
  t.eq(at.x .. "," .. at.y .. "," .. at.z, "11,2,3", "derived position")
  luarun.drain()
end)
