-- demo_sound: the demo's sound. Its song plays from the start; the player's
-- footsteps sound from the ground under them (grass, stone or the house's
-- wooden floor, each a step profile of the build's samples in
-- "data/sound/step/"); the crow in the vale sings a run of bird calls and,
-- once it has finished, starts another after a pause. Everything here is
-- the build's own: the sounds come from tools/gen/gen_sounds.cpp.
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

-- Gives the vale's sprites their sounds, where they are there to have them.
function demo_sound.open_vale(area)
  if not (has_sprite and has_sprite(area, "player")) then return end
  set_soundable(area, "player", demo_sound.footsteps())
  TRACE("demo sound: the player's footsteps follow the ground")
  if has_sprite(area, "crow") then
    set_soundable(area, "crow", demo_sound.bird_song())
    TRACE("demo sound: the crow sings")
  end
end

local surface
local crow_waits = 0

-- Tells the log the ground the player walks on when it changes, and lets the
-- crow sing again a while after it has finished.
function demo_sound.update(dt, area)
  if not (has_sprite and has_sprite(area, "player")) then return end
  local now = demo_sound.surface_of and demo_sound.surface_of(area, "player") or nil
  if now and now ~= surface then TRACE("demo sound: the player's steps are on " .. now) end
  surface = now
  if has_sprite(area, "crow") and is_soundable_finished(area, "crow") then
    crow_waits = crow_waits + dt
    if crow_waits >= 4 then
      crow_waits = 0
      set_soundable(area, "crow", demo_sound.bird_song())
      TRACE("demo sound: the crow sings again")
    end
  end
end


-- The vale's sprites get their sounds when it opens, and the sounds are
-- watched as the explore mode runs.
if demo_area then
  local open = demo_area.open
  demo_area.open = function()
    open()
    demo_sound.open_vale(demo_area.name)
  end
end
local update = explore.update or function() end
explore.update = function(dt)
  update(dt)
  if demo_area and get_cur_area() == demo_area.name then demo_sound.update(dt, demo_area.name) end
end

demo_sound.play_song()
