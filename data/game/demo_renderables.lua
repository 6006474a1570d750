-- demo_renderables: the renderable tables of the demo's props, for sprites
-- (set_renderable). Each function returns a fresh table. All stand on their
-- sprite's position with their base at the ground (z grows downward, so
-- "up" is negative z) and face south, toward the explore camera, whatever
-- way the sprite faces.
demo_renderables = demo_renderables or {}

local half_turn = math.pi

-- A translation as a transform's four columns.
local function moved(x, y, z, base)
  return {type = "transform", base = base,
          transform = {data = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {x, y, z, 1}}}}
end

local function facing_south(base)
  -- Turned a quarter turn: the prop's +x side looks toward +y, the south.
  return {type = "physics", base = base, shadow_alpha = 1, receive_shadows_flag = true,
          ignore_rotation_flag = true, fixed_face_angle = half_turn / 2}
end

-- A brick house of 3 x 2.4 units with a slate roof, a door and two windows
-- on its south side. Compiled once: it never changes.
function demo_renderables.house()
  return facing_south({type = "compile", base = {type = "union", renderables = {
    {type = "cube", texture = "data/demo/house_wall.png", cube_texture_mode = "random", seed = 3,
     center_z = -1, radius_x = 1.2, radius_y = 1.5, radius_z = 1},
    {type = "cube", texture = "data/demo/house_roof.png", seed = 4, normal_sphere_perturb = 0.3,
     center_z = -2.3, radius_x = 1.4, radius_y = 1.7, radius_z = 0.3},
    {type = "cube", texture = "data/demo/house_door.png", center_x = 1.21, center_z = -0.6,
     radius_x = 0.02, radius_y = 0.3, radius_z = 0.6},
    {type = "cube", color = "ffe08cff", disable_lighting_flag = true, center_x = 1.21, center_y = -0.9,
     center_z = -1.2, radius_x = 0.02, radius_y = 0.25, radius_z = 0.25},
    {type = "cube", color = "ffe08cff", disable_lighting_flag = true, center_x = 1.21, center_y = 0.9,
     center_z = -1.2, radius_x = 0.02, radius_y = 0.25, radius_z = 0.25},
  }}})
end

-- A box that takes a click on a prop's airy parts (flames, a thin post and
-- its lamp): its colour has no alpha, so it draws no pixel and writes no
-- depth (the alpha test drops it), and no shadow; the pick pass draws it
-- flat in the pick colour like any block.
local function click_box(rx, ry, rz)
  return {type = "physics", ignore_rotation_flag = true, base = {type = "cube", color = "ffffff00",
          center_z = -rz, radius_x = rx, radius_y = ry, radius_z = rz}}
end

-- A lamp whose two frames flicker in turn, `scale` units to a texture pixel
-- (the frames are 16 x 24 pixels, with two clear rows at the foot), its foot
-- at (x, y, z) (z grows downward). The pictures face the camera of
-- themselves, so what carries the lamp runs up past its foot and into its
-- frame: from the explore camera the lamp then sits on it.
local function lamp(x, y, z, scale)
  local function frame(n)
    return {type = "picture", texture = "data/demo/lantern_" .. n .. ".png", billboard_flag = true,
            scale_x = scale, scale_y = scale, loft = 0, nocull_flag = true}
  end
  return moved(x, y, z, {type = "sequence", steps = {frame(0), 0.3, frame(1), 0.2}})
end

-- A lantern on a post, its lamp on the post's top.
function demo_renderables.lantern()
  return {type = "union", renderables = {
    {type = "physics", shadow_alpha = 1, ignore_rotation_flag = true, base = {type = "union", renderables = {
      {type = "cube", color = "333338", center_z = -1.05, radius_x = 0.06, radius_y = 0.06, radius_z = 1.05},
      lamp(0, 0, -1.95, 0.04),
    }}},
    click_box(0.3, 0.3, 1.45),
  }}
end

