-- memoize: remembers the results of a pure function per argument list, for
-- costly look-ups that scripts repeat every frame.
--
--   local cost, forget = memoize(path_cost)
--   cost("a", "b")   -- computed
--   cost("a", "b")   -- remembered
--   forget()         -- drops everything remembered

-- Stand-ins for the keys a table cannot hold.
local NIL, NAN, RESULT = {}, {}, {}

local function key_of(value)
  if value == nil then return NIL end
  if value ~= value then return NAN end
  return value
end

function memoize(f)
  local cache = {}
  local function remembered(...)
    local node = cache
    for i = 1, select("#", ...) do
      local key = key_of((select(i, ...)))
      local next_node = node[key]
      if not next_node then
        next_node = {}
        node[key] = next_node
      end
      node = next_node
    end
    local results = node[RESULT]
    if not results then
      results = table.pack(f(...))
      node[RESULT] = results
    end
    return table.unpack(results, 1, results.n)
  end
  local function forget() cache = {} end
  return remembered, forget
end
