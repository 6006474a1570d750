-- demo_explore: walking the vale. A new game goes from the title into the
-- vale; the camera follows the player, the arrow keys (or W, A, S, D) walk
-- the player a tile a tap and on at a steady pace while held, a click on the
-- guide talks to it and a click on a thing the story does not use has it
-- say a line about itself.
-- Escape opens the menu (game/demo_menu.lua).
demo_explore = demo_explore or {}

local steps = {
  UP = {0, -1}, DOWN = {0, 1}, LEFT = {-1, 0}, RIGHT = {1, 0},
  w = {0, -1}, s = {0, 1}, a = {-1, 0}, d = {1, 0},
}

-- Figures of two blocks, a body and a head, standing on the ground (z grows
-- downward), and a word over the head that says who it is, turned to the
-- camera whichever way the figure faces.
local function figure(body, head, word)
  return {type = "union", renderables = {
    {type = "physics", shadow_alpha = 1, base = {type = "union", renderables = {
      {type = "cube", color = body, radius_x = 0.25, radius_y = 0.25, radius_z = 0.6, center_z = -0.6},
      {type = "cube", color = head, radius_x = 0.18, radius_y = 0.18, radius_z = 0.18, center_z = -1.38},
    }}},
    {type = "physics", ignore_rotation_flag = true, fixed_face_angle = math.pi / 2, base = {type = "text",
      font = "simple", text = word, upright_flag = true, offset_z = -1.75, scale_x = 0.4, scale_y = 0.4}},
  }}
end

demo_explore.player_look = figure("c83228", "e8c8a0", "You")
demo_explore.guide = {name = "guide", x = 27.5, y = 4.5, look = figure("d040d0", "e8c8a0", "Guide")}

-- The player drawn once more over everything, after the rest of the vale,
-- where something tall stands between it and the camera.
demo_explore.seen_look = {type = "effect", disable_depth_test = true, base = demo_explore.player_look}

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

-- Tiles that things standing in the vale take up: the player walks round them.
demo_explore.occupied = demo_explore.occupied or {}

-- The hills along the border are too steep to climb: the player keeps two
-- tiles from every side, where the ground is in view all round.
demo_explore.margin = 2

-- What stops a step onto the tile under (x, y) for a walker at altitude z,
-- or nil and the ground it stands on there. The area decides, after the
-- border and the things standing in the vale; the reason only names what is
-- in the way for the log.
-- Whether (x, y) lies in the band the player walks, inside the margin.
function demo_explore.in_band(x, y)
  local size, m = demo_area.size, demo_explore.margin
  return x >= m and y >= m and x <= size - m and y <= size - m
end

local function step_blocked(area, x, y, z)
  if not demo_explore.in_band(x, y) then return "the edge of the vale" end
  local what = demo_explore.occupied[math.floor(x) .. " " .. math.floor(y)]
  if what then return "the " .. what end
  local ok, at = area_check_path_step(area, x, y, z)
  if ok then return nil, at end
  local tx, ty = math.floor(x), math.floor(y)
  -- A block at the walker's knees or chest is a wall, whatever stands on top of it.
  if is_solid(area, tx, ty, z - 0.25) or is_solid(area, tx, ty, z - 1) then return "a wall" end
  if get_top_terrain_blocking(area, tx, ty) then return "the water" end
  return "the slope"
end

-- Functions of the area and the step taken, run after each step the player takes.
demo_explore.on_step = demo_explore.on_step or {}

-- Tiles the camera cannot see for a thing standing south of them, by the
-- thing's name (game/demo_props.lua): the player stays in sight there.
demo_explore.hidden = demo_explore.hidden or {}

function demo_explore.keep_in_sight(area)
  local p = get_sprite_particle(area, "player")
  local behind = p and demo_explore.hidden[math.floor(p.p_x) .. " " .. math.floor(p.p_y)]
  local shown = has_sprite(area, "player_seen")
  if behind then
    if not shown then
      add_sprite(area, "player_seen", p.p_x, p.p_y, p.p_z)
      set_layer(area, "player_seen", 1)
      set_renderable(area, "player_seen", demo_explore.seen_look)
      TRACE("explore: the player stays in sight behind the " .. behind)
    end
    local seen = get_sprite_particle(area, "player_seen")
    seen.p_x, seen.p_y, seen.p_z, seen.face_angle = p.p_x, p.p_y, p.p_z, p.face_angle
    set_sprite_particle(area, "player_seen", seen)
  elseif shown then
    del_sprite(area, "player_seen")
  end
