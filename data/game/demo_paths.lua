-- demo_paths: travellers that find their own way. Once the guide's first
-- talk has been read (the story's step "well"; a game continued at that
-- step sets it going again), a carter sets out from the well for the barn
-- of the field north of the vale along the world's gateway route, waits
-- while the player stands in its way, and at the vale's edge crosses into
-- the field through the north gate, which swings open as it nears and shut
-- behind it; a postman walks round the house by the tile path and back again.
demo_paths = demo_paths or {}

demo_paths.field = "field"
-- The two ends of the postman's round, west and east of the house.
demo_paths.round = {{x = 28.5, y = 10.5}, {x = 38.5, y = 10.5}}
-- The story's step on which the carter is on its way; before it the carter
-- has not set out, after it the carter is at the barn.
demo_paths.carter_step = "well"
-- How many of its next steps the carter keeps clear of the player.
demo_paths.keep_clear = 2
-- The north gate opens while the carter is this near it, in this many
-- seconds; through it the carter walks on up the road beyond the vale's
-- edge before it comes into the field, clear of the swinging leaves.
demo_paths.gate_near = 5
demo_paths.beyond = 4
demo_paths.gate_swing_time = 1

local function figure(body)
  return {type = "physics", shadow_alpha = 1, base = {type = "union", renderables = {
    {type = "cube", color = body, radius_x = 0.2, radius_y = 0.25, radius_z = 0.55, center_z = -0.55},
    {type = "cube", color = "e8c8a0", radius_x = 0.15, radius_y = 0.15, radius_z = 0.15, center_z = -1.25},
  }}}
end

local function ground(area, x, y) return get_drop_altitude(area, x, y, -10) end

-- Whether the sprite stands at the point, height aside.
local function at(area, name, point)
  local body = get_sprite_particle(area, name)
  return math.abs(body.p_x - point.x) < 0.05 and math.abs(body.p_y - point.y) < 0.05
end

-- The field: level grass north of the vale, with its barn.
local function open_field(vale)
  local field = demo_paths.field
  open_area(field, 20, 20)
  add_terrain(field, "ground", {init_altitude = 0, texture = "data/terrain/grass.png"})
  last_terrain_added(field)
  set_area_neighbour(vale, "n", field)
  set_area_neighbour(field, "s", vale)
  -- Its places come from "world/field/places.dat" when there is one (the
  -- build packs it): laid out again, the barn would be there twice.
  if next(get_places(field)) == nil then
    add_place(field, "barn")
    set_place_tile(field, "barn", 10, 6, 0, true)
  end
  -- The route is found on the world's gateway graph, which the build packs
  -- (tools/gen/gen_gateways.cpp). Loose files are the ones being worked on:
  -- saving an area writes them and merges its gateways into the graph.
  if get_commandline_args("-transparent") then
    area_save(vale)
    area_save(field)
  end
end

local carter = {}
local postman = {leg = 1}
-- How far the north gate stands open, from 0 (shut) to 1.
local gate = {open = 0}

local function walk(area, name, to, speed)
  set_mover(area, name, {type = "path", x = to.x, y = to.y, z = to.z, speed = speed})
end

