-- title: the title screen, built in the title mode's UI context "title_dt"
-- when the mode opens and taken down when it closes. New game starts a
-- fresh session, Continue reloads the first saved game, Quit ends the
-- program; each has a key as well as the mouse.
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

local function button(label, key, key1)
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
  return {version = 1, area = "start", day = 1, notes = {}}
end

function title.new_game()
  session_data = title.new_session()
  TRACE("title: starting a new game")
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
  dt.add_element("title_panel", 340, 300, {type = "icon", renderable = {type = "box", color = hex(ui_style.panel)}})
  dt.hang_desktop(ui.a_c, ui.f_none, "title_panel")
  dt.add_element("title_heading", 700, 110, {type = "icon", renderable = {type = "text", font = "title",
    text = "Marrowvale", align = "center", color = hex(ui_style.text), scale_x = 72, scale_y = 72,
    offset_y = -24, shadow_flag = true}})
  dt.hang("title_panel", ui.a_u, ui.f_y, "title_heading")
  dt.add_element("title_menu", 280, 240, {type = "none"})
  dt.hang("title_panel", ui.a_c, ui.f_none, "title_menu")
  local entries = {
    {"title_new", "New game", "N", "RETURN", ui.a_u, title.new_game},
    {"title_continue", "Continue", "C", "", ui.a_c, title.continue_game},
    {"title_quit", "Quit", "Q", "ESCAPE", ui.a_b, title.quit},
  }
  for _, e in ipairs(entries) do
    local name, label, key, key1, anchor, action = e[1], e[2], e[3], e[4], e[5], e[6]
    dt.add_element(name, 280, 56, button(label, key, key1))
    dt.hang("title_menu", anchor, ui.f_none, name)
    dt[name].pressed = action
  end
end

function title_ui.close()
  if not title.open then return end
  title.open = false
  title_dt.del_element("title_panel")
end

function title_ui.update(dt)
end

-- After a reload the control loop hands the slot back here.
function title_ui.continue(slot)
  TRACE("title: continue slot " .. tostring(slot))
  if load_saveslot then load_saveslot(slot) end
end