end
table.insert(demo_explore.on_step, demo_explore.keep_in_sight)

-- One tile's step; true when it was taken. A `quiet` refusal is not logged.
function demo_explore.move(dx, dy, quiet)
  local area = get_cur_area()
  local p = get_sprite_particle(area, "player")
  if not p then return false end
  local x, y = p.p_x + dx, p.p_y + dy
  local blocked, at = step_blocked(area, x, y, p.p_z)
  if blocked then
    if not quiet then TRACE(string.format("explore: %s blocks the way to %.1f %.1f", blocked, x, y)) end
    return false
  end
  p.p_x, p.p_y, p.p_z = x, y, at
  set_sprite_particle(area, "player", p)
  TRACE(string.format("explore: player at %.1f %.1f", p.p_x, p.p_y))
  TRACE(string.format("explore: the ground there is at %.2f", p.p_z))
  for _, stepped in ipairs(demo_explore.on_step) do stepped(area, dx, dy) end
  return true
end

-- A walking key steps at once as it goes down, then again every `pace`
-- seconds of the vale's time until it comes up. The display's own repeat
-- is ignored: it starts late and then races. Of several keys held, the
-- last one pressed leads.
demo_explore.pace = 0.3
local walk = {keys = {}}

local function stop_walking()
  if #walk.keys == 0 then return end
  TRACE(string.format("explore: the walk stops after %.2f s", walk.time))
  walk = {keys = {}}
end

local function key_down(key)
  for _, held in ipairs(walk.keys) do
    if held == key then return end
  end
  if #walk.keys == 0 then walk.time = 0 end
  table.insert(walk.keys, key)
  walk.left = demo_explore.pace
  -- The frame that reads the key began before it went down.
  walk.fresh = true
  walk.refused = not demo_explore.move(steps[key][1], steps[key][2])
end

local function key_up(key)
  for i, held in ipairs(walk.keys) do
    if held == key then
      if #walk.keys == 1 then
        stop_walking()
      else
        table.remove(walk.keys, i)
        walk.left = demo_explore.pace
      end
      return
    end
  end
end

