-- demo_sound: the demo's sound. Its song plays from the title on; the footsteps
-- of the player and the wanderer sound from the ground under them (the
-- vale's grass, the stone yard before the house door or the house's wooden
-- floor, each a step profile of the build's samples in "data/sound/step/");
-- the crow sings a run of bird calls and, a while after it has finished,
-- another. Everything here is the build's own: the sounds come from
-- tools/gen/gen_sounds.cpp.
demo_sound = demo_sound or {}

demo_sound.song = "music/vale.ogg"

-- The layers of each surface's step, filed once for the whole run.
local profiles = {
  grass = {{"grass", 1.0, 0.15, 0.9, 0.2}},
  stone = {{"stone", 1.0, 0.1, 1.0, 0.1}, {"grit", 1.2, 0.2, 0.6, 0.3}},
  wood = {{"wood", 1.0, 0.08, 1.0, 0.15}},
}

if not demo_sound.profiles_filled then
  demo_sound.profiles_filled = true
  -- Swaying things (the rope bridge, the grass) sound through the group
  -- "sway": a few voices, never two starts closer than a fifth of a second.
  add_soundable_group("sway", 3, 0.2)
  for _, name in ipairs({"grass", "stone", "wood"}) do
    for _, l in ipairs(profiles[name]) do add_step_soundable_profile_layer(name, l[1], l[2], l[3], l[4], l[5]) end
  end
end

-- A player's step: every 0.45 s, and at once on every half level climbed or dropped.
function demo_sound.footsteps()
  return {type = "step", delay = 0.45, altistep_flag = true}
end

-- One run of calls: three phrases with pauses between them, played once.
function demo_sound.bird_song()
  local function call(delay) return {type = "once", sound_name = "birds/call", set_count = 3,
                                     rate_swing = 0.1, volume = 0.8, volume_swing = 0.3, pre_delay = delay} end
  return {type = "sequence", noloop_flag = true, steps = {
    call(0), 1.5, call(0), 0.5,
    {type = "repeat", sound_name = "birds/call_3", delay = 0.35, init_counter = 0, max_count = 3, rate_swing = 0.05},
    2.5, call(0.2), 3,
  }}
end

function demo_sound.play_song()
  clear_songs()
  push_song(demo_sound.song, 0, 0)
  TRACE("demo sound: playing " .. demo_sound.song)
end

-- The stone yard before the house door, laid as stone over the ground
-- (game/terrain.lua).
demo_sound.yard = {x1 = 31, x2 = 35, y1 = 14, y2 = 16, lift = 0.2}

-- The walkers with footsteps, and the crow that sings.
demo_sound.walkers = {"player", "wanderer"}

-- Gives the vale's sprites their sounds.
function demo_sound.open_vale(area)
  if terrain and terrain.pave then terrain.pave(area, "yard", demo_sound.yard) end
  for _, name in ipairs(demo_sound.walkers) do
    if has_sprite(area, name) then
      set_soundable(area, name, demo_sound.footsteps())
      TRACE("demo sound: the " .. name .. "'s footsteps follow the ground")
    end
  end
  if has_sprite(area, "crow") then
    set_soundable(area, "crow", demo_sound.bird_song())
    TRACE("demo sound: the crow sings")
  end
end

-- The step profile of the ground under a sprite, as its step soundable finds
-- it: the label just under its feet, a terrain's or a block type's sample.
function demo_sound.surface_of(area, name)
  local body = get_sprite_particle(area, name)
  if not body then return nil end
  local kind, label = get_block_label(area, body.p_x, body.p_y, body.p_z + 0.1, true)
  if kind == 1 then return get_step_sample(area, body.p_x, body.p_y, body.p_z) end
  if kind == 2 then
    local grid, type = label:match("^([^/]+)/(.+)$")
    local types = grid == "house" and house and house.types
    return types and types[type] and types[type].step_sample
  end
  return nil
end

local surfaces = {}
local crow_waits = 0

-- Tells the log the ground each walker walks on when it changes, and lets
-- the crow sing again a while after it has finished.
function demo_sound.update(dt, area)
  for _, name in ipairs(demo_sound.walkers) do
    local now = has_sprite(area, name) and demo_sound.surface_of(area, name) or nil
    if now and now ~= surfaces[name] then TRACE("demo sound: the " .. name .. "'s steps are on " .. now) end
    surfaces[name] = now
  end
  if has_sprite(area, "crow") and is_soundable_finished(area, "crow") then
    crow_waits = crow_waits + dt
    if crow_waits >= 4 then
      crow_waits = 0
      set_soundable(area, "crow", demo_sound.bird_song())
      TRACE("demo sound: the crow sings again")
    end
  end
end


-- The vale's sprites get their sounds when it opens (not when an open vale
-- is made current again), and the sounds are watched as the explore mode runs.
if demo_area then table.insert(demo_area.on_open, demo_sound.open_vale) end
local update = explore.update or function() end
explore.update = function(dt)
  update(dt)
  if demo_area and get_cur_area() == demo_area.name then demo_sound.update(dt, demo_area.name) end
end

-- The song plays whenever the title opens: the game's reset stops the music
-- and opens the title again. Pushed again while it plays, it plays on.
if title_ui and title_ui.open then
  local open_title = title_ui.open
  title_ui.open = function()
    open_title()
    demo_sound.play_song()
  end
end
