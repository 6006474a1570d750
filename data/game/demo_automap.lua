-- demo_automap: the explore mode's automapper maps the vale around the
-- player as the game runs; the log shows how much of it is known, and the
-- map text itself ("X" blocked, "." open, "?" unexplored, row after row).
-- The explore mode's upper right corner shows the map, 130 units across,
-- with a mark where the player stands, redrawn every few frames as the
-- player walks. What was explored stays known across scenes, and a saved
-- game brings its map back.
demo_automap = demo_automap or {}

local hex = color.to_hex
local frames = 0
-- Frames between two redraws of the corner's map.
local refresh_frames = 10

demo_automap.side = 130
local mark = 6

-- The automap draws a cell a unit: the map's text is spread over the
-- corner's 130 x 130 cells, each taking the tile under it.
local spread_rows = {}
function demo_automap.spread(rep)
  local cells, side = demo_area.size, demo_automap.side
  if #rep ~= cells * cells then return rep end
  local columns = {}
  for j = 1, side do columns[j] = math.floor((j - 1) * cells / side) + 1 end
  for i = 1, side do
    local row = math.floor((i - 1) * cells / side) * cells
    local line = {}
    for j = 1, side do
      local c = row + columns[j]
      line[j] = string.sub(rep, c, c)
    end
    spread_rows[i] = table.concat(line)
  end
  return table.concat(spread_rows, "", 1, side)
end

local function show_map()
  local side = demo_automap.side
  local dt = explore_dt
  dt.add_element("automap_panel", side + 8, side + 8, {type = "icon", renderable = {type = "box",
    color = hex(ui_style.panel)}})
  dt.hang_desktop(ui.a_ur, ui.f_none, "automap_panel")
  dt.add_element("automap", side, side, {type = "icon", renderable = {type = "automap",
    rep_size_x = side, rep_size_y = side, rep = demo_automap.spread(get_automapper_rep())}})
  dt.hang("automap_panel", ui.a_c, ui.f_none, "automap")
  -- The player's mark moves over the map's upper left corner.
  dt.add_element("automap_place", mark, mark, {type = "move"})
  dt.hang("automap", ui.a_ul, ui.f_none, "automap_place")
  dt.add_element("automap_player", mark, mark, {type = "icon", renderable = {type = "box", color = "ff3020ff"}})
  dt.hang("automap_place", ui.a_c, ui.f_none, "automap_player")
end

local function refresh_map()
  local rep = get_automapper_rep()
  if rep ~= "" then explore_dt.control("automap", {set_automap_rep = demo_automap.spread(rep)}) end
  local x, y = demo_explore.player_position()
  if x then
    local k = demo_automap.side / demo_area.size
    explore_dt.control("automap_place", {move = true, move_offset_x = math.floor(x * k - mark / 2),
                                         move_offset_y = math.floor(y * k - mark / 2)})
  end
end

local function known(rep)
  local _, unexplored = rep:gsub("%?", "")
  return #rep - unexplored
end

local open = explore.open or function() end
explore.open = function()
  open()
  local area = get_cur_area()
  -- The explore mode keeps its map between visits; a fresh mode (a new or
  -- continued game) starts from the saved one.
  if get_automapper_rep() == "" then
    local s = session_data or {}
    -- The map tells blocked from open at one altitude, the one it was begun
    -- at: given another, a continued map would open up walls and slopes it
    -- showed. A new map begins at the player's; a slot that kept none was
    -- begun where every new game begins.
    local saved = s.map ~= nil and s.map ~= ""
    local z = saved and s.map_altitude
    if not z and saved then
      local start = demo_story.starts[demo_story.steps[1]]
      z = get_drop_altitude(area, start.x, start.y, -10)
    elseif not z then
      z = has_sprite(area, "player") and get_sprite_particle(area, "player").p_z or 0
    end
    s.map_altitude = z
    set_automapper(z, s.map or "")
    frames = 0
  end
  show_map()
  refresh_map()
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