local function keep_walking(dt)
  if #walk.keys == 0 then return end
  if walk.fresh then
    walk.fresh = false
    return
  end
  walk.time = walk.time + dt
  walk.left = walk.left - dt
  if walk.left > 0 then return end
  walk.left = walk.left + demo_explore.pace
  local step = steps[walk.keys[#walk.keys]]
  -- Pressing on against the same obstacle tells of it once.
  walk.refused = not demo_explore.move(step[1], step[2], walk.refused)
end

-- The eye looks down at a sixth of a turn from straight above, 8 units from
-- the player: the whole view is ground, and from anywhere the camera's box
-- lets it go, the view's far corners meet the hills along the border before
-- the ground's edge.
function explore.init()
  explore.view_altitude = 8
  explore.view_angle = 1 / 6
  explore.tilt_angle = 0
end

function explore.open()
  set_cur_track("player")
  warp_camera()
  -- Wherever the game put the player (a Continue, the end of a scene), the
  -- player is in sight from the first frame, not from the first step.
  demo_explore.keep_in_sight(get_cur_area())
  -- A game fresh from the title has fresh elements and shows the controls.
  if demo_explore.session ~= session_data then
    demo_explore.session = session_data
    demo_menu.reset()
    demo_menu.say(demo_menu.controls, 12)
  end
  demo_explore.frames = 0
  -- Keys let go while another mode was shown never came up here.
  walk = {keys = {}}
  TRACE("explore: walking the " .. tostring(get_cur_area()))
end

-- The things that answer a click with a line of their own; a function
-- gives the line when it is clicked.
demo_explore.words = {
  player = function()
    return "That is you, " .. dialogue.plain(session_data and session_data.player_name or title.default_name) .. "."
  end,
  table = "The miller's table. A letter lies on it, folded shut.",
  sign = "The sign reads: Marrowvale.",
  lantern = "A lantern on a post, lit for travellers.",
  campfire = "The campfire burns. Someone was here not long ago.",
  bridge = "A rope bridge over the brook, sagging between its posts.",
  wanderer = "The wanderer walks to the meadow and back.",
  dog = "The dog follows the wanderer.",
  postman = "The postman has no letters for you today.",
  carter = "The carter is on the way to the barn in the field.",
  boat = "A boat bobs on the pond.",
  windmill = function()
    return demo_props.sails_turning and "The windmill's sails turn in the wind." or "The windmill's sails stand still."
  end,
  well = "An old stone well by the road.",
  crow = "The crow circles the well.",
  -- The carter goes through it once the guide has spoken (game/demo_paths.lua).
  north_gate = function()
    local carter = demo_paths and demo_paths.carter()
    if carter == "on the way" then return "The gate north to the field. It opens for the carter." end
    if carter == "gone" then return "The gate north to the field. The carter went through it." end
    return "The gate north to the field. It stands shut."
  end,
}

local update = explore.update or function() end
explore.update = function(dt)
  update(dt)
  if demo_explore.frames then
    demo_explore.frames = demo_explore.frames + 1
    -- Keys are read from the frame after the mode opens.
    if demo_explore.frames == 2 then TRACE("explore: the vale takes input") end
  end
  demo_menu.update(dt)
  keep_walking(dt)
end

-- The steps whose scene plays when the player comes up to a thing, and how
-- near: the windmill, and the table in the house with the letter on it (on
-- a tile beside it, the diagonal ones too).
demo_explore.reach = {
  windmill = {sprite = "windmill", distance = 2.3},
  house = {sprite = "table", distance = 1.5},
}
table.insert(demo_explore.on_step, function(area)
  local step = demo_story.step()
  local reach = demo_explore.reach[step or ""]
  if not reach or not has_sprite(area, reach.sprite) then return end
  local p, t = get_sprite_particle(area, "player"), get_sprite_particle(area, reach.sprite)
  local d = math.sqrt((p.p_x - t.p_x) ^ 2 + (p.p_y - t.p_y) ^ 2)
  if d <= reach.distance then demo_story.reached(step) end
end)

function explore.close()
  stop_walking()
  TRACE("explore: left the " .. tostring(get_cur_area()))
end

function explore.keydown(key)
  if demo_menu.is_open() then
    if key == "ESCAPE" then demo_menu.close() end
    return
  end
  if steps[key] then
    key_down(key)
  elseif key == "ESCAPE" then
    stop_walking()
    demo_menu.open()
  end
end

-- A key coming up.
function explore.keypressed(key)
  key_up(key)
end

function explore.mousemotion(x, y, z)
end

function explore.mousebutton(button, down)
  if button ~= 1 or not down or demo_menu.is_open() then return end
  local name = pick_sprite()
  TRACE("explore: picked " .. (name ~= "" and name or "nothing"))
  local words = demo_explore.words[name]
  if name == demo_explore.guide.name then
    demo_story.talk_to_guide()
  elseif name == demo_story.step() then
    demo_story.reached(name)
  elseif name == "table" and demo_story.read_letter() then
    return
  elseif words then
    if type(words) == "function" then words = words() end
    TRACE("explore: the " .. name .. " says: " .. words)
    demo_menu.say(words, 5)
  end
end

-- Placed when the area opens, not when an open area is made current again.
table.insert(demo_area.on_open, demo_explore.place)

-- Everything with words of its own takes a click: the props and the
-- travellers, once the area and whatever it sets out on opening are there.
local open = demo_area.open
demo_area.open = function(...)
  open(...)
  local area = demo_area.name
  for name in pairs(demo_explore.words) do
    if has_sprite(area, name) then set_pick(area, name, true) end
  end
end

-- A new game walks into the vale once it is open; the player's name goes on.
local new_game = title.new_game
title.new_game = function(...)
  new_game(...)
  set_playmode("explore")
end
