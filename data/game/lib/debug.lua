-- debug: readable dumps of values for the log. Adds to Lua's own debug
-- library, whose traceback the engine uses, instead of replacing it.

-- The value as text; tables show their keys in a stable order, nested down
-- to `depth` levels (3 by default), and a table inside itself as "<cycle>".
function debug.show(value, depth, open)
  depth = depth or 3
  if type(value) == "string" then return string.format("%q", value) end
  if type(value) ~= "table" then return tostring(value) end
  open = open or {}
  if open[value] then return "<cycle>" end
  if depth <= 0 then return "{...}" end
  open[value] = true
  local parts = {}
  for _, k in ipairs(std.keys(value)) do
    local key = type(k) == "string" and k or "[" .. tostring(k) .. "]"
    parts[#parts + 1] = key .. " = " .. debug.show(value[k], depth - 1, open)
  end
  open[value] = nil
  return "{" .. table.concat(parts, ", ") .. "}"
end

-- Formatted log lines.
function debug.trace(format, ...)
  TRACE(string.format(format, ...))
end

function debug.warn(format, ...)
  WARN(string.format(format, ...))
end

-- Logs a warning with the script's traceback when the condition fails, and
-- returns the condition, so a script can go on in a safe way.
function debug.check(condition, message)
  if not condition then WARN("check failed: " .. tostring(message) .. "\n" .. debug.traceback()) end
  return condition
end
