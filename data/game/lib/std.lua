-- std: small table, string and number helpers that every other script uses.
std = std or {}

-- A new table with the same keys and values (one level deep).
function std.copy(t)
  local out = {}
  for k, v in pairs(t) do out[k] = v end
  return out
end

-- A copy of nested tables; a table met twice is copied once, so shared
-- parts and cycles survive the copy.
function std.deep_copy(value, seen)
  if type(value) ~= "table" then return value end
  seen = seen or {}
  if seen[value] then return seen[value] end
  local out = {}
  seen[value] = out
  for k, v in pairs(value) do out[std.deep_copy(k, seen)] = std.deep_copy(v, seen) end
  return out
end

-- Copies the fields of `from` into `into` (later values win) and returns `into`.
function std.merge(into, from)
  for k, v in pairs(from) do into[k] = v end
  return into
end

-- The keys of a table in a stable order: numbers first by value, then the
-- rest by their text, so logs and saved listings do not change between runs.
function std.keys(t)
  local keys = {}
  for k in pairs(t) do keys[#keys + 1] = k end
  table.sort(keys, function(a, b)
    local na, nb = type(a) == "number", type(b) == "number"
    if na ~= nb then return na end
    if na then return a < b end
    return tostring(a) < tostring(b)
  end)
  return keys
end

-- The number of pairs, for tables that are not sequences.
function std.count(t)
  local n = 0
  for _ in pairs(t) do n = n + 1 end
  return n
end

function std.contains(list, value)
  for _, v in ipairs(list) do
    if v == value then return true end
  end
  return false
end

function std.map(list, f)
  local out = {}
  for i, v in ipairs(list) do out[i] = f(v) end
  return out
end

function std.filter(list, keep)
  local out = {}
  for _, v in ipairs(list) do
    if keep(v) then out[#out + 1] = v end
  end
  return out
end

-- The pieces of `text` between the occurrences of `separator` (plain text,
-- not a pattern); empty pieces are kept.
function std.split(text, separator)
  local pieces, start = {}, 1
  if separator == "" then return {text} end
  while true do
    local at, stop = string.find(text, separator, start, true)
    if not at then break end
    pieces[#pieces + 1] = string.sub(text, start, at - 1)
    start = stop + 1
  end
  pieces[#pieces + 1] = string.sub(text, start)
  return pieces
end

function std.trim(text)
  return (string.gsub(text, "^%s*(.-)%s*$", "%1"))
end

function std.clamp(x, low, high)
  if x < low then return low end
  if x > high then return high end
  return x
end

function std.lerp(a, b, t)
  return a + (b - a) * t
end

-- Halves round away from zero.
function std.round(x)
  if x >= 0 then return math.floor(x + 0.5) end
  return -math.floor(-x + 0.5)
end
