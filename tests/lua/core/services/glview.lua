-- The GL view classes as scripts see them, on a view without a window.
local t = require "testing"
luarun.fixture("engine")

local errors = require "bindingerrors"

local rect = {x = 0, y = 0, width = 100, height = 50}

t.case("createWithRect: the zoom factor is 1 unless given", function()
  local view = tv.GLViewImpl:createWithRect("game", rect)
  t.eq(tolua.type(view), "tv.GLViewImpl", "a view")
  t.eq(view:getFrameZoomFactor(), 1, "zoom")
  t.eq(view:getViewName(), "game", "name")
  local size = view:getFrameSize()
  t.eq(size.width, 100, "width")
  t.eq(size.height, 50, "height")
  t.eq(tv.GLViewImpl:createWithRect("zoomed", rect, 2):getFrameZoomFactor(), 2, "zoom given")
  t.raises("tv.GLViewImpl:createWithRect has wrong number of arguments: 4, was expecting 2\n ",
           function() return tv.GLViewImpl:createWithRect("v", rect, 1, 1) end)
  t.raises("invalid arguments in function 'lua_tavik_GLViewImpl_createWithRect'",
           function() return tv.GLViewImpl:createWithRect("v", 5) end)
  luarun.drain()
end)

t.case("design resolution, end and the context attributes", function()
  local view = tv.GLViewImpl:createWithRect("game", rect)
  t.same(view:setDesignResolutionSize(200, 100, 0), view, "returns self")
  t.eq(view:getResolutionPolicy(), 0, "the policy's number")
  t.eq(view:getDesignResolutionSize().width, 200, "design width")
  t.raises(errors.count("member", "tv.GLView:setDesignResolutionSize", 2, 3), function() return view:setDesignResolutionSize(480, 320) end)
  t.same(view["end"](view), view, "end returns the view")
  t.eq(view:windowShouldClose(), true, "closed")
  t.same(tv.GLView:getGLContextAttrs(), tv.GLView, "nothing to push: the class table")
  t.raises("invalid arguments in function 'lua_tavik_GLView_setGLContextAttrs'",
           function() return tv.GLView:setGLContextAttrs({red = 8}) end)
  t.raises("tv.GLView:setGLContextAttrs has wrong number of arguments: 0, was expecting 1\n ",
           function() return tv.GLView:setGLContextAttrs() end)
  luarun.drain()
end)
