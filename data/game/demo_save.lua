-- demo_save: the game keeps itself in save slot 1: at every step of the
-- story, whenever the player leaves the vale (a scene, the Escape menu's
-- Save and quit, the window closing), and Continue on the title puts the
-- player back where they stood, with the story's step and the map they had.
demo_save = demo_save or {}

demo_save.slot = 1

-- What the vale holds of the player's progress goes into session_data first.
local function gather()
  local area = demo_area.name
  if is_area_open(area) and has_sprite(area, "player") then
    local p = get_sprite_particle(area, "player")
    session_data.x, session_data.y, session_data.z = p.p_x, p.p_y, p.p_z
  end
  local rep = get_automapper_rep()
  if rep ~= "" then session_data.map = rep end
end

-- What the player is told of a save that failed, with the engine's reason.
function demo_save.unsaved_line(reason) return "The game could not be saved: " .. reason .. "." end

-- True when the game is kept (or there is nothing to keep). A save that
-- failed leaves the slot as it was and tells the player; the next save
-- tries again.
function demo_save.save(why)
  if not session_data or not session_data.step or session_data.finished then return true end
  gather()
  local saved, reason = save_saveslot(demo_save.slot)
  if saved then
    TRACE("save: saved at step " .. session_data.step .. " (" .. why .. ")")
    return true
  end
  local told = demo_save.unsaved_line(reason)
  TRACE("save: could not save at step " .. session_data.step .. " (" .. why .. "); the player is told: " .. told)
  demo_menu.say(told, 10)
  return false
end

-- A value from the slot as the log shows it: text quoted, numbers short.
local function shown(v)
  if type(v) == "string" then return string.format("%q", v) end
  if type(v) == "number" then return string.format("%g", v) end
  return tostring(v)
end

local function finite(v) return type(v) == "number" and v == v and v ~= math.huge and v ~= -math.huge end

-- A slot's checksum says only that its bytes are whole: every value the
-- game reads from it is checked before use. A session that is no table,
-- names no step of the story or was played to its end starts afresh
-- (keeping a name that is one); a place that is not in the walkable band
-- puts the player at the step's start; values of the wrong type are left
-- out, and an altitude that is no number is told: the game goes on as from
-- a slot that kept none.
function demo_save.check_session()
  local saved = session_data
  local fresh
  if type(saved) ~= "table" then
    TRACE("title: the saved game is a " .. type(saved) .. ", not a table; starting afresh")
    fresh = true
  elseif saved.step == nil then
    TRACE("title: the saved game holds no story; starting afresh")
    fresh = true
  elseif type(saved.step) ~= "string" or not demo_story.starts[saved.step] then
    TRACE("title: the saved step " .. shown(saved.step) .. " is not a step of the story; starting afresh")
    fresh = true
  elseif saved.finished == true then
    TRACE("title: the saved game was finished; starting afresh")
    fresh = true
  end
  if fresh then
    session_data = title.new_session()
    local name = type(saved) == "table" and saved.player_name
    session_data.player_name = type(name) == "string" and name or title.default_name
  end
  local s = session_data
  s.finished = nil
  if type(s.player_name) ~= "string" then s.player_name = title.default_name end
  if s.map ~= nil and type(s.map) ~= "string" then s.map = nil end
  local function check_altitude(field, of)
    if s[field] == nil or finite(s[field]) then return end
    TRACE(string.format("title: the saved altitude of the %s (%s) is no number; the game goes on as if it kept none",
                        of, shown(s[field])))
    s[field] = nil
  end
  check_altitude("map_altitude", "map")
  local start = demo_story.starts[s.step]
  if not (finite(s.x) and finite(s.y) and demo_explore.in_band(s.x, s.y)) then
    if not fresh then
      TRACE(string.format("title: the saved place (%s, %s) is no place in the vale; step %s starts at %.1f %.1f",
                          shown(s.x), shown(s.y), s.step, start.x, start.y))
    end
    s.x, s.y, s.z = start.x, start.y, nil
  end
  -- Told only of a place that stands: the altitude goes with a place that does not.
  check_altitude("z", "player")
end

-- How far beyond the highest and the lowest level of the vale a map's
-- altitude may lie: a walker's height, more than the step up or down a
-- walker takes from any level.
demo_save.level_margin = 2

-- The highest and the lowest level of the area, tile by tile (z grows
-- downward): the tops a drop from far above lands on (a roof, a hilltop)
-- and the ground under every block.
function demo_save.levels(area)
  local high, low = math.huge, -math.huge
  for y = 0, demo_area.size - 1 do
    for x = 0, demo_area.size - 1 do
      high = math.min(high, get_drop_altitude(area, x + 0.5, y + 0.5, -1000))
      low = math.max(low, get_drop_altitude(area, x + 0.5, y + 0.5, 1000))
    end
  end
  return high, low
end

-- A map's altitude beyond the levels of the open area by more than the
-- margin is no walker's: it is told, and the map goes on as one of a slot
-- that kept none.
function demo_save.check_map_altitude(area)
  local z = session_data.map_altitude
  if z == nil then return end
  local high, low = demo_save.levels(area)
  local margin = demo_save.level_margin
  if z >= high - margin and z <= low + margin then return end
  TRACE(string.format("title: the saved altitude of the map (%s) lies beyond the levels of the vale (%.2f to %.2f); "
                      .. "the game goes on as if it kept none", shown(z), high, low))
  session_data.map_altitude = nil
end

-- The ground the player stood on at (x, y): the level there nearest the
-- saved altitude, and true. A slot that kept none (or one no step from any
-- level there) gets the level a walker comes to from the terrain, as through
-- a door: a house's floor, never its roof.
function demo_save.ground(area, x, y, z)
  if z then
    local ok, at = area_check_path_step(area, x, y, z)
    if ok then return at, true end
  end
  -- A drop from below every block lands on the terrain.
  local terrain = get_drop_altitude(area, x, y, 1000)
  local _, at = area_check_path_step(area, x, y, terrain)
  return at, false
end

-- Continue: the slot is loaded into session_data; the vale opens with the
-- player where it was and the story where it stood.
function title.resume(slot)
  demo_save.check_session()
  demo_area.open()
  local area = demo_area.name
  demo_save.check_map_altitude(area)
  if has_sprite(area, "player") then
    local p = get_sprite_particle(area, "player")
    p.p_x, p.p_y = session_data.x, session_data.y
    local z, kept = session_data.z
    p.p_z, kept = demo_save.ground(area, p.p_x, p.p_y, z)
    if z and not kept then
      TRACE(string.format("title: the saved altitude of the player (%s) is no level at %.1f %.1f; "
                          .. "the player stands on the ground there at %.2f", shown(z), p.p_x, p.p_y, p.p_z))
    end
    set_sprite_particle(area, "player", p)
  end
  TRACE(string.format("title: continued at step %s at %.1f %.1f", session_data.step, session_data.x, session_data.y))
  set_playmode("explore")
  if session_data.step == "windmill" then demo_story.rain(true) end
end

-- Leaving the vale keeps the game; the explore mode closes when the window
-- does, too.
local close = explore.close or function() end
explore.close = function()
  demo_save.save("leaving the vale")
  close()
end
