-- demo_renderables: the renderable tables of the demo's props, for sprites
-- (set_renderable). Each function returns a fresh table. All stand on their
-- sprite's position with their base at the ground (z grows downward, so
-- "up" is negative z) and face south, toward the explore camera, whatever
-- way the sprite faces.
demo_renderables = demo_renderables or {}

local half_turn = math.pi

-- A translation as a transform's four columns.
local function lifted(z, base)
  return {type = "transform", base = base,
          transform = {data = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, z, 1}}}}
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

-- A lantern on a post: its two frames flicker in turn and it bobs gently.
-- The pictures face the camera of themselves, so the post is not turned.
function demo_renderables.lantern()
  local function frame(n)
    return {type = "picture", texture = "data/demo/lantern_" .. n .. ".png", billboard_flag = true,
            scale_x = 0.04, scale_y = 0.04, loft = 0, nocull_flag = true}
  end
  return {type = "physics", shadow_alpha = 1, ignore_rotation_flag = true, base = {type = "union", renderables = {
    {type = "cube", color = "333338", center_z = -1, radius_x = 0.06, radius_y = 0.06, radius_z = 1},
    lifted(-2.05, {type = "animate", mode = "hover", hover_rate = 0.5, hover_range = 0.08,
                   base = {type = "sequence", steps = {frame(0), 0.3, frame(1), 0.2}}}),
  }}}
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
