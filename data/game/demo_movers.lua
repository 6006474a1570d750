-- demo_movers: the vale's moving sprites, each driven by a mover through the
-- sprite functions: a wanderer walking a line between the gate road and the
-- meadow, a dog following the wanderer, a crow circling the well and a boat
-- bobbing on the pond. The wanderer turns back at each end of its line and
-- keeps its feet on the ground over the hills.
demo_movers = demo_movers or {}

-- Flat-shaded blocks that turn with their sprite. z grows downward: a block
-- standing on the ground has its centre at minus its half height.
local function block(color, rx, ry, rz, lift)
  return {type = "physics", shadow_alpha = 1,
          base = {type = "cube", color = color, radius_x = rx, radius_y = ry, radius_z = rz,
                  center_z = -(rz + (lift or 0))}}
end

local function figure(body, head, height)
  return {type = "physics", shadow_alpha = 1, base = {type = "union", renderables = {
    {type = "cube", color = body, radius_x = 0.2, radius_y = 0.25, radius_z = height / 2, center_z = -height / 2},
    {type = "cube", color = head, radius_x = 0.15, radius_y = 0.15, radius_z = 0.15, center_z = -height - 0.15},
  }}}
end

-- The two ends of the wanderer's walk.
demo_movers.walk = {{x = 24.5, y = 6.5}, {x = 14.5, y = 10.5}}

demo_movers.sprites = {
  {name = "wanderer", x = 24.5, y = 6.5, z = 0, renderable = figure("3c6e9c", "e8c8a0", 1.2)},
  {name = "dog", x = 26.5, y = 6.5, z = 0, renderable = block("7a5230", 0.35, 0.15, 0.2),
   mover = {type = "follow", follow_sprite = "wanderer", resolution = 6}},
  {name = "crow", x = 29.5, y = 24.5, z = -5, renderable = block("202024", 0.2, 0.1, 0.08),
   mover = {type = "orbit", center_x = 24.5, center_y = 24.5, range_base = 5, altitude_base = -5,
            theta_rate = 0.8, velocity_attenuation_alpha = 0.8}},
  -- On the pond, whose water lies at altitude 0.
  {name = "boat", x = 36.5, y = 36.5, z = 0, renderable = block("8a6a48", 0.8, 0.35, 0.15),
   mover = {type = "union", movers = {
     {type = "hover", base_altitude = 0, layers = {{rate = 1.7, range = 0.08}, {rate = 0.6, range = 0.05, phase = 1}}},
     {type = "spin", spin_rate = 0.05},
   }}},
}

local leg = 1
local waiting = false

-- The player is in the wanderer's way when it stands less than `ahead` in
-- front of it and less than `aside` off its line.
demo_movers.clear = {ahead = 1.4, aside = 0.7}

-- The ground under a point, dropping from well above the hills.
local function ground(area, x, y) return get_drop_altitude(area, x, y, -10) end

local function walk_to(area, i)
  local to = demo_movers.walk[i]
  set_mover(area, "wanderer", {type = "line", x = to.x, y = to.y, z = ground(area, to.x, to.y), speed = 1.2})
end

-- Gives each its renderable and mover; the area's own sprites of the same
-- name (the crow) keep their place and take the rest.
function demo_movers.place(area)
  for _, s in ipairs(demo_movers.sprites) do
    if not has_sprite(area, s.name) then
      add_sprite(area, s.name, s.x, s.y, s.name == "wanderer" and ground(area, s.x, s.y) or s.z)
    end
    set_renderable(area, s.name, s.renderable)
    if s.mover then set_mover(area, s.name, s.mover) end
  end
  leg, waiting = 2, false
  walk_to(area, leg)
end

local function player_in_the_way(area, body, to)
  if not has_sprite(area, "player") then return false end
  local p = get_sprite_particle(area, "player")
  local ux, uy = to.x - body.p_x, to.y - body.p_y
  local length = math.sqrt(ux * ux + uy * uy)
  if length < 1e-6 then return false end
  ux, uy = ux / length, uy / length
  local rx, ry = p.p_x - body.p_x, p.p_y - body.p_y
  local along, aside = rx * ux + ry * uy, math.abs(rx * uy - ry * ux)
  return along > 0 and along < demo_movers.clear.ahead and aside < demo_movers.clear.aside
end

-- Keeps the wanderer on the ground, lets it wait for the player in its way
-- and turns it back once it has reached the end of its leg.
function demo_movers.update(dt)
  local area = demo_area.name
  if get_cur_area() ~= area or not has_sprite(area, "wanderer") then return end
  local body = get_sprite_particle(area, "wanderer")
  body.p_z = ground(area, body.p_x, body.p_y)
  set_sprite_particle(area, "wanderer", body)
  local to = demo_movers.walk[leg]
  local blocked = player_in_the_way(area, body, to)
  if blocked ~= waiting then
    waiting = blocked
    if waiting then
      -- Held where it stands, facing the way it was going.
      set_mover(area, "wanderer", {type = "line", x = body.p_x, y = body.p_y, z = body.p_z, speed = 1.2,
                                   disable_turning = true})
      TRACE("demo movers: the wanderer waits for the player")
    else
      walk_to(area, leg)
      TRACE("demo movers: the wanderer walks on")
    end
  end
  if not waiting and sprite_point_distance(area, "wanderer", to.x, to.y, 0) < 0.05 then
    leg = 3 - leg
    walk_to(area, leg)
  end
end

-- Placed when the area opens, not when an open area is made current again.
table.insert(demo_area.on_open, demo_movers.place)

local update = explore.update or function() end
explore.update = function(dt)
  update(dt)
  demo_movers.update(dt)
end
