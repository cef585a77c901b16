-- player: real input
-- Events that handlers keep past their dispatch (a node's user object, an element of an array, a
-- retain) live as long as they are held: frames later, with the input long over, each reads what
-- it told its handler, and it ends when its last holder lets go while the frames go on. Every
-- kind a script is handed: a mouse button, a key, one touch, touches all at once.
local T = require "playertest"

local director = tv.Director:getInstance()
local dispatcher = director:getEventDispatcher()

-- How a handler keeps the event: gives back a reader of the kept event, called at the next frame,
-- and a letting go. An array lives until the frame's autorelease pool drains.
local ways = {
  {"a node's user object", function(scene, event)
     local holder = tv.Node:create()
     holder:setUserObject(event)
     scene:addChild(holder)
     return function() return event end, function() holder:setUserObject(nil) holder:removeFromParent() end
   end},
  {"an element of an array", function(_, event)
     local array = TVArray:create()
     array:addObject(event)
     return function() return array:objectAtIndex(0) end, function() end
   end},
  {"a retain", function(_, event)
     event:retain()
     return function() return event end, function() event:release() end
   end},
}

local function place(p) return string.format("%.1f,%.1f", p.x, p.y) end

-- The kinds: the listener and its handler kinds, the input that reaches it, and what the event tells.
local kinds = {
  {"a mouse button", tv.EventListenerMouse, {48}, function() T.click(100, 100) end,
   function(e) return e:getType() .. " " .. place(e:getLocation()) .. " " .. e:getMouseButton() end},
  {"a key", tv.EventListenerKeyboard, {38}, function() T.key("x") end,
   function(e) return e:getType() .. " " .. tostring(e:isStopped()) end},
  {"one touch", tv.EventListenerTouchOneByOne, {40}, function() T.click(100, 100) end,
   function(e) return e:getType() .. " " .. e:getEventCode() end},
  {"touches all at once", tv.EventListenerTouchAllAtOnce, {44}, function() T.click(100, 100) end,
   function(e) return e:getType() .. " " .. e:getEventCode() end},
}

T.run(function()
  local scene = tv.Scene:create()
  scene:addChild(T.rect({0, 0, 255}, 300, 100, 60, 60))
  T.show(scene)
  local scheduler = director:getScheduler()
  for _, kind in ipairs(kinds) do
    for _, way in ipairs(ways) do
      local what = kind[1] .. " kept as " .. way[1]
      local told, kept, readLater, letGo
      local listener = kind[2]:create()
      for _, handlerKind in ipairs(kind[3]) do
        listener:registerScriptHandler(function(...)
          local event = select(select("#", ...), ...)
          if told then return true end
          told = kind[5](event)
          local read
          read, letGo = way[2](scene, event)
          -- A frame later, with the dispatch long over.
          local entry
          entry = scheduler:scheduleScriptFunc(function()
            scheduler:unscheduleScriptEntry(entry)
            kept = read()
            readLater = kept and not tolua.isnull(kept) and kind[5](kept) or "ended"
          end, 0, false)
          return true
        end, handlerKind)
      end
      dispatcher:addEventListenerWithFixedPriority(listener, 1)
      kind[4]()
      T.inputHandled()
      dispatcher:removeEventListener(listener)
      T.check(told ~= nil, what .. ": the handler heard its event")
      if told then
        T.waitUntil(function() return readLater ~= nil end, what .. ": read a frame later")
        T.eq(readLater, told, what .. ": what it reads a frame later")
        letGo()
        T.frames(3)
        collectgarbage()
        T.check(tolua.isnull(kept), what .. ": ended once its holder let go")
      end
    end
  end
  T.expectAt({{330, 130, {0, 0, 255}, "the square"}, {200, 200, {0, 0, 0}, "beside it"}}, 8, "after the kept events")
end)
