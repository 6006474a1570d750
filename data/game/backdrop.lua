-- backdrop: a sky with soft clouds drifting across it, laid over the whole
-- virtual screen behind a play mode's menus and cards, so that the engine's
-- own sky does not show there. The title and the story scenes each keep one
-- under a name of their own.
backdrop = backdrop or {}
backdrop.shown = backdrop.shown or {}

-- Wider and taller than any virtual screen the letterbox leaves (600 high,
-- 800 to 1067 wide), so no edge shows whatever the window's shape.
backdrop.w, backdrop.h = 1100, 620
-- UI units a second; a copy of the cloud layer follows the first on its
-- right, and the pair wraps after one width.
backdrop.speed = 9

function backdrop.open(dt, name)
  if backdrop.shown[name] then return end
  backdrop.shown[name] = {dt = dt, x = 0}
  local w, h = backdrop.w, backdrop.h
  -- Far behind everything else in the context; its children stand in front of it.
  dt.add_element(name, w, h, {type = "icon", z_offset = -50,
    renderable = {type = "icon", icon_texture = "data/environment/backdrop_sky.png"}})
  dt.hang_desktop(ui.a_c, ui.f_none, name)
  dt.add_element(name .. "_drift", w, h, {type = "move"})
  dt.hang(name, ui.a_c, ui.f_none, name .. "_drift")
  local clouds = {type = "icon", icon_texture = "data/environment/backdrop_clouds.png"}
  dt.add_element(name .. "_clouds", w, h, {type = "icon", renderable = clouds})
  dt.hang(name .. "_drift", ui.a_c, ui.f_none, name .. "_clouds")
  dt.add_element(name .. "_clouds_next", w, h, {type = "icon", renderable = clouds})
  dt.hang(name .. "_drift", ui.a_r, ui.f_x, name .. "_clouds_next")
end

function backdrop.update(name, dt)
  local b = backdrop.shown[name]
  if not b then return end
  b.x = (b.x + backdrop.speed * dt) % backdrop.w
  b.dt.control(name .. "_drift", {move = true, move_offset_x = -b.x})
end

function backdrop.close(name)
  local b = backdrop.shown[name]
  if not b then return end
  backdrop.shown[name] = nil
  b.dt.del_element(name)
end