-- The route is searched as the vale opens; the carter waits for the story.
local function find_route()
  local route = world_build_path("well", "barn")
  if not route or #route < 2 then return end
  carter.route = route
  local parts = {}
  for _, entry in ipairs(route) do parts[#parts + 1] = entry.area .. " " .. #entry.steps end
  carter.told = table.concat(parts, ", ") .. " steps"
  TRACE("demo paths: the route from the well to the barn is " .. carter.told)
end

-- The carter walks on along the tile path from where it stands; `path`
-- is the same path the mover finds, so its steps tell what lies ahead.
local function walk_on(vale)
  local body = get_sprite_particle(vale, "carter")
  local goal = carter.goal
  carter.path = area_build_path(vale, body.p_x, body.p_y, body.p_z, goal.x, goal.y, goal.z)
  walk(vale, "carter", goal, 3)
end

local function set_out(vale)
  local stretch = carter.route[1].steps
  local first = stretch[1]
  add_sprite(vale, "carter", first.x, first.y, first.z)
  set_renderable(vale, "carter", figure("d8a838"))
  set_pick(vale, "carter", true)
  carter.goal = stretch[#stretch]
  carter.walking = true
  walk_on(vale)
  TRACE("demo paths: the carter sets out from the well for the barn by " .. carter.told)
end

-- Whether the player stands on one of the carter's next steps after its
-- path's step `at`.
local function in_the_way(vale, at)
  local p = get_sprite_particle(vale, "player")
  if not p then return false end
  local px, py = math.floor(p.p_x), math.floor(p.p_y)
  for i = at + 1, math.min(at + demo_paths.keep_clear, #carter.path) do
    local s = carter.path[i]
    if math.floor(s.x) == px and math.floor(s.y) == py then return true end
  end
  return false
end

-- The carter comes to each step of its path in turn (the mover stands it
-- on the step for a frame): with the player on one of the next, it stops
-- there until the player steps away.
local function mind_the_player(vale)
  local body = get_sprite_particle(vale, "carter")
  local at
  for i, s in ipairs(carter.path or {}) do
    if math.abs(body.p_x - s.x) < 0.05 and math.abs(body.p_y - s.y) < 0.05 then at = i end
  end
  if not at then return end
  local blocked = in_the_way(vale, at)
  if blocked and carter.walking then
    set_mover(vale, "carter")
    carter.walking = false
    TRACE("demo paths: the carter waits for the player to step out of its way")
  elseif not blocked and not carter.walking then
    carter.walking = true
    walk_on(vale)
    TRACE("demo paths: the carter goes on")
  end
end

-- The north gate swings toward open while the carter is near it in the
-- vale, and toward shut otherwise; its look follows (game/demo_props.lua).
local function swing_gate(vale, dt)
  if not (demo_props and demo_props.open_gate and has_sprite(vale, "north_gate")) then return end
  local near = has_sprite(vale, "carter") and
               sprite_sprite_distance(vale, "carter", "north_gate") <= demo_paths.gate_near
  local to = near and 1 or 0
  if gate.open == to then return end
  if gate.open == 0 then TRACE("demo paths: the north gate opens for the carter") end
  if gate.open == 1 then TRACE("demo paths: the north gate swings shut behind the carter") end
  local step = dt / demo_paths.gate_swing_time
  gate.open = near and math.min(1, gate.open + step) or math.max(0, gate.open - step)
  demo_props.open_gate(vale, gate.open)
  if gate.open == 1 then TRACE("demo paths: the north gate stands open") end
  if gate.open == 0 then TRACE("demo paths: the north gate is shut") end
end

-- Where the carter is in the story: "waiting" to set out, "on the way"
-- through the vale, or "gone" through the gate to the barn.
function demo_paths.carter()
  if carter.crossed then return "gone" end
  if has_sprite(demo_area.name, "carter") then return "on the way" end
  local step = demo_story and demo_story.step()
  for _, s in ipairs(step and demo_story.steps or {}) do
    if s == step then return "waiting" end
    if s == demo_paths.carter_step then return "gone" end
  end
  return "waiting"
end

local function go_round(vale)
  local from = demo_paths.round[1]
  add_sprite(vale, "postman", from.x, from.y, ground(vale, from.x, from.y))
  set_renderable(vale, "postman", figure("3c9c5a"))
  local to = demo_paths.round[2]
  local path = area_build_path(vale, from.x, from.y, 0, to.x, to.y, ground(vale, to.x, to.y))
  TRACE("demo paths: round the house is " .. #path .. " steps")
  postman.leg = 2
  walk(vale, "postman", {x = to.x, y = to.y, z = ground(vale, to.x, to.y)}, 3)
end

function demo_paths.place(vale)
  carter = {}
  gate = {open = 0}
  open_field(vale)
  find_route()
  go_round(vale)
end

function demo_paths.update(dt)
  local vale = demo_area.name
  if get_cur_area() ~= vale then return end
  if carter.route and not carter.goal and demo_story and demo_story.step() == demo_paths.carter_step then
    set_out(vale)
  end
  if carter.goal and not carter.through and has_sprite(vale, "carter") then mind_the_player(vale) end
  if carter.goal and not carter.through and has_sprite(vale, "carter") and at(vale, "carter", carter.goal) then
    local g = carter.goal
    carter.through = {x = g.x, y = g.y - demo_paths.beyond, z = g.z}
    set_mover(vale, "carter", {type = "line", x = g.x, y = carter.through.y, z = g.z, speed = 3,
                               disable_altitude = true})
  end
  if carter.through and has_sprite(vale, "carter") and at(vale, "carter", carter.through) then
    -- On into the next area of the route, at its first step, and on to the barn.
    local next_stretch = carter.route[2]
    local first, last = next_stretch.steps[1], next_stretch.steps[#next_stretch.steps]
    transfer_sprite(vale, "carter", next_stretch.area, first.x, first.y)
    walk(next_stretch.area, "carter", last, 3)
    carter.crossed = true
    TRACE("demo paths: the carter crossed from " .. vale .. " into " .. next_stretch.area)
  end
  swing_gate(vale, dt)
  if has_sprite(vale, "postman") then
    local to = demo_paths.round[postman.leg]
    if at(vale, "postman", to) then
      TRACE("demo paths: the postman went round the house to its " .. (postman.leg == 2 and "east" or "west") .. " side")
      postman.leg = 3 - postman.leg
      local back = demo_paths.round[postman.leg]
      walk(vale, "postman", {x = back.x, y = back.y, z = ground(vale, back.x, back.y)}, 3)
    end
  end
end

-- Placed when the vale opens, not when an open vale is made current again.
local open = demo_area.open
demo_area.open = function()
  local fresh = not is_area_open(demo_area.name)
  open()
  if fresh then demo_paths.place(demo_area.name) end
end

local update = explore.update or function() end
explore.update = function(dt)
  update(dt)
  demo_paths.update(dt)
end
