-- demo_automap: the explore mode's automapper maps the vale around the
-- player as the game runs; the log shows how much of it is known, and the
-- map text itself ("X" blocked, "." open, "?" unexplored, row after row).
-- The explore mode's upper right corner shows the map, a cell a UI unit,
-- redrawn every few frames as the player walks.
demo_automap = demo_automap or {}

local hex = color.to_hex
local frames = 0
-- Frames between two redraws of the corner's map.
local refresh_frames = 10

local function show_map()
  local side = demo_area.size
  local dt = explore_dt
  dt.add_element("automap_panel", side + 8, side + 8, {type = "icon", renderable = {type = "box",
    color = hex(ui_style.panel)}})
  dt.hang_desktop(ui.a_ur, ui.f_none, "automap_panel")
  dt.add_element("automap", side, side, {type = "icon", renderable = {type = "automap",
    rep_size_x = side, rep_size_y = side, rep = get_automapper_rep()}})
  dt.hang("automap_panel", ui.a_c, ui.f_none, "automap")
end

local function refresh_map()
  local rep = get_automapper_rep()
  if rep ~= "" then explore_dt.control("automap", {set_automap_rep = rep}) end
end

local function known(rep)
  local _, unexplored = rep:gsub("%?", "")
  return #rep - unexplored
end

local open = explore.open or function() end
explore.open = function()
  open()
  local area = get_cur_area()
  local z = has_sprite(area, "player") and get_sprite_particle(area, "player").p_z or 0
  set_automapper(z, "")
  frames = 0
  show_map()
end

local close = explore.close or function() end
explore.close = function()
  close()
  explore_dt.del_element("automap_panel")
end

local update = explore.update or function() end
explore.update = function(dt)
  update(dt)
  frames = frames + 1
  if frames % refresh_frames == 0 then refresh_map() end
  if frames == 1 or frames == 30 then
    TRACE("demo automap: " .. known(get_automapper_rep()) .. " tiles known after " .. frames .. " frames")
  elseif frames == 120 then
    TRACE("demo automap: " .. get_automapper_rep())
  end
end
