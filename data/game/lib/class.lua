-- class: single-inheritance classes for the game's objects.
--
--   local Lantern = class()
--   function Lantern:init(colour) self.colour = colour end
--   local Torch = class(Lantern)
--   local t = Torch("e0a040")   -- runs Lantern.init through inheritance
--   t:is_a(Lantern)             -- true

local function is_a(self, klass)
  local c = getmetatable(self)
  while c do
    if c == klass then return true end
    c = c.super
  end
  return false
end

local function construct(klass, ...)
  local object = setmetatable({}, klass)
  if klass.init then klass.init(object, ...) end
  return object
end

function class(base)
  local klass = {super = base, is_a = is_a}
  klass.__index = klass
  -- Metamethods are looked up without inheritance, so copy the base's ones.
  if base then
    for k, v in pairs(base) do
      if type(k) == "string" and string.sub(k, 1, 2) == "__" and k ~= "__index" then klass[k] = v end
    end
  end
  return setmetatable(klass, {__index = base, __call = construct})
end
