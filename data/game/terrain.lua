-- terrain: the demo's ground. The hills' altitudes come from the altimap the
-- build writes (tools/gen/gen_terrain.cpp), their look from here; the pond is
-- flat water at altitude 0 that shows, and blocks the way, where the ground
-- dips below it (z grows downward, so the hills lie at negative altitudes).
terrain = terrain or {}

terrain.ground = {
  texture = "data/terrain/grass.png",
  -- Pale on the hilltops, lush in the hollows and along the water.
  min_altitude = -2.5, min_color = "d8e0a0",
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

-- Adds the ground and the pond to an open area and builds their surfaces;
-- the ground's altitudes are read from "world/<area>/ground.altimap".
function terrain.add(area_name)
  add_terrain(area_name, "ground", terrain.ground)
  add_terrain(area_name, "pond", terrain.pond)
  last_terrain_added(area_name)
end