-- The miller's table in the house: a plank top on four legs, her letter on
-- it and her lantern still burning beside the letter, whose light keeps the
-- letter bright in the dim room.
function demo_renderables.table()
  local top = 0.75
  local parts = {
    {type = "cube", color = "7a5632", center_z = -top + 0.03, radius_x = 0.55, radius_y = 0.4, radius_z = 0.03},
    {type = "cube", color = "f0e8d0", disable_lighting_flag = true, center_x = -0.2, center_y = 0.08,
     center_z = -top - 0.005, radius_x = 0.18, radius_y = 0.13, radius_z = 0.005},
    lamp(0.25, -0.05, -top + 0.03, 0.022),
  }
  for _, x in ipairs({-0.5, 0.5}) do
    for _, y in ipairs({-0.35, 0.35}) do
      parts[#parts + 1] = {type = "cube", color = "5a3c22", center_x = x, center_y = y, center_z = -top / 2,
                           radius_x = 0.035, radius_y = 0.035, radius_z = top / 2}
    end
  end
  return {type = "physics", shadow_alpha = 1, ignore_rotation_flag = true, base = {type = "union", renderables = parts}}
end

-- A board on two posts with a line of text on its south face.
function demo_renderables.sign(text)
  return facing_south({type = "union", renderables = {
    {type = "cube", color = "5a4028", center_y = -1, center_z = -0.7, radius_x = 0.05, radius_y = 0.05,
     radius_z = 0.7},
    {type = "cube", color = "5a4028", center_y = 1, center_z = -0.7, radius_x = 0.05, radius_y = 0.05,
     radius_z = 0.7},
    {type = "cube", texture = "data/demo/sign_board.png", center_z = -1.5, radius_x = 0.04, radius_y = 1.2,
     radius_z = 0.4},
    {type = "text", font = "simple", text = text or "Marrowvale", upright_flag = true,
     offset_x = 0.05, offset_z = -0.95, scale_x = 0.35, scale_y = 0.4},
  }})
end

-- A campfire of two crossed logs on a ring of stones, its flames glowing
-- additively and a plume of smoke rising and spreading above them.
function demo_renderables.campfire()
  local stones = {}
  for i = 0, 7 do
    local a = i * half_turn / 4
    stones[#stones + 1] = {type = "cube", color = "6a6660", seed = i, normal_sphere_perturb = 0.5,
                           center_x = 0.7 * math.cos(a), center_y = 0.7 * math.sin(a), center_z = -0.1,
                           radius_x = 0.14, radius_y = 0.14, radius_z = 0.1}
  end
  stones[#stones + 1] = {type = "cube", color = "4a3020", center_z = -0.12, radius_x = 0.5, radius_y = 0.08,
                         radius_z = 0.08}
  stones[#stones + 1] = {type = "cube", color = "553822", center_z = -0.22, radius_x = 0.08, radius_y = 0.5,
                         radius_z = 0.08}
  local flames = {type = "effect", seed = 5, blend_func_src = "SRC_ALPHA", blend_func_dst = "ONE",
                  base = {type = "fire", seed = 3, num_flames = 80, emit_rate = 45, emit_radius = 0.7,
                          init_offset_z = -0.2, rise_rate = 1.1, rise_accel = 0.4, init_radius = 0.35,
                          center_radius_length = 0.9, base_color = "d05a10", rn_color = "30402000",
                          grey_color = "802000", grey_factor = 0.92, alpha_factor = 0.93, radius_factor = 0.97}}
  local smoke = {type = "fire", seed = 4, num_flames = 50, emit_rate = 8, emit_radius = 0.3, init_offset_z = -0.9,
                 rise_rate = 0.55, spread_rate = 0.12, init_radius = 0.3, center_radius_length = 1,
                 true_alpha_flag = true, init_alpha = 0.45, min_alpha = 0.04, base_color = "55524e", rn_color =
                 "10101000", grey_color = "a0a0a0", grey_factor = 0.99, alpha_factor = 0.985, radius_factor = 1.008}
  return {type = "union", renderables = {
    {type = "physics", shadow_alpha = 1, ignore_rotation_flag = true, base = {type = "union", renderables = stones}},
    {type = "physics", transparent_flag = true, ignore_rotation_flag = true,
     base = {type = "union", renderables = {smoke, flames}}},
    click_box(0.8, 0.8, 0.6),
  }}
