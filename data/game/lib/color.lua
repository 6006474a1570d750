-- color: colours as tables {r, g, b, a} of numbers from 0 to 1, read from
-- and written to the hex text ("rrggbb" or "rrggbbaa") the game's data uses.
color = color or {}

-- nil for text that is not 6 or 8 hex digits (a leading "#" is allowed).
function color.from_hex(text)
  text = string.gsub(text, "^#", "")
  if not (#text == 6 or #text == 8) or string.find(text, "[^%x]") then return nil end
  local function channel(i) return tonumber(string.sub(text, i, i + 1), 16) / 255 end
  return {r = channel(1), g = channel(3), b = channel(5), a = #text == 8 and channel(7) or 1}
end

-- Six digits for an opaque colour, eight otherwise.
function color.to_hex(c)
  local function byte(x) return math.floor(std.clamp(x, 0, 1) * 255 + 0.5) end
  local text = string.format("%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b))
  if c.a and c.a < 1 then text = text .. string.format("%02x", byte(c.a)) end
  return text
end

function color.lerp(c1, c2, t)
  return {
    r = std.lerp(c1.r, c2.r, t),
    g = std.lerp(c1.g, c2.g, t),
    b = std.lerp(c1.b, c2.b, t),
    a = std.lerp(c1.a or 1, c2.a or 1, t),
  }
end

-- Brighter for a factor above 1, darker below; the alpha stays.
function color.scale(c, factor)
  return {
    r = std.clamp(c.r * factor, 0, 1),
    g = std.clamp(c.g * factor, 0, 1),
    b = std.clamp(c.b * factor, 0, 1),
    a = c.a or 1,
  }
end
