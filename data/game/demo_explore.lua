-- demo_explore: walking the vale. A new game goes from the title into the
-- vale; the camera follows the player, the arrow keys (or W, A, S, D) move
-- the player a tile a press, a click names the sprite under the mouse in
-- the log, and picking the guide by the road starts the guide's story
-- scene. Escape ends the game.
demo_explore = demo_explore or {}

local steps = {
  UP = {0, -1}, DOWN = {0, 1}, LEFT = {-1, 0}, RIGHT = {1, 0},
  w = {0, -1}, s = {0, 1}, a = {-1, 0}, d = {1, 0},
}

-- Figures of two blocks, a body and a head, standing on the ground (z grows
-- downward).
local function figure(body, head)
  return {type = "physics", shadow_alpha = 1, base = {type = "union", renderables = {
    {type = "cube", color = body, radius_x = 0.25, radius_y = 0.25, radius_z = 0.6, center_z = -0.6},
    {type = "cube", color = head, radius_x = 0.18, radius_y = 0.18, radius_z = 0.18, center_z = -1.38},
  }}}
end

demo_explore.player_look = figure("c83228", "e8c8a0")
demo_explore.guide = {name = "guide", x = 27.5, y = 4.5, look = figure("d040d0", "e8c8a0")}

-- The ground under a point, dropping from well above the hills.
local function ground(area, x, y) return get_drop_altitude(area, x, y, -10) end

-- Stands the sprite on the ground under it.
local function stand(area, name)
  local p = get_sprite_particle(area, name)
  if not p then return end
  p.p_z = ground(area, p.p_x, p.p_y)
  set_sprite_particle(area, name, p)
end

-- The player gets its look, the guide joins it by the road; both stand on
-- the ground and can be picked.
function demo_explore.place(area)
  if has_sprite(area, "player") then
    set_renderable(area, "player", demo_explore.player_look)
    set_pick(area, "player", true)
    stand(area, "player")
  end
  local g = demo_explore.guide
  if not has_sprite(area, g.name) then add_sprite(area, g.name, g.x, g.y, ground(area, g.x, g.y)) end
  set_renderable(area, g.name, g.look)
  set_pick(area, g.name, true)
end

function demo_explore.player_position()
  local p = get_sprite_particle(get_cur_area(), "player")
  if p then return p.p_x, p.p_y end
end

-- What stops a step onto the tile under (x, y) for a walker at altitude z,
-- or nil and the ground it stands on there. The area decides; the reason
-- only names what is in the way for the log.
local function step_blocked(area, x, y, z)
  local ok, at = area_check_path_step(area, x, y, z)
  if ok then return nil, at end
  local size = demo_area.size
  -- The last column and row of the area are never walked on.
  if x < 0 or y < 0 or x >= size - 1 or y >= size - 1 then return "the edge of the vale" end
  local tx, ty = math.floor(x), math.floor(y)
  -- A block at the walker's knees or chest is a wall, whatever stands on top of it.
  if is_solid(area, tx, ty, z - 0.25) or is_solid(area, tx, ty, z - 1) then return "a wall" end
  if get_top_terrain_blocking(area, tx, ty) then return "the water" end
  return "the slope"
end

-- Functions of the area and the step taken, run after each step the player takes.
demo_explore.on_step = demo_explore.on_step or {}

function demo_explore.move(dx, dy)
  local area = get_cur_area()
  local p = get_sprite_particle(area, "player")
  if not p then return end
  local x, y = p.p_x + dx, p.p_y + dy
  local blocked, at = step_blocked(area, x, y, p.p_z)
  if blocked then
    TRACE(string.format("explore: %s blocks the way to %.1f %.1f", blocked, x, y))
    return
  end
  p.p_x, p.p_y, p.p_z = x, y, at
  set_sprite_particle(area, "player", p)
  TRACE(string.format("explore: player at %.1f %.1f", p.p_x, p.p_y))
  TRACE(string.format("explore: the ground there is at %.2f", p.p_z))
  for _, stepped in ipairs(demo_explore.on_step) do stepped(area, dx, dy) end
end

function explore.init()
  explore.view_altitude = 12
  explore.view_angle = 0.5
  explore.tilt_angle = 0
end

function explore.open()
  set_cur_track("player")
  warp_camera()
  TRACE("explore: walking the " .. tostring(get_cur_area()))
end

function explore.close()
  TRACE("explore: left the " .. tostring(get_cur_area()))
end

function explore.keydown(key)
  local step = steps[key]
  if step then
    demo_explore.move(step[1], step[2])
  elseif key == "ESCAPE" then
    TRACE("explore: leaving the game")
    exit()
  end
end

function explore.keypressed(key)
end

function explore.mousemotion(x, y, z)
end

function explore.mousebutton(button, down)
  if button ~= 1 or not down then return end
  local name = pick_sprite()
  TRACE("explore: picked " .. (name ~= "" and name or "nothing"))
  if name == demo_explore.guide.name then demo_story.start(name) end
end

-- Placed when the area opens, not when an open area is made current again.
table.insert(demo_area.on_open, demo_explore.place)

-- A new game walks into the vale once it is open; the player's name goes on.
local new_game = title.new_game
title.new_game = function(...)
  new_game(...)
  set_playmode("explore")
end
