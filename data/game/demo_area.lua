-- demo_area: the demo game's own area, "vale": 49 by 49 tiles with a few
-- named places, a trigger at the well that tells the log when the player
-- walks in, and the sprites that live there. A new game opens it and makes
-- it current. Its places come from "world/vale/places.dat" when the area
-- has been saved before (the build packs the file, saved as a transparent
-- run saves it); otherwise they are laid out here, and in a
-- transparent run (loose files in the working folder) the area is saved at
-- once, so the next opening restores them.
demo_area = demo_area or {}

demo_area.name = "vale"
demo_area.size = 49

-- Places: a name and the tiles a fill or single tiles make.
local layout = {
  {name = "well", tiles = {{24, 24}, {25, 24}, {24, 25}, {25, 25}}},
  {name = "gate", tiles = {{24, 0}, {25, 0}}},
  {name = "meadow", fill = {10, 10}, ring = {lo = 6, hi = 14}},
}

local function lay_out_places(area)
  for _, p in ipairs(layout) do
    add_place(area, p.name)
    for _, t in ipairs(p.tiles or {}) do set_place_tile(area, p.name, t[1], t[2], 0, true) end
    if p.fill then
      -- A ring of tiles bounds the fill; the inside is then filled up to it.
      local lo, hi = p.ring.lo, p.ring.hi
      for i = lo, hi do
        for _, t in ipairs({{i, lo}, {i, hi}, {lo, i}, {hi, i}}) do set_place_tile(area, p.name, t[1], t[2], 0, true) end
      end
      fill_place_tiles(area, p.name, p.fill[1], p.fill[2], 0, true)
    end
  end
end

-- The sprites of the vale, where the sprite functions are there to add them.
local sprites = {
  {name = "player", x = 24.5, y = 2.5, z = 0},
  {name = "keeper", x = 26.5, y = 24.5, z = 0},
  {name = "crow", x = 12.5, y = 12.5, z = 0},
}

local inside = {}

-- Functions of the area's name that other scripts run to place their own in
-- the vale once it has opened; not when an open vale is made current again.
demo_area.on_open = demo_area.on_open or {}

function demo_area.open()
  local area = demo_area.name
  if is_area_open(area) then
    set_cur_area(area)
    return
  end
  open_world()
  open_area(area, demo_area.size, demo_area.size)
  -- The house stands east of the road; its roof cuts away when the player goes in.
  if house then house.add(area) end
  -- The ground: hills around a pond (game/terrain.lua).
  if terrain then terrain.add(area) end
  world = world or {}
  world[area] = world[area] or {}
  world[area].triggers = world[area].triggers or {}
  world[area].data = world[area].data or {visits = 0}
  world[area].data.visits = world[area].data.visits + 1

  -- The well stands on its tiles; the player reaches it on the tiles round it.
  add_trigger(area, "well", {type = "box", ulc_x = 23, ulc_y = 23, brc_x = 27, brc_y = 27,
                             event_type = "at_well", player_only = true})
  add_trigger(area, "gate", {type = "tile", center_x = 24.5, center_y = 0.5, center_z = 0, event_type = "at_gate"})
  if add_sprite then
    for _, s in ipairs(sprites) do add_sprite(area, s.name, s.x, s.y, s.z) end
  end
  set_cur_area(area)
  -- Laid once the vale is current: the stone reads the ground's altitudes there.
  if terrain then terrain.pave(area, "road", terrain.road) end

  if next(get_places(area)) == nil then
    lay_out_places(area)
    -- Loose files are the ones being worked on: keep what was laid out.
    if get_commandline_args("-transparent") then demo_area.save() end
  end
  TRACE("demo area: " .. area .. " is open with its places")
  for _, place in ipairs(demo_area.on_open) do place(area) end
end

function demo_area.save()
  local area = demo_area.name
  area_save(area)
  world_save()
  area_save_table_version(area)
end

-- Logs each event the player's triggers report as the player walks into them.
function demo_area.update(dt)
  if not scan_event_triggers or get_cur_area() ~= demo_area.name then return end
  local now = {}
  for _, event in ipairs(scan_event_triggers(demo_area.name, "player") or {}) do
    now[event] = true
    if not inside[event] then
      TRACE("demo area: the player entered " .. event)
      if event == "at_well" and demo_story then demo_story.reached("well") end
    end
  end
  inside = now
end

local update = explore.update or function() end
explore.update = function(dt)
  update(dt)
  demo_area.update(dt)
end

-- A new game starts in the vale.
if title and title.new_game then
  local new_game = title.new_game
  title.new_game = function(...)
    new_game(...)
    demo_area.open()
  end
end