end

-- A rope bridge of planks hung between two pairs of posts, `span` units
-- long along x (default 6), sagging in the middle, with a hand rope on each
-- side. Its deck's lowest point stays `clear` units above the posts' feet
-- (default 0.1): the posts lift the deck's ends by that and the sag, so that
-- the deck keeps over what lies between them, ground or water.
function demo_renderables.rope_bridge(span, clear)
  span, clear = span or 6, clear or 0.1
  local n, sag = 12, 0.35
  local ends = clear + sag  -- where the deck meets the posts, above their feet
  local planks, left, right = {}, {}, {}
  for i = 1, n do
    local x = span * i / n
    local dip = sag * math.sin(half_turn * i / n)
    planks[#planks + 1] = {p_x = x, p_z = dip}
    left[#left + 1] = {p_x = x, p_z = dip * 0.6}
    right[#right + 1] = {p_x = x, p_z = dip * 0.6}
  end
  local height = ends + 1.2
  local function post(x, y)
    return {type = "cube", color = "5a4028", center_x = x, center_y = y, center_z = -height / 2, radius_x = 0.08,
            radius_y = 0.08, radius_z = height / 2}
  end
  return {type = "physics", shadow_alpha = 1, ignore_rotation_flag = true, base = {type = "union", renderables = {
    {type = "chain", mode = "static", seed = 6, texture = "data/demo/bridge_plank.png", anchor_z = -ends,
     width = 0.55, height = 0.04, links = planks},
    {type = "chain", mode = "static", color = "a08860", anchor_y = -0.62, anchor_z = -ends - 0.9, width = 0.03,
     height = 0.03, links = left},
    {type = "chain", mode = "static", color = "a08860", anchor_y = 0.62, anchor_z = -ends - 0.9, width = 0.03,
     height = 0.03, links = right},
    post(0, -0.62), post(0, 0.62), post(span, -0.62), post(span, 0.62),
  }}}
end

-- A windmill: a timber tower, four sails on a hub on its south face, a
-- weather vane tipping in the wind on top at the back, and a pump rod
-- driven by a crank pin on the hub. The sails (and so the rod) stand unless
-- `turning` is true.
function demo_renderables.windmill(turning)
  local function sail(x, z, rx, rz)
    return {type = "cube", texture = "data/demo/windmill_sail.png", center_x = x, center_z = z, radius_x = rx,
            radius_y = 0.03, radius_z = rz}
  end
  -- The tower stands beside the mechanism, not in it: a linkage has no
  -- bounds, and the tower's give the sprite its cull radius.
  local tower = {type = "cube", texture = "data/demo/windmill_wood.png", cube_texture_mode = "random", seed = 8,
                 center_z = -1.8, radius_x = 0.6, radius_y = 0.6, radius_z = 1.8}
  local hub_rate = turning and 1.1 or 0
  local mechanism = {type = "linkage",
    drives = {
      {name = "hub", drive_type = "spin", rate = hub_rate, center_y = 0.72, center_z = -3.2, base = {type = "union",
        renderables = {
          {type = "cube", color = "3a2a1a", radius_x = 0.15, radius_y = 0.1, radius_z = 0.15},
          sail(1.05, 0, 0.9, 0.22), sail(-1.05, 0, 0.9, 0.22), sail(0, 1.05, 0.22, 0.9), sail(0, -1.05, 0.22, 0.9),
        }}},
      -- The vane tips on a spindle standing on the tower's top by its back
      -- edge; the fin reaches back from the spindle's head.
      {name = "vane", drive_type = "tip", rate = 0.7, range = 0.35, center_y = -0.45, center_z = -3.6,
       base = {type = "union", renderables = {
         {type = "cube", color = "3a2a1a", center_z = -0.2, radius_x = 0.025, radius_y = 0.025, radius_z = 0.3},
         {type = "cube", color = "8a2a20", center_y = -0.25, center_z = -0.38, radius_x = 0.02, radius_y = 0.25,
          radius_z = 0.12},
       }}},
      {name = "pump", center_x = 0.9, center_y = 0.72, center_z = -0.3},
    },
    linkages = {
      {drive0 = "hub", point0_x = 0.12, drive1 = "pump",
       base = {type = "cube", color = "404040", radius_x = 1.5, radius_y = 0.03, radius_z = 0.03}},
    }}
  return {type = "physics", shadow_alpha = 1, ignore_rotation_flag = true,
          base = {type = "union", renderables = {tower, mechanism}}}
end

-- Swaying grass: `count` cards (default 60) scattered over a disc of
-- `radius` (default 1.5), placed the same for the same seed.
function demo_renderables.grass(seed, count, radius)
  local state = seed or 1
  local function draw()  -- a small congruential stream of our own, so the script stream is left alone
    state = (state * 1103515245 + 12345) % 2147483648
    return state / 2147483648
  end
  count, radius = count or 60, radius or 1.5
  local patches = {}
  for i = 1, count do
    local a, r = draw() * 2 * half_turn, radius * math.sqrt(draw())
    local g = 0.75 + 0.25 * draw()
    patches[i] = {center_x = r * math.cos(a), center_y = r * math.sin(a), length = 0.18 + 0.1 * draw(),
                  height = 0.35 + 0.3 * draw(), color_r = g * 0.9, color_g = g, color_b = g * 0.7, color_a = 1}
  end
  return {type = "physics", ignore_rotation_flag = true, base = {type = "multigrass", seed = seed or 1,
          texture = "data/demo/grass_card.png", patches = patches}}
end

-- Ripples behind a sprite wading through water whose surface is at height
-- `water_z` (default -0.05). Laid in area coordinates: add it beside the
-- sprite's own look, not inside a physics renderable.
function demo_renderables.ripples(water_z)
  return {type = "ripple", texture = "data/demo/ripple.png", ripple_z = water_z or -0.05, min_speed = 1,
          ripple_rate = 6, ripple_size = 0.4, ripple_size_rate = 0.8, ripple_alpha = 0.9, ripple_alpha_rate = -1.2,
          max_ripples = 12}
end

-- A splash of drops coloured from the water swatch, fading out in two seconds.
function demo_renderables.splash(seed)
  return {type = "physics", transparent_flag = true, ignore_rotation_flag = true,
          base = {type = "water", seed = seed or 1, splash_radius = 0.6, drop_radius = 0.12, alpha_time = 2}}
end

-- A babbling brook: a strip of water `length` units long along x (default
-- 4) whose surface flows, and its sound, swung a little at every repeat.
function demo_renderables.brook(length)
  length = length or 4
  return {type = "union", renderables = {
    {type = "physics", ignore_rotation_flag = true, transparent_flag = true, base = {type = "effect", seed = 9,
      texcoord_slide_x = -0.35, texcoord_scale_x = 2,
      base = {type = "cube", texture = "data/demo/brook_water.png", center_z = -0.01, radius_x = length / 2,
              radius_y = 0.45, radius_z = 0.01}}},
    {type = "sound", base_sample = "data/demo/brook.wav", repeat_flag = true, repeat_time = 1.7, volume = 0.45,
     pan = 0.5, swing_flag = true, swing_rate_range = 0.08, swing_volume_range = 0.1, swing_pan_range = 0.1},
  }}
end

-- The old well by the road: a ring of grey stones round dark water, two
-- posts and a blue-slated roof over a winch. Compiled once: it never changes.
function demo_renderables.well()
  local parts = {}
  for i = 0, 11 do
    local a = i * half_turn / 6
    parts[#parts + 1] = {type = "cube", color = "a8a49a", seed = 20 + i, normal_sphere_perturb = 0.4,
                         center_x = 0.62 * math.cos(a), center_y = 0.62 * math.sin(a), center_z = -0.35,
                         radius_x = 0.2, radius_y = 0.2, radius_z = 0.35}
  end
  parts[#parts + 1] = {type = "cube", color = "1c2a3a", center_z = -0.6, radius_x = 0.45, radius_y = 0.45,
                       radius_z = 0.02}
  for _, y in ipairs({-0.65, 0.65}) do
    parts[#parts + 1] = {type = "cube", color = "5a4028", center_y = y * 0.75, center_z = -1.1, radius_x = 0.07,
                         radius_y = 0.07, radius_z = 1.1}
  end
  parts[#parts + 1] = {type = "cube", color = "6a5038", center_z = -1.45, radius_x = 0.06, radius_y = 0.5,
                       radius_z = 0.06}
  parts[#parts + 1] = {type = "cube", color = "3050b8", center_z = -2.3, radius_x = 0.8, radius_y = 0.55,
                       radius_z = 0.1}
  return {type = "physics", shadow_alpha = 1, ignore_rotation_flag = true,
          base = {type = "compile", base = {type = "union", renderables = parts}}}
end

-- The vale's north gate: two close-boarded leaves of `width` units (default
-- 5) along x between two posts, where the road leaves for the field. `open`
-- (0, the default, shut, to 1) swings each leaf on its post's hinge back
-- into the cut, away from the vale, a little short of a quarter turn.
demo_renderables.gate_swing = 0.45 * half_turn

function demo_renderables.north_gate(width, open)
  width = width or 5
  local half = width / 2
  -- Each leaf reaches from its post to the middle, a hand's gap short.
  local leaf = half - 0.15 - 0.02
  local a = (open or 0) * demo_renderables.gate_swing
  local c, s = math.cos(a), math.sin(a)
  -- A leaf turned about the upright through its hinge: `side` -1 hangs on
  -- the west post and reaches east, +1 on the east post and reaches west;
  -- both swing north (toward -y).
  local function hung(side)
    local ss = side * s
    return {type = "transform", transform = {data = {{c, ss, 0, 0}, {-ss, c, 0, 0}, {0, 0, 1, 0},
                                                      {side * (half - 0.15), 0, 0, 1}}},
            base = {type = "cube", texture = "data/demo/bridge_plank.png", center_x = -side * leaf / 2,
                    center_z = -1.6, radius_x = leaf / 2, radius_y = 0.06, radius_z = 1.6}}
  end
  return {type = "physics", shadow_alpha = 1, ignore_rotation_flag = true, base = {type = "union", renderables = {
    {type = "cube", color = "4a3420", center_x = -half, center_z = -1.8, radius_x = 0.15, radius_y = 0.15,
     radius_z = 1.8},
    {type = "cube", color = "4a3420", center_x = half, center_z = -1.8, radius_x = 0.15, radius_y = 0.15,
     radius_z = 1.8},
    hung(-1), hung(1),
    -- The road on beyond the gate into the field, seen through it when it opens.
    {type = "cube", texture = "data/terrain/grass.png", center_y = -10.1, center_z = 0.05, radius_x = 6,
     radius_y = 10, radius_z = 0.05},
    {type = "cube", texture = "data/blocks/stone.png", texcoord_scale = 5, center_y = -10.1, center_z = 0,
     radius_x = 2, radius_y = 10, radius_z = 0.02},
    {type = "cube", color = "5a4028", center_z = -3.3, radius_x = half + 0.2, radius_y = 0.12, radius_z = 0.12},
  }}}
end
