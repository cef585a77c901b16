-- Pictures read back from the frame buffer, the plane maps that say where a picture's pixels land
-- in a context, and the comparison of a picture drawn in a context with the plain one as the
-- context maps it.
local T = require "playertest"

local pixels = {}

-- ---------------------------------------------------------------------------------------------
-- Plane maps: 3 x 3 matrices {a, b, c, d, e, f, g, h, i} taking (x, y) to
-- ((a x + b y + c) / w, (d x + e y + f) / w) with w = g x + h y + i (affine maps have g = h = 0).

function pixels.affine(a, b, c, d, e, f) return {a, b, c, d, e, f, 0, 0, 1} end
function pixels.identity() return pixels.affine(1, 0, 0, 0, 1, 0) end
function pixels.translation(x, y) return pixels.affine(1, 0, x, 0, 1, y) end

-- m after n: the map that applies n, then m.
function pixels.compose(m, n)
  local out = {}
  for r = 0, 2 do
    for c = 0, 2 do
      out[r * 3 + c + 1] = m[r * 3 + 1] * n[c + 1] + m[r * 3 + 2] * n[3 + c + 1] + m[r * 3 + 3] * n[6 + c + 1]
    end
  end
  return out
end

function pixels.invert(m)
  local a, b, c, d, e, f, g, h, i = unpack(m)
  local A, B, C = e * i - f * h, -(d * i - f * g), d * h - e * g
  local det = a * A + b * B + c * C
  assert(math.abs(det) > 1e-12, "a plane map that cannot be inverted")
  return {A / det, -(b * i - c * h) / det, (b * f - c * e) / det,
          B / det, (a * i - c * g) / det, -(a * f - c * d) / det,
          C / det, -(a * h - b * g) / det, (a * e - b * d) / det}
end

function pixels.apply(m, x, y)
  local w = m[7] * x + m[8] * y + m[9]
  return (m[1] * x + m[2] * y + m[3]) / w, (m[4] * x + m[5] * y + m[6]) / w
end

-- How far, at most, the map moves a point when the point moves by one unit, about (x, y).
function pixels.stretch(m, x, y)
  local x0, y0 = pixels.apply(m, x, y)
  local x1, y1 = pixels.apply(m, x + 1, y)
  local x2, y2 = pixels.apply(m, x, y + 1)
  return math.max(math.sqrt((x1 - x0) ^ 2 + (y1 - y0) ^ 2), math.sqrt((x2 - x0) ^ 2 + (y2 - y0) ^ 2))
end

-- ---------------------------------------------------------------------------------------------
-- Pictures: {x, y, w, h, bytes} - the frame-buffer box from pixel (x, y), w x h, its bytes r, g,
-- b, a row by row from the bottom: a string for the pictures kept (a hundred of them as tables
-- would hold hundreds of megabytes), the table the frame buffer gave for one compared at once.

function pixels.grab(x, y, w, h)
  return {x = x, y = y, w = w, h = h, bytes = T.region(x, y, w, h)}
end

