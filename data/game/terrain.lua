-- terrain: the demo's ground. The hills' altitudes come from the altimap the
-- build writes (tools/gen/gen_terrain.cpp), their look from here; the pond is
-- flat water at altitude 0 that shows, and blocks the way, where the ground
-- dips below it (z grows downward, so the hills lie at negative altitudes).
-- Stone is laid over the ground in rectangles of tiles: the road from the
-- gate down to the well, and the yard before the house (game/demo_sound.lua).
terrain = terrain or {}

terrain.ground = {
  texture = "data/terrain/grass.png",
  -- Pale on the hilltops, lush in the hollows and along the water.
  min_altitude = -4, min_color = "d8e0a0",
  max_altitude = 0.5, max_color = "5a8a40",
  step_sample = "grass",
  -- A faint ripple over the ground above the waterline.
  filter_bump_flag = true, filter_bump_prelimit = -0.3, filter_bump_amp = 0.06, filter_bump_freq = 0.7,
}

terrain.pond = {
  texture = "data/terrain/water.png",
  init_altitude = 0,
  min_altitude = 0, max_altitude = 0, min_color = "80b0e0",
  transparent_flag = true, transparent_alpha = 0.7,
  blocking_flag = true,
  step_sample = "water",
  drift_rate_x = 0.03, drift_rate_y = 0.012,
}

-- Stone laid on the ground: a terrain of its own, a little above the ground
-- on its tiles and far below it everywhere but on two rings of tiles around
-- them, where it lies just under the ground. Drawn, a tile leans toward a
-- lower neighbour lying clear of the ground, and the grass beside the stone
-- leans toward the stone's lower tiles: with nothing but the far depth
-- around it, the stone's edge would be drawn sunk under the grass. Under
-- the rings' grass the stone follows the lowest ground beside it most of the
-- way, so the stone stays over the grass out to its border and under it on
-- the rings, where the steps stay on the grass.
terrain.paving = {
  texture = "data/blocks/stone.png", init_altitude = 10,
  min_altitude = -1, max_altitude = 0, min_color = "c8c4bc", max_color = "a09c94",
  step_sample = "stone",
}
local ring_sink, ring_follow, rings = 0.08, 0.7, 2

-- The road: four tiles wide, from the gate on the north edge down to the
-- well. It lies higher than the yard: over the hills the ground's faint
-- ripple would rise through stone laid as low as on the house's level plot.
terrain.road = {x1 = 23, x2 = 26, y1 = 1, y2 = 23, lift = 0.3}

-- Lays stone on the tiles from (x1, y1) to (x2, y2) of the paving, `lift`
-- above the ground, as the terrain of that name, in the area, which is
-- current. Each tile of the stone and its rings is set every time, over what
-- a saved terrain brought along; tiles of the rings beyond the area's edge
-- are passed over.
function terrain.pave(area, name, rect)
  if not add_terrain or get_top_terrain(area, rect.x1, rect.y1) == name then return end
  add_terrain(area, name, terrain.paving)
  local function inside(col, row)
    return col >= rect.x1 and col <= rect.x2 and row >= rect.y1 and row <= rect.y2
  end
  for row = rect.y1 - rings, rect.y2 + rings do
    for col = rect.x1 - rings, rect.x2 + rings do
      local ground = get_terrain_altitude("ground", col, row)
      if inside(col, row) then
        set_terrain_altitude(name, col, row, ground - rect.lift)
      else
        local low = ground
        for r = row - 1, row + 1 do
          for c = col - 1, col + 1 do
            if inside(c, r) then low = math.max(low, get_terrain_altitude("ground", c, r)) end
          end
        end
        set_terrain_altitude(name, col, row, ground + ring_follow * (low - ground) + ring_sink)
      end
    end
  end
  last_terrain_added(area)
end

-- Adds the ground and the pond to an open area and builds their surfaces;
-- the ground's altitudes are read from "world/<area>/ground.altimap".
function terrain.add(area_name)
  add_terrain(area_name, "ground", terrain.ground)
  add_terrain(area_name, "pond", terrain.pond)
  last_terrain_added(area_name)
end
