-- Armature movements in the director's frames: the bones of an armature file follow its
-- movements (child bones with their parents), the listeners hear movement and frame events at
-- their frames, frames switch and colour displays, records a script puts together play the same
-- way, and bad armature files are refused in their faulty parts only, without harm.
local t = require "testing"
luarun.fixture("engine")
luarun.fixture("studio")

local scene = tv.Scene:create()
tv.Director:getInstance():runWithScene(scene)
luarun.studio.step(1)

local manager = tvs.ArmatureDataManager:getInstance()
local step = luarun.studio.step

local written = {}
local function armatureFile(text, extension)
  local base = os.tmpname()
  local path = base .. (extension or ".ExportJson")
  local f = assert(io.open(path, "wb"))
  f:write(text)
  f:close()
  written[#written + 1] = base
  written[#written + 1] = path
  return path
end

-- walker: body > arm (20, 5) > hand (10, 0); hand shows two empty pictures.
local walkerPath = armatureFile([[
{
  "frame_rate": 60,
  "armature_data": [{"name": "walker", "bone_data": [
    {"name": "hand", "parent": "arm", "x": 10,
     "display_data": [{"displayType": 0, "name": "none-a.png"}, {"displayType": 0, "name": "none-b.png"}]},
    {"name": "arm", "parent": "body", "x": 20, "y": 5},
    {"name": "body"}
  ]}],
  "animation_data": [{"name": "walker", "mov_data": [
    {"name": "walk", "dr": 20, "lp": false, "mov_bone_data": [
      {"name": "body", "frame_data": [{"fi": 0}, {"fi": 10, "y": 50, "evt": "step"},
                                      {"fi": 20, "y": 100, "kX": 90, "kY": 90}]}]},
    {"name": "turn", "dr": 10, "mov_bone_data": [
      {"name": "body", "frame_data": [{"fi": 0, "twE": 4}, {"fi": 10, "kX": 90, "kY": 90}]}]},
    {"name": "swap", "dr": 6, "lp": false, "mov_bone_data": [
      {"name": "hand", "frame_data": [
        {"fi": 0, "dI": 0, "color": {"r": 255, "g": 255, "b": 255, "a": 255}},
        {"fi": 3, "dI": 1, "evt": "switched", "color": {"r": 0, "g": 0, "b": 255, "a": 128}}]}]}
  ]}]
}]])
manager:addArmatureFileInfo(walkerPath)

local function walker()
  local armature = tvs.Armature:create("walker")
  armature:setPosition(200, 100)
  scene:addChild(armature)
  return armature, armature:getAnimation()
end

local function near(actual, expected, what)
  t.truthy(math.abs(actual - expected) < 0.01, string.format("%s: %g, expected %g", what, actual, expected))
end

local function at(node, x, y, what)
  local p = node:convertToWorldSpace({x = 0, y = 0})
  near(p.x, x, what .. " x")
  near(p.y, y, what .. " y")
end

-- Records what the listeners hear, as "movement:type" and "bone@origin:event@current".
local function listen(animation)
  local heard = {}
  animation:setMovementEventCallFunc(function(_, kind, id) heard[#heard + 1] = id .. ":" .. kind end)
  animation:setFrameEventCallFunc(function(bone, name, origin, current)
    heard[#heard + 1] = bone:getName() .. "@" .. origin .. ":" .. name .. "@" .. current
  end)
  return heard
end

t.case("the file's bones stand at rest, children under their parents", function()
  local armature = walker()
  local body, arm, hand = armature:getBone("body"), armature:getBone("arm"), armature:getBone("hand")
  t.same(hand:getParentBone(), arm, "hand under arm")
  t.same(arm:getParentBone(), body, "arm under body")
  t.same(hand:getParent(), arm, "the hand's node is a child of the arm's")
  at(hand, 230, 105, "hand")
  t.eq(hand:getDisplayManager():getCurrentDisplayIndex(), 0, "the first display shows")
  t.eq(armature:getAnimation():getMovementCount(), 3, "the file's movements")
  armature:removeFromParent()
end)

t.case("a movement moves the parent bone, the children follow, the listeners hear its frames", function()
  local armature, animation = walker()
  local heard = listen(animation)
  local body, hand = armature:getBone("body"), armature:getBone("hand")
  animation:play("walk")
  t.eq(table.concat(heard, ","), "walk:0", "START inside play")
  t.eq(animation:getCurrentMovementID(), "walk", "playing")
  step(10)
  near(body:getPositionY(), 50, "body halfway")
  at(hand, 230, 155, "hand halfway")
  t.eq(table.concat(heard, ","), "walk:0,body@10:step@10", "the frame event at its frame")
  step(10)
  -- Turned a quarter clockwise at the end: arm (20, 5) goes to (5, -20), hand (10, 0) to (0, -10).
  at(hand, 205, 170, "hand at the end, turned with the body")
  t.eq(table.concat(heard, ","), "walk:0,body@10:step@10,walk:1", "COMPLETE at the last frame")
  t.eq(animation:getCurrentMovementID(), "", "nothing plays")
  step(5)
  at(hand, 205, 170, "the end pose holds")
  t.eq(#heard, 3, "nothing more")
  armature:removeFromParent()
end)

t.case("a loop reports each round; easing shapes the way between frames", function()
  local armature, animation = walker()
  local heard = listen(animation)
  animation:play("turn")
  step(5)
  near(armature:getBone("body"):getRotationSkewX(), 22.5, "quadratic ease-in at half time")
  step(15)
  t.eq(table.concat(heard, ","), "turn:0,turn:2,turn:2", "LOOP_COMPLETE twice")
  animation:play("turn", -1, 0)
  step(10)
  t.eq(heard[#heard], "turn:1", "a loop of 0 plays once")
  armature:removeFromParent()
end)

t.case("frames switch the display and colour it", function()
  local armature, animation = walker()
  local heard = listen(animation)
  local hand = armature:getBone("hand")
  local first = hand:getDisplayRenderNode()
  animation:play("swap")
  step(3)
  t.eq(hand:getDisplayManager():getCurrentDisplayIndex(), 1, "display 1 from frame 3")
  local shown = hand:getDisplayRenderNode()
  t.truthy(shown ~= first, "another node shows")
  local color = shown:getColor()
  t.eq(color.r .. "," .. color.g .. "," .. color.b, "0,0,255", "the frame's colour")
  t.eq(shown:getOpacity(), 128, "the frame's opacity")
  t.eq(heard[#heard], "hand@3:switched@3", "the frame's event")
  animation:gotoAndPause(0)
  t.eq(hand:getDisplayManager():getCurrentDisplayIndex(), 0, "back at frame 0: display 0")
  armature:removeFromParent()
end)

t.case("speed, pause, goto and blending from the pose the bones had", function()
  local armature, animation = walker()
  local heard = listen(animation)
  local body = armature:getBone("body")
  animation:setSpeedScale(2)
  animation:play("walk")
  step(10)
  t.eq(heard[#heard], "walk:1", "twice as fast")
  animation:setSpeedScale(1)

  animation:play("walk")
  animation:gotoAndPause(10)
  near(body:getPositionY(), 50, "paused at frame 10")
  step(5)
  near(body:getPositionY(), 50, "a paused animation stands")
  animation:gotoAndPlay(15)
  near(body:getPositionY(), 75, "at frame 15")
  step(5)
  t.eq(heard[#heard], "walk:1", "played on to the end")

  -- From y 100 (the walk's end) to the turn's y 0 over 10 frames.
  animation:play("turn", 10)
  step(5)
  near(body:getPositionY(), 50, "halfway back")
  step(5)
  near(body:getPositionY(), 0, "there")
  armature:removeFromParent()
end)

t.case("records put together by the script animate the same way", function()
  local file = manager:getAnimationData("walker"):getMovement("walk"):getMovementBoneData("body")
  -- The copies keep their frames' places (frame 0 at y 0, frame 20 at y 100 turned 90).
  local first = tvs.FrameData:create():copy(file:getFrameData(0))
  local last = tvs.FrameData:create():copy(file:getFrameData(2))
  last:setColor({r = 255, g = 0, b = 0})
  local track = tvs.MovementBoneData:create():addFrameData(first):addFrameData(last)
  local movement = tvs.MovementData:create():addMovementBoneData(track)
  manager:addArmatureData("scripted", tvs.ArmatureData:create():addBoneData(tvs.BoneData:create()))
  manager:addAnimationData("scripted", tvs.AnimationData:create():addMovement(movement))

  local armature = tvs.Armature:create("scripted")
  scene:addChild(armature)
  local bone = armature:getBone("")
  bone:addDisplay(tv.Sprite:create(), 0)
  bone:changeDisplayWithIndex(0, true)
  local heard = listen(armature:getAnimation())
  armature:getAnimation():play("")  -- the script's movement has no name
  step(10)
  near(bone:getPositionY(), 50, "halfway up")
  near(bone:getRotationSkewX(), 45, "halfway turned")
  local color = bone:getDisplayRenderNode():getColor()
  t.eq(color.r .. "," .. color.g .. "," .. color.b, "255,128,128", "halfway to red")
  step(11)
  t.eq(table.concat(heard, ","), ":0,:2", "it loops, as a new movement does, over the frames' length")
  armature:removeFromParent()
  manager:removeArmatureData("scripted")
  manager:removeAnimationData("scripted")
end)

t.case("a bone that ignores movements stays where the script puts it", function()
  local armature, animation = walker()
  local body = armature:getBone("body")
  body:setIgnoreMovementBoneData(true)
  body:setPosition(7, 8)
  animation:play("walk")
  step(10)
  t.eq(body:getPositionX() .. "," .. body:getPositionY(), "7,8", "not moved")
  armature:removeFromParent()
end)

t.case("bad armature files are logged and read where sound; nothing breaks", function()
  local cases = {
    {"a missing file", nil, "/nonexistent/missing.ExportJson"},
    {"not JSON", "{\"armature_data\": [", nil},
    {"not an object", "[1, 2, 3]", nil},
    {"a binary form", "\0\1\2\3", ".csb"},
    {"members of the wrong kinds",
     [[{"armature_data": {"name": 1}, "animation_data": [5, {"name": 7}, {"name": "x", "mov_data": "y"}],
        "texture_data": "z", "config_file_path": [3, ""], "frame_rate": "fast"}]]},
    {"hostile numbers",
     [[{"armature_data": [{"name": "huge", "bone_data": [{"name": "b", "x": 1e308, "cX": -1e308, "z": 1e300,
        "color": {"r": 1e9, "a": -5}}]}],
        "animation_data": [{"name": "huge", "mov_data": [{"name": "m", "dr": 1e300, "sc": -1e300, "to": -4,
          "mov_bone_data": [{"name": "b", "dl": 1e300, "frame_data": [{"fi": 2147483648, "dI": -7, "twE": 1e9},
                                                                      {"fi": -3, "twR": 1e300}]}]}]}]}]]},
  }
  for _, case in ipairs(cases) do
    local path = case[3] and case[3]:sub(1, 1) == "/" and case[3] or armatureFile(case[2] or "", case[3])
    manager:addArmatureFileInfo(path)
    manager:removeArmatureFileInfo(path)
  end

  -- Sound parts of a file with faults in others: bones whose parent is missing or on a loop of
  -- parents stand at the top; a frame naming a display the bone lacks shows none.
  local oddPath = armatureFile([[
{"armature_data": [
   {"name": "odd", "bone_data": [
     {"name": "lost", "parent": "nobody"}, {"x": 5}, "not a bone",
     {"name": "a", "parent": "b"}, {"name": "b", "parent": "a"},
     {"name": "self", "parent": "self"},
     {"name": "shown", "display_data": [{"displayType": 1, "name": "odd"}, {"displayType": 9}, 4]}]},
   {"name": "ring1", "bone_data": [{"name": "r", "display_data": [{"displayType": 1, "name": "ring2"}]}]},
   {"name": "ring2", "bone_data": [{"name": "r", "display_data": [{"displayType": 1, "name": "ring1"}]}]}],
 "animation_data": [{"name": "odd", "mov_data": [
   {"name": "m", "dr": 4, "mov_bone_data": [
     {"name": "shown", "frame_data": [{"fi": 0, "dI": 7}, "x", {"fi": 2, "dI": 1, "mov": "m"}]},
     {"name": "ghost", "frame_data": [{"fi": 1, "evt": "boo"}]}]}]}]}]])
  manager:addArmatureFileInfo(oddPath)
  local odd = tvs.Armature:create("odd")
  scene:addChild(odd)
  t.eq(odd:getBone("lost"):getParentBone(), nil, "a missing parent: at the top")
  t.truthy(odd:getBone("a") and odd:getBone("b") and odd:getBone("self"), "bones on a loop of parents are made")
  local heard = listen(odd:getAnimation())
  odd:getAnimation():play("m")
  step(1)
  t.eq(odd:getBone("shown"):getDisplayManager():getCurrentDisplayIndex(), -1, "display 7 does not exist: none")
  step(8)
  t.eq(heard[1], "m:0", "it plays; the ghost bone's event has no bone to report")
  local ring = tvs.Armature:create("ring1")
  scene:addChild(ring)
  step(2)
  ring:removeFromParent()
  odd:removeFromParent()

  manager:removeArmatureFileInfo(oddPath)
  t.eq(manager:getArmatureData("odd"), nil, "removing the file drops its armatures")
  t.eq(manager:getAnimationData("odd"), nil, "and its animations")
  luarun.drain()
end)

t.case("a file loaded on later frames is read before its last progress report", function()
  local path = armatureFile('{"armature_data": [{"name": "later", "bone_data": [{"name": "b"}]}]}')
  local seen
  manager:addArmatureFileInfoAsync(path, function(progress) seen = {progress, manager:getArmatureData("later")} end)
  t.eq(manager:getArmatureData("later"), nil, "not read within the call")
  step(2)
  t.eq(seen and seen[1], 1, "all loaded")
  t.eq(tolua.type(seen[2]), "tvs.ArmatureData", "the armature was there at the report")
  manager:removeArmatureFileInfo(path)
  luarun.drain()
end)

t.case("removing the file drops what it brought", function()
  manager:removeArmatureFileInfo(walkerPath)
  t.eq(manager:getArmatureData("walker"), nil, "armature")
  t.eq(manager:getAnimationData("walker"), nil, "animation")
  for _, path in ipairs(written) do os.remove(path) end
  luarun.drain()
end)