function pixels.keep(picture)
  local bytes, parts = picture.bytes, {}
  if type(bytes) == "string" then return picture end
  for i = 1, picture.w * picture.h * 4, 4096 do
    parts[#parts + 1] = string.char(unpack(bytes, i, math.min(i + 4095, picture.w * picture.h * 4)))
  end
  return {x = picture.x, y = picture.y, w = picture.w, h = picture.h, bytes = table.concat(parts)}
end

-- A picture's bytes as a table (1-based, r, g, b, a a pixel).
local function bytesOf(picture)
  local bytes = picture.bytes
  if type(bytes) == "table" then return bytes end
  local out, n = {}, #bytes
  for i = 1, n, 4096 do
    local part = {bytes:byte(i, math.min(i + 4095, n))}
    for k = 1, #part do out[i + k - 1] = part[k] end
  end
  return out
end
pixels.bytesOf = bytesOf

-- The number of pixels of a picture with a channel above `level`, and the box they span
-- ({left, right, bottom, top} in the picture's pixels, nil without any).
function pixels.ink(picture, level)
  level = level or 24
  local count, box = 0, nil
  local b, w = bytesOf(picture), picture.w
  for j = 0, picture.h - 1 do
    for i = 0, w - 1 do
      local k = (j * w + i) * 4
      if b[k + 1] > level or b[k + 2] > level or b[k + 3] > level then
        count = count + 1
        if box then
          if i < box[1] then box[1] = i end
          if i > box[2] then box[2] = i end
          if j > box[4] then box[4] = j end
        else
          box = {i, i, j, j}
        end
      end
    end
  end
  return count, box
end

-- ---------------------------------------------------------------------------------------------
-- The comparison.
--
-- plain: the plain picture, whose pixel (i, j) shows the plain point (plain.x + i + 0.5, plain.y +
-- j + 0.5). The expected picture at a frame-buffer pixel q of the context: the scene's frame map
-- gives the weight w the scene is shown with at q and the pixel f of its own frame it shows there
-- (w = 1 and f = q for a scene drawn plainly); the context's map (plain point to frame pixel)
-- taken back gives the plain point p that f shows; the plain picture's colours about p, times
-- the colour factor, times w, are what q may show. Where the context clips, p outside the clip
-- (a plain point in the clip's terms, see clip below) is black.
--
-- got: the picture the context drew (a box of the frame buffer). Two counts:
--   wrong    pixels whose colour is outside what the plain picture's colours about p allow (a
--            channel more than `tolerance` below the lowest or above the highest, each times the
--            factors);
--   missing  pixels where the plain picture has ink at p (a channel above 20 after the factors)
--            and the context's picture has none of it within a pixel, or the frame map's doubt
--            (under half of it).
-- cell: {map = plane map, frame = scene frame map or nil (weights, xs, ys: arrays over the
--        frame buffer's pixels, width pixels a row), factor = {r, g, b}, overlap = how much
--        of full ink may show through faded parts (see the cascading state),
--        clip = function(px, py) -> distance inside the clip (negative outside) or nil,
--        slack = extra pixels of doubt in the frame map, onlyInside = compare only where p lies
--        inside the plain picture}
-- Returns nil when the picture shows the plain one, else what is wrong; and the count of pixels
-- with ink expected (a cell that expects none compares nothing).
function pixels.compare(plain, got, cell, tolerance)
  tolerance = tolerance or 40
  local inverse = pixels.invert(cell.map)
  local m1, m2, m3, m4, m5, m6, m7, m8, m9 = unpack(inverse)
  local frame = cell.frame
  local weights, xs, ys, frameWidth
  if frame then weights, xs, ys, frameWidth = frame.weights, frame.xs, frame.ys, frame.width end
  local fr, fg, fb = cell.factor[1], cell.factor[2], cell.factor[3]
  -- Light that may show through from under faded parts, per channel.
  local over = (cell.overlap or 0) * 255
  local orr, og, ob = over * fr, over * fg, over * fb
  -- How far about p to look: a frame pixel of doubt (anti-aliased edges), more for a scene frame
  -- map read from pictures, in plain pixels.
  local cx, cy = got.x + got.w / 2, got.y + got.h / 2
  local doubt = (1 + (cell.slack or 0)) * pixels.stretch(inverse, cx, cy)
  local radius = math.max(1, math.floor(doubt + 0.5))
  local pw, ph, px0, py0 = plain.w, plain.h, plain.x, plain.y
  local pb = plain.bytes
  if type(pb) ~= "string" then pb = pixels.keep(plain).bytes end
  local byte = string.byte
  local gw, gh, gx, gy = got.w, got.h, got.x, got.y
  local gb = bytesOf(got)
  local clip = cell.clip
  local onlyInside = cell.onlyInside
  local band = radius + 1
  -- Where the frame map has doubt, the context's ink may stand that far off too.
  local reach = 1 + math.ceil(cell.slack or 0)
  local wrong, missing, expected = 0, 0, 0
  for j = 0, gh - 1 do
    for i = 0, gw - 1 do
      local weight, fx, fy = 1, gx + i + 0.5, gy + j + 0.5
      if frame then
        local q = (gy + j) * frameWidth + gx + i
        weight, fx, fy = weights[q], xs[q], ys[q]
      end
      local k = (j * gw + i) * 4
      local r, g, b = gb[k + 1], gb[k + 2], gb[k + 3]
      if weight < 0.25 then
        -- Where the scene barely shows, only little of anything it draws may.
        local limit = weight * 255 + tolerance
        if r > limit or g > limit or b > limit then wrong = wrong + 1 end
      else
        local w = m7 * fx + m8 * fy + m9
        local px, py = (m1 * fx + m2 * fy + m3) / w, (m4 * fx + m5 * fy + m6) / w
        local pi, pj = math.floor(px - px0), math.floor(py - py0)
        if not onlyInside or (pi >= radius and pj >= radius and pi < pw - radius and pj < ph - radius) then
          local inside, edge = true, false
          if clip then
            local d = clip(px, py)
            if d < -band then inside = false elseif d < band then edge = true end
          end
          -- What the plain picture shows at p, then (only where the context's pixel is not
          -- that) the range about p.
          local er, eg, eb = 0, 0, 0
          if inside and not edge and pi >= 0 and pi < pw and pj >= 0 and pj < ph then
            local vr, vg, vb = byte(pb, (pj * pw + pi) * 4 + 1, (pj * pw + pi) * 4 + 3)
            er, eg, eb = vr * fr * weight, vg * fg * weight, vb * fb * weight
          end
          local close = r >= er - tolerance and r <= er + orr * weight + tolerance and g >= eg - tolerance
              and g <= eg + og * weight + tolerance and b >= eb - tolerance and b <= eb + ob * weight + tolerance
          if not close and inside then
            local lr, lg, lb, hr, hg, hb = 255, 255, 255, 0, 0, 0
            for nj = pj - radius, pj + radius do
              for ni = pi - radius, pi + radius do
                local vr, vg, vb = 0, 0, 0
                if ni >= 0 and ni < pw and nj >= 0 and nj < ph then
                  vr, vg, vb = byte(pb, (nj * pw + ni) * 4 + 1, (nj * pw + ni) * 4 + 3)
                end
                if vr < lr then lr = vr end
                if vr > hr then hr = vr end
                if vg < lg then lg = vg end
                if vg > hg then hg = vg end
                if vb < lb then lb = vb end
                if vb > hb then hb = vb end
              end
            end
            if edge then lr, lg, lb = 0, 0, 0 end
            close = r >= lr * fr * weight - tolerance and r <= (hr * fr + orr) * weight + tolerance
                and g >= lg * fg * weight - tolerance and g <= (hg * fg + og) * weight + tolerance
                and b >= lb * fb * weight - tolerance and b <= (hb * fb + ob) * weight + tolerance
          end
          if not close then wrong = wrong + 1 end
          local strongest = er
          if eg > strongest then strongest = eg end
          if eb > strongest then strongest = eb end
          if strongest > 20 then
            expected = expected + 1
            -- Missing: none of it within a pixel of here.
            local best = r
            if g > best then best = g end
            if b > best then best = b end
            if best < strongest / 2 then
              for nj = math.max(0, j - reach), math.min(gh - 1, j + reach) do
                for ni = math.max(0, i - reach), math.min(gw - 1, i + reach) do
                  local n = (nj * gw + ni) * 4
                  local v = gb[n + 1]
                  if gb[n + 2] > v then v = gb[n + 2] end
                  if gb[n + 3] > v then v = gb[n + 3] end
                  if v > best then best = v end
                end
              end
              if best < strongest / 2 then missing = missing + 1 end
            end
          end
        end
      end
    end
  end
  local limit = 6 + expected * 0.05
  if wrong + missing <= limit then return nil, expected end
  return string.format("%d pixels wrong, %d missing (of %d with ink expected)", wrong, missing, expected), expected
end

return pixels
