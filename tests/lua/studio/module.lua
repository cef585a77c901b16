-- The scene-editor module's registration: the tvs table, its classes, bases and method tables.
local t = require "testing"
luarun.fixture("engine")
luarun.fixture("studio")

local ownMethods = require("sweep").functionsOf

local bases = {
  ActionTimelineNode = "tv.Node", ActionFrame = "tv.Ref", ActionRotationFrame = "tvs.ActionFrame",
  Frame = "tv.Ref", BlendFuncFrame = "tvs.Frame", BoneNode = "tv.Node", SkeletonNode = "tvs.BoneNode",
  ScaleFrame = "tvs.Frame", ContourData = "tv.Ref", ComAudio = "tv.Component", ActionTimeline = "tv.Action",
  InnerActionFrame = "tvs.Frame", ActionTimelineData = "tv.Ref", DisplayData = "tv.Ref",
  ArmatureDisplayData = "tvs.DisplayData", MovementData = "tv.Ref", ArmatureDataManager = "tv.Ref",
  ColorFrame = "tvs.Frame", BatchNode = "tv.Node", BaseData = "tv.Ref", FrameData = "tvs.BaseData",
  Timeline = "tv.Ref", ComController = "tv.Component", BoneData = "tvs.BaseData", ComRender = "tv.Component",
  SkewFrame = "tvs.Frame", RotationSkewFrame = "tvs.SkewFrame", ParticleDisplayData = "tvs.DisplayData",
  ActionFadeFrame = "tvs.ActionFrame", VisibleFrame = "tvs.Frame", PositionFrame = "tvs.Frame",
  RotationFrame = "tvs.Frame", ArmatureData = "tv.Ref", ActionObject = "tv.Ref", Skin = "tv.Sprite",
  MovementBoneData = "tv.Ref", EventFrame = "tvs.Frame", DisplayManager = "tv.Ref", GUIReader = "tv.Ref",
  Armature = "tv.Node", SpriteDisplayData = "tvs.DisplayData", ActionManagerEx = "tv.Ref", Bone = "tv.Node",
  ZOrderFrame = "tvs.Frame", ActionTintFrame = "tvs.ActionFrame", TextureData = "tv.Ref",
  ActionMoveFrame = "tvs.ActionFrame", AlphaFrame = "tvs.Frame", ComExtensionData = "tv.Component",
  AnimationData = "tv.Ref", AnchorPointFrame = "tvs.Frame", ActionScaleFrame = "tvs.ActionFrame",
  TextureFrame = "tvs.Frame", ComAttribute = "tv.Component", CustomGUIReader = "tv.Ref",
  -- No base: the two players name one that nothing registers.
  Tween = false, ArmatureAnimation = false, SceneReader = false, ActionTimelineCache = false,
}

t.case("the set-up leaves the stack as it found it", function()
  t.eq(luarun.studio.setupGrowth, 0, "stack growth")
end)

t.case("tvs holds the 58 generated classes and the script-defined reader, and no ProcessBase", function()
  local count = 0
  for name, class in pairs(tvs) do
    t.eq(rawget(class, ".isclass"), true, name .. " is a class table")
    t.truthy(bases[name] ~= nil, name .. " is expected")
    count = count + 1
  end
  t.eq(count, 59, "classes in tvs")
  t.eq(tvs.ProcessBase, nil, "tvs.ProcessBase")
  t.eq(debug.getregistry()["tvs.ProcessBase"], nil, "no metatable for tvs.ProcessBase")
end)

t.case("each class derives from its base", function()
  local registry = debug.getregistry()
  for name, base in pairs(bases) do
    local meta = getmetatable(tvs[name])
    t.same(meta, registry["tvs." .. name], name .. " class metatable")
    if base then t.same(getmetatable(meta), registry[base], name .. " derives from " .. base) end
  end
  t.eq(tvs.ArmatureAnimation.retain, nil, "an animation reaches no tv.Ref method")
  t.eq(tvs.Tween.retain, nil, "a tween reaches no tv.Ref method")
  t.eq(type(tvs.Armature.addChild), "function", "an armature reaches tv.Node")
  t.eq(type(tvs.Armature.retain), "function", "an armature reaches tv.Ref")
  t.eq(type(tvs.CustomGUIReader.retain), "function", "the script-defined reader reaches tv.Ref")
end)

t.case("the classes register their counts of names, hand-written ones added", function()
  local counts = {
    Armature = 24, ArmatureAnimation = 15 + 2, ArmatureDataManager = 19 + 1, BatchNode = 1, Bone = 35 + 2,
    DisplayManager = 20, Skin = 8, Tween = 8, BaseData = 4, FrameData = 3, BoneData = 5, ArmatureData = 5,
    AnimationData = 5, MovementData = 4, MovementBoneData = 5, DisplayData = 4, ArmatureDisplayData = 2,
    ParticleDisplayData = 2, SpriteDisplayData = 3, ContourData = 4, TextureData = 5, GUIReader = 7,
    CustomGUIReader = 1, ActionTimeline = 27 + 1, ActionTimelineCache = 11 + 1, ActionTimelineData = 5,
    ActionTimelineNode = 7, Timeline = 15, BoneNode = 21, SkeletonNode = 6, Frame = 15, AlphaFrame = 4,
    AnchorPointFrame = 4, BlendFuncFrame = 4, ColorFrame = 4, EventFrame = 5, InnerActionFrame = 12,
    PositionFrame = 8, RotationFrame = 4, RotationSkewFrame = 2, ScaleFrame = 7, SkewFrame = 6, TextureFrame = 4,
    VisibleFrame = 4, ZOrderFrame = 4, ComAttribute = 11, ComAudio = 28, ComController = 3, ComExtensionData = 7,
    ComRender = 4, SceneReader = 7, ActionManagerEx = 6, ActionObject = 18, ActionFrame = 11, ActionFadeFrame = 4,
    ActionMoveFrame = 4, ActionRotationFrame = 4, ActionScaleFrame = 6, ActionTintFrame = 4,
  }
  for name, count in pairs(counts) do
    t.eq(#ownMethods(tvs[name]), count, "tvs." .. name .. " names")
  end
  for _, name in ipairs({"new", "create"}) do t.eq(type(tvs.Armature[name]), "function", "Armature." .. name) end
  t.eq(type(tvs.ArmatureAnimation.setMovementEventCallFunc), "function", "setMovementEventCallFunc")
  t.eq(type(tvs.Bone.getIgnoreMovementBoneData), "function", "getIgnoreMovementBoneData")
  t.eq(type(tvs.ActionTimelineCache.getInstance), "function", "ActionTimelineCache.getInstance")
  t.eq(type(tvs.ActionTimeline.setFrameEventCallFunc), "function", "ActionTimeline.setFrameEventCallFunc")
  for _, name in ipairs({"ArmatureDataManager", "BatchNode", "GUIReader", "CustomGUIReader"}) do
    t.eq(rawget(getmetatable(tvs[name]), "new"), nil, name .. " has no new")
  end
end)

t.case("objects pushed under a general type arrive under their own class", function()
  local armature = tvs.Armature:create()
  armature:addBone(tvs.Bone:create("root"), "")
  t.eq(tolua.type(armature:getChildren()[1]), "tvs.Bone", "a bone among the node's children")
  t.eq(tolua.type(tvs.ArmatureDataManager:getInstance()), "tvs.ArmatureDataManager", "the data manager")
  luarun.drain()
end)
