-- title: the title screen, built in the title mode's UI context "title_dt"
-- when the mode opens and taken down when it closes. New game asks for the
-- player's name and starts a fresh session, Continue reloads the first
-- saved game, Quit ends the program; each has a key as well as the mouse.
-- The menu glides in; while the name is asked for it glides away to the
-- left, out of reach of the mouse and keys, and the name panel comes in
-- from the right.
title = title or {}

local hex = color.to_hex

-- A button look: a panel box shaded top to bottom, and its label on it.
local function look(label, fill, ink, sink)
  return {
    type = "union",
    renderables = {
      {type = "box", corner_color0 = hex(fill), corner_color1 = hex(fill),
       corner_color2 = hex(color.scale(fill, 0.6)), corner_color3 = hex(color.scale(fill, 0.6))},
      {type = "text", font = "simple", text = label, align = "center", color = hex(ink),
       scale_x = 30, scale_y = 30, offset_x = sink, offset_y = -18 + sink, shadow_flag = true},
    },
  }
end

function title.button(label, key, key1)
  local panel = {r = ui_style.panel.r, g = ui_style.panel.g, b = ui_style.panel.b, a = 1}
  return {
    type = "button",
    up_renderable = look(label, panel, ui_style.text, 0),
    over_renderable = look(label, color.scale(panel, 1.4), ui_style.highlight, 0),
    down_renderable = look(label, color.scale(panel, 0.8), ui_style.highlight, 1),
    shortcut_key = key,
    shortcut_key1 = key1,
  }
end

-- The first saved slot's number, or nil (also before the slots exist).
function title.first_saved_slot()
  if not get_saveslots then return nil end
  for i, slot in ipairs(get_saveslots()) do
    if slot.active then return i end
  end
  return nil
end

function title.new_session()
  return {version = 1, area = "start", day = 1, notes = {}, step = "meet_guide"}
end

title.default_name = "Wanderer"

function title.new_game(name)
  session_data = title.new_session()
  session_data.player_name = name or title.default_name
  TRACE("title: starting a new game as " .. session_data.player_name)
  TRACE("story: " .. session_data.step)
end

-- The name panel: an entry box for up to 16 letters, digits and blanks,
-- Begin (or Return in the box) and Back (or Escape anywhere).
function title.ask_name()
  if title.naming then return end
  title.naming = true
  TRACE("title: asking for the name")
  local dt = title_dt
  dt.control("title_slide", {out = true})
  dt.add_element("title_name", 800, 600, {type = "dragarea", z_offset = 20})
  dt.hang_desktop(ui.a_c, ui.f_none, "title_name")
  dt.title_name.key_escape = title.cancel_name
  dt.add_element("title_name_slide", 440, 230, {type = "slide", out_offset_x = 800})
  dt.hang("title_name", ui.a_c, ui.f_none, "title_name_slide")
  dt.add_element("title_name_panel", 440, 230, {type = "icon", renderable = {type = "box", color = hex(ui_style.panel)}})
  dt.hang("title_name_slide", ui.a_c, ui.f_none, "title_name_panel")
  dt.add_element("title_name_label", 440, 64, {type = "icon", renderable = {type = "text", font = "simple",
    text = "What is your name?", align = "center", color = hex(ui_style.text), scale_x = 30, scale_y = 30,
    offset_y = -16}})
  dt.hang("title_name_panel", ui.a_u, ui.f_none, "title_name_label")
  dt.add_element("title_name_field", 360, 48, {type = "icon", renderable = {type = "box",
    color = hex(color.scale(ui_style.background, 0.7))}})
  dt.hang("title_name_panel", ui.a_c, ui.f_none, "title_name_field")
  dt.add_element("title_name_entry", 340, 32, {type = "entrybox", font = "simple", max_length = 16,
    color = hex(ui_style.highlight), text_scale_x = 32, text_scale_y = 32})
  dt.hang("title_name_field", ui.a_c, ui.f_none, "title_name_entry")
  dt.title_name_entry.enter = title.confirm_name
  dt.add_element("title_name_row", 400, 66, {type = "none"})
  dt.hang("title_name_panel", ui.a_b, ui.f_none, "title_name_row")
  dt.add_element("title_name_back", 180, 50, title.button("Back", "", ""))
  dt.hang("title_name_row", ui.a_l, ui.f_none, "title_name_back")
  dt.title_name_back.pressed = title.cancel_name
  dt.add_element("title_name_begin", 180, 50, title.button("Begin", "", ""))
  dt.hang("title_name_row", ui.a_r, ui.f_none, "title_name_begin")
  dt.title_name_begin.pressed = title.confirm_name
  title.ready = {frames = 0, left = title.glide, line = "title: the name panel takes keys"}
