-- A scene file written by hand from the README builds the game objects a person expects, each
-- with its components attached: pictures, an armature, particles, a tile map and a UI file drawn
-- as its children, attributes and extension data scripts read, a component class the script
-- defined (with its custom properties), and an audio component heard while its object is in the
-- scene. Read with attach type 1, the first render component's node is the object itself.
-- res/studio: red.png and blue.png 16 x 16 plain; hero.ExportJson (body red, arm blue 60 to its
-- right); spark.plist (green particles at their emitter); ortho.tmx (first cell's top left red,
-- second row yellow). res/hud.json: a 40 x 30 cyan panel.
local T = require "playertest"

local RED, GREEN, BLUE, WHITE, BLACK = {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {0, 0, 0}
local YELLOW, CYAN = {255, 255, 0}, {0, 255, 255}

T.run(function()
  T.toneFile("tone.wav", {{freq = 440, seconds = 0.2, amplitude = 0.4}})
  -- A component class of the script: a render component of a white picture, sized by the file.
  local glowProperties
  tvs.CustomGUIReader:create("Glow", function()
    return tvs.ComRender:create(tv.Sprite:create("res/studio/white.png"), "glow")
  end, function(class, component, json)
    glowProperties = class .. " " .. json
    component:getNode():setScale(tonumber(json:match('"size":(%d+)')) / 16)
  end)

  local reader = tvs.SceneReader:getInstance()
  local mark = T.mixSeconds()
  local scene = reader:createNodeWithSceneFile("res/scene.json")
  T.eq(reader:getAttachComponentType(), 0, "the empty-node attach type")
  T.eq(scene:getName(), "scene", "the scene's root object")
  T.eq(tolua.type(reader:getNodeByTag(2)), "tv.Node", "an empty node stands for an object")
  local stage = tv.Scene:create()
  stage:addChild(scene)
  T.show(stage)
  T.frames(10)
  T.expectAt({{100, 100, RED, "the hero's picture"}, {124, 104, BLUE, "its second picture, 20 to the right"},
              {108, 88, BLACK, "nothing below them"}, {220, 100, RED, "the villain armature's body"},
              {280, 100, BLUE, "its arm"}, {60, 220, GREEN, "the fire's particles"},
              {288, 256, RED, "the map's first cell"}, {296, 216, YELLOW, "its second row"},
              {40, 35, CYAN, "the UI file's panel"}, {172, 272, WHITE, "the script's component, sized by the file"}},
             12, "attach type 0")
  T.eq(glowProperties, 'Glow {"size":32}', "the script's reader heard the custom properties")

  local hero = reader:getNodeByTag(2)
  local stats = hero:getComponent("stats")
  T.eq(tolua.type(stats), "tvs.ComAttribute", "the attributes")
  T.eq(stats:getInt("hp") .. " " .. tostring(stats:getBool("boss")) .. " " .. stats:getString("title"), "12 true knight",
       "the attributes' values")
  local extra = hero:getComponent("extra")
  T.eq(extra:getCustomProperty() .. " " .. extra:getActionTag(), "shiny 5", "the extension data")
  T.eq(tolua.type(reader:getNodeByTag(9):getComponent("brain")), "tvs.ComController", "a nested object's controller")

  -- The audio component plays its looped file from when its object enters the scene, and stops
  -- when the object leaves it.
  local mix, on = T.mixHeard(mark, 0.6)
  T.eq(mix:longestSilence(on + 0.05, on + 0.55), 0, "the looped effect plays on past its length")
  T.check(mix:tone(440, on + 0.25, on + 0.45) > 0.15, "at its pitch")
  reader:getNodeByTag(8):removeFromParent()
  local left = T.mixSeconds()
  mix = T.mixUntil(left + 0.35)
  T.eq(mix:sound(left + 0.15, left + 0.35), nil, "quiet once its object left the scene")

  -- Attach type 1: the first render component's node is the object, the second its child.
  local second = reader:createNodeWithSceneFile("res/scene.json", 1)
  T.eq(reader:getAttachComponentType(), 1, "the render-node attach type")
  T.eq(tolua.type(reader:getNodeByTag(2)), "tv.Sprite", "the picture stands for the hero")
  T.eq(tolua.type(reader:getNodeByTag(3)), "tvs.Armature", "the armature for the villain")
  stage = tv.Scene:create()
  stage:addChild(second)
  T.show(stage)
  T.expectAt({{100, 100, RED, "the hero, a picture"}, {108, 88, BLUE, "its second picture, placed in the first"},
              {124, 104, BLACK, "not beside it"}, {220, 100, RED, "the villain's body"}, {280, 100, BLUE, "its arm"}},
             12, "attach type 1")
  T.eq(reader:getNodeByTag(2):getComponent("stats"):getInt("hp"), 12, "the other components attach to it")
  reader:getNodeByTag(8):removeFromParent()
end)
