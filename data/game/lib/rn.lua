-- rn: random choices drawn from the game's current random stream RN, so
-- that everything here follows the seeds the scripts give.
rn = rn or {}

-- A number between a and b.
function rn.uniform(a, b)
  return a + (b - a) * RN()
end

-- A whole number from a to b, both included. RN() can return exactly 1,
-- which would land one past b.
function rn.int(a, b)
  local n = b - a + 1
  local i = math.floor(RN() * n)
  if i >= n then i = n - 1 end
  return a + i
end

-- True with probability p.
function rn.chance(p)
  return RN() < p
end

-- One element of a sequence, nil for an empty one.
function rn.pick(list)
  if #list == 0 then return nil end
  return list[rn.int(1, #list)]
end

-- Shuffles a sequence in place (Fisher-Yates) and returns it.
function rn.shuffle(list)
  for i = #list, 2, -1 do
    local j = rn.int(1, i)
    list[i], list[j] = list[j], list[i]
  end
  return list
end

-- Runs f on a stream of its own seeded with `seed` and returns its results;
-- the stream in use before is restored even when f fails.
function rn.with_seed(seed, f, ...)
  RN_push_stream(seed)
  local results = table.pack(pcall(f, ...))
  RN_pop_stream()
  if not results[1] then error(results[2], 0) end
  return table.unpack(results, 2, results.n)
end
