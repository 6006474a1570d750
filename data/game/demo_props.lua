-- demo_props: the vale's props, each a sprite standing on the ground with a
-- look from demo_renderables: a sign by the road, a lantern flickering in
-- its two frames, a campfire with its smoke, a windmill on the western
-- hill, the miller's table in the house, patches of swaying grass, a
-- babbling brook across the road with a rope bridge over it west of the
-- road, the north gate, which opens for the carter (game/demo_paths.lua),
-- and ripples behind the player while it wades through the brook.
include("demo_renderables")
demo_props = demo_props or {}

-- The brook runs along x, across the whole road and on under the bridge;
-- the player wades it where the road crosses.
demo_props.brook = {x = 23.5, y = 11.5, length = 8}
-- The north gate's width between its posts, across the road's cut.
demo_props.gate_width = 6

-- The brook's surface, a little above the ground where it lies (set as the
-- props are placed).
local water_z

-- How far over the brook's water the bridge's deck keeps at its lowest.
demo_props.bridge_clearance = 0.1

-- Each prop's look comes from `look()`, or from `look_at(z)` for one that
-- fits itself to the altitude z it stands at; the player walks round the
-- tiles it `takes`, and stays in sight on the tiles it `hides`.
demo_props.sprites = {
  {name = "well", x = 25.0, y = 25.0, look = demo_renderables.well, takes = {{24, 24}, {25, 24}, {24, 25}, {25, 25}}},
  {name = "sign", x = 22.6, y = 5.5, look = function() return demo_renderables.sign("Marrowvale") end},
  {name = "lantern", x = 27.3, y = 8.5, look = demo_renderables.lantern},
  {name = "campfire", x = 20.5, y = 14.5, look = demo_renderables.campfire, takes = {{20, 14}}},
  -- Across the road's cut through the northern hills; shut until opened
  -- (demo_props.open_gate).
  {name = "north_gate", x = 25.0, y = 0.7,
   look = function() return demo_renderables.north_gate(demo_props.gate_width) end},
  -- On the top of the western hill (tools/gen/gen_terrain.cpp raises it).
  -- Its tower hides the tiles north of it from the camera. Its sails stand
  -- until the story sets them going (demo_props.turn_sails).
  {name = "windmill", x = 16.5, y = 24.5, look = demo_renderables.windmill, takes = {{16, 24}},
   hides = {{15, 20}, {17, 23}}},
  -- In the house, by its north wall: set down on the floor, under the roof.
  {name = "table", x = 33.5, y = 9.5, from = -1.5, look = demo_renderables.table, takes = {{33, 9}}},
  {name = "grass_1", x = 28.7, y = 12.6, look = function() return demo_renderables.grass(1) end},
  {name = "grass_2", x = 22.2, y = 16.2, look = function() return demo_renderables.grass(2) end},
  {name = "grass_3", x = 29.5, y = 17.0, look = function() return demo_renderables.grass(3, 40, 1.2) end},
  {name = "brook", x = demo_props.brook.x, y = demo_props.brook.y,
   look = function() return demo_renderables.brook(demo_props.brook.length) end},
  -- Turned a quarter turn so that it spans the brook from north to south.
  -- The water lies level over the ground here: the deck hangs over it.
  {name = "bridge", x = 21.0, y = 10.0, look_at = function(foot)
    local bridge = demo_renderables.rope_bridge(3, math.max(0, foot - water_z) + demo_props.bridge_clearance)
    bridge.fixed_face_angle = math.pi / 2
    return bridge
  end},
}

-- What a prop stands on: dropped from `from`, or from well above the hills.
local function ground(area, x, y, from) return get_drop_altitude(area, x, y, from or -10) end

function demo_props.in_water(x, y)
  local b = demo_props.brook
  return math.abs(x - b.x) <= b.length / 2 and math.abs(y - b.y) <= 0.45
end

-- Puts the props in the vale and gives the player its ripples.
function demo_props.place(area)
  -- The brook's water lies level, just over the highest ground along it.
  local b = demo_props.brook
  water_z = ground(area, b.x, b.y)
  for x = b.x - b.length / 2, b.x + b.length / 2, 0.5 do water_z = math.min(water_z, ground(area, x, b.y)) end
  water_z = water_z - 0.03
  for _, s in ipairs(demo_props.sprites) do
    local z = s.name == "brook" and water_z + 0.01 or ground(area, s.x, s.y, s.from)
    if not has_sprite(area, s.name) then add_sprite(area, s.name, s.x, s.y, z) end
    -- A `look_at` is given the altitude the sprite stands at, as a saved game may have kept it.
    set_renderable(area, s.name, s.look_at and s.look_at(get_sprite_particle(area, s.name).p_z) or s.look())
    for _, t in ipairs(s.takes or {}) do demo_explore.occupied[t[1] .. " " .. t[2]] = s.name end
    if s.hides then
      local from, to = s.hides[1], s.hides[2]
      for x = from[1], to[1] do
        for y = from[2], to[2] do demo_explore.hidden[x .. " " .. y] = s.name end
      end
    end
  end
  demo_props.sails_turning = false
  demo_props.turn_sails(area)
  if has_sprite(area, "player") and demo_explore then
    -- The ripples lie in area coordinates: beside the player's look, not inside it.
    set_renderable(area, "player", {type = "union", renderables = {
      demo_explore.player_look, demo_renderables.ripples(water_z)}})
  end
  TRACE("demo props: the props stand in the " .. area)
end

-- Swings the north gate to `open`, from 0 (shut) to 1.
function demo_props.open_gate(area, open)
  if not has_sprite(area, "north_gate") then return end
  set_renderable(area, "north_gate", demo_renderables.north_gate(demo_props.gate_width, open))
end

-- Sets the windmill's sails going once the story has come to the rain (in
-- a game continued after it, as the vale opens); the trace tells when.
function demo_props.turn_sails(area)
  if demo_props.sails_turning or not demo_story.sails_turn() or not has_sprite(area, "windmill") then return end
  demo_props.sails_turning = true
  set_renderable(area, "windmill", demo_renderables.windmill(true))
  TRACE("story: the windmill's sails turn")
end

-- A step into the brook keeps the player moving for the ripples (its body
-- has no mover, so nothing else reads the speed); a step out stops it.
function demo_props.stepped(area, dx, dy)
  local p = get_sprite_particle(area, "player")
  if not p then return end
  local wading = demo_props.in_water(p.p_x, p.p_y)
  p.v_x, p.v_y, p.v_z = wading and 3 * dx or 0, wading and 3 * dy or 0, 0
  set_sprite_particle(area, "player", p)
  if wading then TRACE("demo props: the player wades through the brook") end
end

table.insert(demo_area.on_open, demo_props.place)
if demo_explore and demo_explore.on_step then table.insert(demo_explore.on_step, demo_props.stepped) end
