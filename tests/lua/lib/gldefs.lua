-- GL enumeration values that the gl tests use, under their GL names without the "GL_" prefix,
-- and small helpers for the pixels they read back.
local gldefs = {
  NO_ERROR = 0, INVALID_ENUM = 0x0500, INVALID_VALUE = 0x0501, INVALID_OPERATION = 0x0502,
  COLOR_BUFFER_BIT = 0x4000, DEPTH_BUFFER_BIT = 0x0100,
  BLEND = 0x0BE2, DEPTH_TEST = 0x0B71, SCISSOR_TEST = 0x0C11,
  BLEND_COLOR = 0x8005, DEPTH_RANGE = 0x0B70, COLOR_WRITEMASK = 0x0C23, VIEWPORT = 0x0BA2,
  LINE_WIDTH = 0x0B21,
  BYTE = 0x1400, UNSIGNED_BYTE = 0x1401, UNSIGNED_SHORT = 0x1403, UNSIGNED_INT = 0x1405, FLOAT = 0x1406,
  RGBA = 0x1908, RGBA8 = 0x8058,
  POINTS = 0x0000, LINES = 0x0001, TRIANGLES = 0x0004, TRIANGLE_FAN = 0x0006,
  ARRAY_BUFFER = 0x8892, ELEMENT_ARRAY_BUFFER = 0x8893, STATIC_DRAW = 0x88E4,
  TEXTURE_2D = 0x0DE1, TEXTURE0 = 0x84C0, TEXTURE_MIN_FILTER = 0x2801, TEXTURE_MAG_FILTER = 0x2800,
  TEXTURE_BORDER_COLOR = 0x1004, NEAREST = 0x2600, LINEAR = 0x2601,
  FRAMEBUFFER = 0x8D40, RENDERBUFFER = 0x8D41, COLOR_ATTACHMENT0 = 0x8CE0,
  FRAMEBUFFER_COMPLETE = 0x8CD5,
  VERTEX_SHADER = 0x8B31, FRAGMENT_SHADER = 0x8B30,
  COMPILE_STATUS = 0x8B81, LINK_STATUS = 0x8B82, SHADER_TYPE = 0x8B4F, ATTACHED_SHADERS = 0x8B85,
  ACTIVE_UNIFORMS = 0x8B86,
  FLOAT_VEC2 = 0x8B50, FLOAT_VEC3 = 0x8B51, FLOAT_MAT4 = 0x8B5C,
}

-- The RGBA bytes of one pixel of the bound read framebuffer.
function gldefs.pixel(x, y)
  local p = gl.readPixels(x, y, 1, 1, gldefs.RGBA, gldefs.UNSIGNED_BYTE, 4)
  return {p[1], p[2], p[3], p[4]}
end

-- "r,g,b,a" of a pixel, for comparisons with readable failures.
function gldefs.rgba(x, y)
  return table.concat(gldefs.pixel(x, y), ",")
end

-- A framebuffer with a size x size RGBA texture as its colour, bound for drawing and reading;
-- returns the framebuffer and texture names.
function gldefs.offscreenTarget(size)
  local texture = gl._createTexture()
  gl._bindTexture(gldefs.TEXTURE_2D, texture)
  gl._texImage2D(gldefs.TEXTURE_2D, 0, gldefs.RGBA, size, size, 0, gldefs.RGBA, gldefs.UNSIGNED_BYTE, 0, {})
  local framebuffer = gl._createFramebuffer(0)
  gl._bindFramebuffer(gldefs.FRAMEBUFFER, framebuffer)
  gl.framebufferTexture2D(gldefs.FRAMEBUFFER, gldefs.COLOR_ATTACHMENT0, gldefs.TEXTURE_2D, texture, 0)
  gl.viewport(0, 0, size, size)
  return framebuffer, texture
end

return gldefs
