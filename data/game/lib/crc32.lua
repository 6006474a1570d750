-- crc32: the common 32-bit cyclic redundancy check (reflected polynomial
-- 0xEDB88320), to fingerprint script data and spot changed save contents.
crc32 = crc32 or {}

local remainders = {}
for i = 0, 255 do
  local c = i
  for _ = 1, 8 do
    if bit32.band(c, 1) == 1 then
      c = bit32.bxor(0xEDB88320, bit32.rshift(c, 1))
    else
      c = bit32.rshift(c, 1)
    end
  end
  remainders[i] = c
end

-- Continues the check value `crc` (0 to start) over the bytes of `text`, so
-- a long text can be checked in pieces.
function crc32.update(crc, text)
  crc = bit32.bnot(crc)
  for i = 1, #text do
    local index = bit32.band(bit32.bxor(crc, string.byte(text, i)), 0xFF)
    crc = bit32.bxor(remainders[index], bit32.rshift(crc, 8))
  end
  return bit32.bnot(crc)
end

function crc32.of(text)
  return crc32.update(0, text)
end

-- Eight lower-case hex digits.
function crc32.hex(text)
  return string.format("%08x", crc32.of(text))
end
