-- bitops: flag sets kept in one number (block faces, door states), on top
-- of Lua's bit32 library.
bitops = bitops or {}

-- The mask of bit n, counted from 0.
function bitops.bit(n)
  return bit32.lshift(1, n)
end

-- True when every bit of the mask is set.
function bitops.has(flags, mask)
  return bit32.band(flags, mask) == mask
end

function bitops.set(flags, mask)
  return bit32.bor(flags, mask)
end

function bitops.clear(flags, mask)
  return bit32.band(flags, bit32.bnot(mask))
end

function bitops.toggle(flags, mask)
  return bit32.bxor(flags, mask)
end

-- The number of set bits.
function bitops.count(flags)
  local n = 0
  flags = bit32.band(flags, 0xFFFFFFFF)
  while flags ~= 0 do
    flags = bit32.band(flags, flags - 1)
    n = n + 1
  end
  return n
end

-- The lowest `width` bits (8 by default) as text of 0 and 1, highest first.
function bitops.to_binary(flags, width)
  local digits = {}
  for i = (width or 8) - 1, 0, -1 do
    digits[#digits + 1] = bit32.btest(flags, bit32.lshift(1, i)) and "1" or "0"
  end
  return table.concat(digits)
end
