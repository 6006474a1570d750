-- demo_paths: travellers that find their own way. A carter sets out from the
-- well for the barn of the field north of the vale along the world's
-- gateway route, and at the vale's edge crosses into the field; a postman
-- walks round the house by the tile path and back again.
demo_paths = demo_paths or {}

demo_paths.field = "field"
-- The two ends of the postman's round, west and east of the house.
demo_paths.round = {{x = 28.5, y = 10.5}, {x = 38.5, y = 10.5}}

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

local function walk(area, name, to, speed)
  set_mover(area, name, {type = "path", x = to.x, y = to.y, z = to.z, speed = speed})
end

local function set_out(vale)
  local route = world_build_path("well", "barn")
  if not route or #route < 2 then return end
  carter.route = route
  local stretch = route[1].steps
  local first = stretch[1]
  add_sprite(vale, "carter", first.x, first.y, first.z)
  set_renderable(vale, "carter", figure("d8a838"))
  carter.goal = stretch[#stretch]
  walk(vale, "carter", carter.goal, 3)
  local parts = {}
  for _, entry in ipairs(route) do parts[#parts + 1] = entry.area .. " " .. #entry.steps end
  TRACE("demo paths: the carter sets out from the well for the barn by " .. table.concat(parts, ", ") .. " steps")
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
  open_field(vale)
  set_out(vale)
  go_round(vale)
end

function demo_paths.update(dt)
  local vale = demo_area.name
  if get_cur_area() ~= vale then return end
  if carter.goal and has_sprite(vale, "carter") and at(vale, "carter", carter.goal) then
    -- On into the next area of the route, at its first step, and on to the barn.
    local next_stretch = carter.route[2]
    local first, last = next_stretch.steps[1], next_stretch.steps[#next_stretch.steps]
    transfer_sprite(vale, "carter", next_stretch.area, first.x, first.y)
    walk(next_stretch.area, "carter", last, 3)
    carter.goal = nil
    TRACE("demo paths: the carter crossed from " .. vale .. " into " .. next_stretch.area)
  end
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