end

-- The name as typed, without its outer blanks; the default when it is empty.
function title.typed_name()
  local entry = title_dt.title_name_entry
  local name = entry and entry.text or ""
  name = string.match(name, "^%s*(.-)%s*$")
  if name == "" then return title.default_name end
  return name
end

function title.close_name()
  if not title.naming then return end
  title.naming = false
  title_dt.del_element("title_name")
  title_dt.control("title_slide", {})
end

function title.confirm_name()
  if not title.naming then return end
  local name = title.typed_name()
  title.close_name()
  title.new_game(name)
end

function title.cancel_name()
  TRACE("title: back to the menu")
  title.close_name()
  title.ready = {frames = 0, left = title.glide, line = "title: the menu takes keys"}
end

function title.continue_game()
  local slot = title.first_saved_slot()
  if not slot then
    TRACE("title: no saved game to continue")
    return
  end
  TRACE("title: continuing saved game " .. slot)
  reload_game(slot)
end

function title.quit()
  TRACE("title: quitting")
  exit()
end

function title_ui.open()
  if title.open then return end
  title.open = true
  local dt = title_dt
  backdrop.open(dt, "title_backdrop")
  dt.add_element("title_slide", 340, 300, {type = "slide", out_offset_x = -800})
  dt.hang_desktop(ui.a_c, ui.f_none, "title_slide")
  dt.add_element("title_panel", 340, 300, {type = "icon", renderable = {type = "box", color = hex(ui_style.panel)}})
  dt.hang("title_slide", ui.a_c, ui.f_none, "title_panel")
  dt.add_element("title_heading", 700, 110, {type = "icon", renderable = {type = "text", font = "title",
    text = "Marrowvale", align = "center", color = hex(ui_style.text), scale_x = 72, scale_y = 72,
    offset_y = -24, shadow_flag = true}})
  dt.hang("title_panel", ui.a_u, ui.f_y, "title_heading")
  dt.add_element("title_menu", 280, 240, {type = "none"})
  dt.hang("title_panel", ui.a_c, ui.f_none, "title_menu")
  -- Without a saved game Continue is dimmed and says so.
  local saved = title.first_saved_slot()
  local continue_look = nil
  if not saved then
    local panel = {r = ui_style.panel.r, g = ui_style.panel.g, b = ui_style.panel.b, a = 1}
    local dim = look("Continue: no saved game", color.scale(panel, 0.7), color.scale(ui_style.text, 0.45), 0)
    dim.renderables[2].scale_x, dim.renderables[2].scale_y, dim.renderables[2].offset_y = 21, 21, -13
    continue_look = {type = "button", up_renderable = dim, over_renderable = dim, down_renderable = dim,
                     shortcut_key = "C", shortcut_key1 = ""}
  end
  TRACE(saved and ("title: continue resumes saved game " .. saved) or "title: continue is dimmed: no saved game")
  -- Fresh from the end of a game, Return (which read the story to its end)
  -- does not start another: N or a click does.
  local new_key1 = title.after_the_end and "" or "RETURN"
  title.after_the_end = nil
  local entries = {
    {"title_new", "New game", "N", new_key1, ui.a_u, title.ask_name},
    {"title_continue", "Continue", "C", "", ui.a_c, title.continue_game, continue_look},
    {"title_quit", "Quit", "Q", "ESCAPE", ui.a_b, title.quit},
  }
  for _, e in ipairs(entries) do
    local name, label, key, key1, anchor, action = e[1], e[2], e[3], e[4], e[5], e[6]
    dt.add_element(name, 280, 56, e[7] or title.button(label, key, key1))
    dt.hang("title_menu", anchor, ui.f_none, name)
    dt[name].pressed = action
  end
  title.ready = {frames = 0, left = title.glide, line = "title: the menu takes keys"}
end

function title_ui.close()
  if not title.open then return end
  title.open = false
  title.close_name()
  title_dt.del_element("title_slide")
  backdrop.close("title_backdrop")
end

-- The menu and the name panel take no input while they glide (800 units at
-- the slide's 1850 a second): the trace says when they read their keys, once
-- they rest and not in the frame the mode opens.
title.glide = 0.45

function title_ui.update(dt)
  backdrop.update("title_backdrop", dt)
  local r = title.ready
  if r then
    r.frames = r.frames + 1
    r.left = r.left - dt
    if r.frames >= 2 and r.left < 0 then
      TRACE(r.line)
      title.ready = nil
    end
  end
end

-- After a reload the control loop hands the slot back here.
function title_ui.continue(slot)
  TRACE("title: continue slot " .. tostring(slot))
  if load_saveslot then load_saveslot(slot) end
  if title.resume then title.resume(slot) end
end
