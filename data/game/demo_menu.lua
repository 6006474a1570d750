-- demo_menu: what the explore mode tells the player. A line at the foot of
-- the screen shows the controls in the first moments of a game and a
-- thing's own words when it is clicked. Escape opens a small menu (the
-- current task, Resume, Save and quit to title) that pauses the vale and
-- shows the controls again.
demo_menu = demo_menu or {}

local hex = color.to_hex

demo_menu.controls = "Walk: arrow keys or W A S D     Talk: click a person     Menu: Esc"

-- The foot line: `text` for `seconds`, then nothing.
function demo_menu.say(text, seconds)
  local dt = explore_dt
  if demo_menu.line_shown then dt.del_element("foot_line") end
  demo_menu.line_shown = true
  demo_menu.line_left = seconds or 6
  dt.add_element("foot_line", 780, 40, {type = "icon", renderable = {type = "union", renderables = {
    {type = "box", color = hex(ui_style.panel)},
    {type = "text", font = "simple", text = text, align = "center", color = hex(ui_style.text),
     scale_x = 22, scale_y = 22, offset_y = -9, shadow_flag = true},
  }}})
  dt.hang_desktop(ui.a_b, ui.f_none, "foot_line")
end

function demo_menu.hide_line()
  if not demo_menu.line_shown then return end
  demo_menu.line_shown = false
  explore_dt.del_element("foot_line")
end

function demo_menu.is_open() return demo_menu.open_flag end

-- The words of `text` in lines of at most `width` letters.
function demo_menu.wrap(text, width)
  local lines, line = {}, ""
  for word in string.gmatch(text, "%S+") do
    if line ~= "" and #line + 1 + #word > width then
      lines[#lines + 1] = line
      line = word
    else
      line = line == "" and word or line .. " " .. word
    end
  end
  if line ~= "" then lines[#lines + 1] = line end
  return lines
end

-- A line of the task holds about 44 letters at the menu's text size; the
-- story's tasks take two.
demo_menu.task_width = 44

function demo_menu.open()
  if demo_menu.open_flag then return end
  demo_menu.open_flag = true
  explore.pause_flag = true
  local dt = explore_dt
  local text = function(s, size, ink)
    return {type = "icon", renderable = {type = "text", font = "simple", text = s, align = "center",
      color = hex(ink), scale_x = size, scale_y = size, offset_y = -size * 0.6}}
  end
  dt.add_element("menu", 560, 360, {type = "icon", renderable = {type = "box", color = hex(ui_style.panel)}})
  dt.hang_desktop(ui.a_c, ui.f_none, "menu")
  dt.add_element("menu_upper", 560, 230, {type = "none"})
  dt.hang("menu", ui.a_u, ui.f_none, "menu_upper")
  dt.add_element("menu_heading", 560, 60, text("Paused", 30, ui_style.text))
  dt.hang("menu_upper", ui.a_u, ui.f_none, "menu_heading")
  -- What the story asks for now, as the guide last said it.
  local task = demo_story and demo_story.task() or ""
  if task ~= "" then
    local lines = demo_menu.wrap(task, demo_menu.task_width)
    dt.add_element("menu_task", 520, 36 + 30 * #lines, {type = "none"})
    dt.hang("menu_upper", ui.a_c, ui.f_none, "menu_task")
    dt.add_element("menu_task_label", 520, 30, text("Your task", 20, ui_style.text_dim))
    dt.hang("menu_task", ui.a_u, ui.f_none, "menu_task_label")
    dt.add_element("menu_task_lines", 520, 30 * #lines, {type = "none"})
    dt.hang("menu_task", ui.a_b, ui.f_none, "menu_task_lines")
    -- Line i stands at the foot of a slot i lines tall from the top.
    for i, line in ipairs(lines) do
      local slot, name = "menu_task_slot_" .. i, "menu_task_" .. i
      dt.add_element(slot, 520, 30 * i, {type = "none"})
      dt.hang("menu_task_lines", ui.a_u, ui.f_none, slot)
      dt.add_element(name, 520, 30, text(line, 24, ui_style.highlight))
      dt.hang(slot, ui.a_b, ui.f_none, name)
    end
    TRACE("menu: the task: " .. task)
  end
  dt.add_element("menu_buttons", 340, 130, {type = "none"})
  dt.hang("menu", ui.a_b, ui.f_none, "menu_buttons")
  dt.add_element("menu_resume", 340, 56, title.button("Resume", "R", ""))
  dt.hang("menu_buttons", ui.a_u, ui.f_none, "menu_resume")
  dt.menu_resume.pressed = demo_menu.close
  dt.add_element("menu_quit", 340, 56, title.button("Save and quit to title", "Q", ""))
  dt.hang("menu_buttons", ui.a_b, ui.f_none, "menu_quit")
  dt.menu_quit.pressed = demo_menu.save_and_quit
  demo_menu.say(demo_menu.controls, 1e9)
  -- The explore mode reads the menu's keys at once: no mode opens for it.
  TRACE("menu: open")
end

function demo_menu.close()
  if not demo_menu.open_flag then return end
  demo_menu.open_flag = false
  explore.pause_flag = false
  explore_dt.del_element("menu")
  demo_menu.hide_line()
  TRACE("menu: resumed")
end

function demo_menu.save_and_quit()
  if not demo_menu.open_flag or demo_menu.quitting then return end
  -- A game that could not be kept stays, with the menu, so that the player
  -- reads why and may try again.
  if demo_save and not demo_save.save("save and quit") then return end
  demo_menu.quitting = true
  TRACE("menu: back to the title")
  reset_game()
end

-- Called by the explore mode's update; dt is the frame's time.
function demo_menu.update(dt)
  if demo_menu.line_shown and not demo_menu.open_flag then
    demo_menu.line_left = demo_menu.line_left - dt
    if demo_menu.line_left <= 0 then demo_menu.hide_line() end
  end
end

-- A new mode's elements are fresh: nothing of the last visit stays shown.
function demo_menu.reset()
  demo_menu.open_flag = false
  demo_menu.line_shown = false
  demo_menu.quitting = false
  explore.pause_flag = false
end
