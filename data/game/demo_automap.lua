-- demo_automap: the explore mode's automapper maps the vale around the
-- player as the game runs; the log shows how much of it is known, and the
-- map text itself ("X" blocked, "." open, "?" unexplored, row after row).
demo_automap = demo_automap or {}

local frames = 0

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
end

local update = explore.update or function() end
explore.update = function(dt)
  update(dt)
  frames = frames + 1
  if frames == 1 or frames == 30 then
    TRACE("demo automap: " .. known(get_automapper_rep()) .. " tiles known after " .. frames .. " frames")
  elseif frames == 120 then
    TRACE("demo automap: " .. get_automapper_rep())
  end
end
