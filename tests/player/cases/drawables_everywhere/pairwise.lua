-- A pairwise covering table: rows of values, one of each axis, in which every value of an axis
-- meets every value of every other axis in some row, far fewer rows than the full product.
--
-- Pairs of two axes may be left out (`free`): their values meet as the table happens to place
-- them, spread evenly, with no row added for them.
--
-- In-parameter-order growth, deterministic: the two largest axes whose pairs are wanted start as
-- their full product;
-- each further axis then gives every row the value that covers the most pairs still uncovered
-- with the values the row has (ties to the value whose pairs with them are the fewest so far, so
-- that the rows spread evenly over the pairs and no two axes move in step; then to the value
-- used least, then to the first), and a row is added for each pair that is still uncovered after
-- that. The product of the two largest axes
-- whose pairs are wanted is a lower bound of any such table, and with small further axes it is
-- what this one takes.
local pairwise = {}

-- axes: a list of counts of values; free: a list of pairs of axes ({i, j}) whose values need not
-- meet. Returns a list of rows, each a list of value indices (1 to the axis's count), in the
-- order of the axes.
local function freeSet(free)
  local set = {}
  for _, pair in ipairs(free or {}) do
    set[pair[1] .. "," .. pair[2]], set[pair[2] .. "," .. pair[1]] = true, true
  end
  return set
end

function pairwise.cover(axes, free)
  local loose = freeSet(free)
  local order = {}
  for i = 1, #axes do order[i] = i end
  table.sort(order, function(a, b)
    if axes[a] ~= axes[b] then return axes[a] > axes[b] end
    return a < b
  end)
  -- The two that start: the largest product of a wanted pair.
  local bi, bj, best = 1, 2, -1
  for i = 1, #order do
    for j = i + 1, #order do
      local a, b = order[i], order[j]
      if not loose[a .. "," .. b] and axes[a] * axes[b] > best then bi, bj, best = i, j, axes[a] * axes[b] end
    end
  end
  if #order >= 2 then
    local a, b = order[bi], order[bj]
    table.remove(order, bj)
    table.remove(order, bi)
    table.insert(order, 1, b)
    table.insert(order, 1, a)
  end
  local rows = {}
  local first, second = order[1], order[2] or order[1]
  for a = 1, axes[first] do
    for b = 1, (order[2] and axes[second] or 1) do
      local row = {}
      row[first] = a
      if order[2] then row[second] = b end
      rows[#rows + 1] = row
    end
  end
  local covered, seen = {}, {}
  local function key(i, vi, j, vj)
    if i > j then i, vi, j, vj = j, vj, i, vi end
    return ((i * 64 + j) * 4096 + vi) * 4096 + vj
  end
  for n = 3, #order do
    local axis = order[n]
    local done = {}
    for m = 1, n - 1 do done[m] = order[m] end
    local used = {}
    for v = 1, axes[axis] do used[v] = 0 end
    local function gain(row, v)
      local count = 0
      for _, other in ipairs(done) do
        if row[other] and not loose[other .. "," .. axis] and not covered[key(other, row[other], axis, v)] then
          count = count + 1
        end
      end
      return count
    end
    local function crowd(row, v)
      local count = 0
      for _, other in ipairs(done) do
        if row[other] then count = count + (seen[key(other, row[other], axis, v)] or 0) end
      end
      return count
    end
    local function take(row, v)
      row[axis] = v
      used[v] = used[v] + 1
      for _, other in ipairs(done) do
        if row[other] then
          local k = key(other, row[other], axis, v)
          covered[k] = true
          seen[k] = (seen[k] or 0) + 1
        end
      end
    end
    for _, row in ipairs(rows) do
      local best, bestGain, bestCrowd = 1, -1, math.huge
      for v = 1, axes[axis] do
        local g, c = gain(row, v), crowd(row, v)
        if g > bestGain or (g == bestGain and (c < bestCrowd or (c == bestCrowd and used[v] < used[best]))) then
          best, bestGain, bestCrowd = v, g, c
        end
      end
      take(row, best)
    end
    -- Pairs the existing rows could not take get rows of their own (the other axes given before
    -- take their first value; the ones to come choose theirs in their passes).
    for _, other in ipairs(done) do
      for vo = 1, loose[other .. "," .. axis] and 0 or axes[other] do
        for v = 1, axes[axis] do
          if not covered[key(other, vo, axis, v)] then
            local row = {}
            for _, d in ipairs(done) do row[d] = d == other and vo or 1 end
            take(row, v)
            rows[#rows + 1] = row
          end
        end
      end
    end
  end
  return rows
end

-- The pairs of values of the axes (counts) that no row of the table holds, the free pairs of
-- axes aside: {axis, value, axis, value} each; empty for a covering table.
function pairwise.missing(axes, rows, free)
  local loose = freeSet(free)
  local seen = {}
  for _, row in ipairs(rows) do
    for i = 1, #axes do
      for j = i + 1, #axes do
        seen[table.concat({i, row[i], j, row[j]}, ",")] = true
      end
    end
  end
  local missing = {}
  for i = 1, #axes do
    for j = i + 1, #axes do
      for vi = 1, loose[i .. "," .. j] and 0 or axes[i] do
        for vj = 1, axes[j] do
          if not seen[table.concat({i, vi, j, vj}, ",")] then missing[#missing + 1] = {i, vi, j, vj} end
        end
      end
    end
  end
  return missing
end

return pairwise
