-- dialogue: conversations in a text box at the bottom of a play mode's UI
-- context (the story mode's "story_dt" by default). A scene is a table:
--   lines    a list of marked-up lines, or a function of the player's name
--            that returns one;
--   events   optional handlers that the text's event tags call, by name
--            (<e name> or <e name word>);
--   finished optional, called with true when the player closes the finished
--            text, with false when Escape closes it before its end.
-- The markup: <c colour> ... <c> for a registered colour, <s seconds> for a
-- pause, <d factor> to slow the typing down, <n> for a new line and <p> for
-- a page break. Each line of a scene is a page of its own. The end of a page
-- and of the text wait for the player: the Next button, Space or Return;
-- Escape closes the talk, read to its end only once its last page has.
dialogue = dialogue or {scenes = {}}
dialogue.scenes = dialogue.scenes or {}

local hex = color.to_hex

-- Text from outside the scene's own lines (the player's name) with the
-- markup's brackets taken out, so that it cannot open a tag.
function dialogue.plain(text)
  return (string.gsub(tostring(text), "[<>]", ""))
end

local function next_button()
  local face = {r = ui_style.panel.r, g = ui_style.panel.g, b = ui_style.panel.b, a = 1}
  local function look(fill, ink)
    return {type = "union", renderables = {
      {type = "box", color = hex(fill)},
      {type = "text", font = "simple", text = "Next", align = "center", color = hex(ink),
       scale_x = 26, scale_y = 26, offset_y = -10},
    }}
  end
  return {type = "button", shortcut_key = "SPACE", shortcut_key1 = "RETURN",
          up_renderable = look(color.scale(face, 1.2), ui_style.text),
          over_renderable = look(color.scale(face, 1.5), ui_style.highlight),
          down_renderable = look(color.scale(face, 0.8), ui_style.highlight)}
end

local function close_button()
  local face = {r = ui_style.panel.r, g = ui_style.panel.g, b = ui_style.panel.b, a = 1}
  local function look(ink)
    return {type = "text", font = "simple", text = "Esc: close", align = "center", color = hex(ink),
            scale_x = 20, scale_y = 20, offset_y = -8}
  end
  return {type = "button", shortcut_key = "ESCAPE", up_renderable = look(ui_style.text_dim),
          over_renderable = look(ui_style.highlight), down_renderable = look(ui_style.highlight)}
end

-- Shows the scene in the context `dt`; an open dialogue is closed first.
-- Each of the scene's lines is one page: every page but the last ends in a
-- page break, and no page holds more lines than the box shows, so the text
-- never fills the box by itself and the last Next closes the talk.
function dialogue.open(scene, dt)
  dt = dt or story_dt
  if dialogue.current then dialogue.close() end
  local lines = scene.lines
  if type(lines) == "function" then
    lines = lines(dialogue.plain(session_data and session_data.player_name or title.default_name))
  end
  local name = scene.name or "talk"
  dialogue.current = {scene = scene, dt = dt, state = "typing", page = 1, pages = #lines, name = name}
  dt.add_element("dialogue", 760, 220, {type = "icon", renderable = {type = "box",
    corner_color0 = hex(ui_style.panel), corner_color1 = hex(ui_style.panel),
    corner_color2 = hex(color.scale(ui_style.panel, 0.6)), corner_color3 = hex(color.scale(ui_style.panel, 0.6))}})
  dt.hang_desktop(ui.a_b, ui.f_none, "dialogue")
  -- Four lines show; a page of the box counts five, so only a page break turns it.
  dt.add_element("dialogue_text", 720, 144, {type = "textbox", font = "simple", line_height = 36,
    page_lines = 5, text_scale_x = 28, text_scale_y = 28, text_color = hex(ui_style.text),
    init_parse = lines[1] .. (#lines > 1 and "<p>" or "")})
  -- The text stands 14 units below the panel's top edge.
  dt.add_element("dialogue_place", 720, 144, {type = "move"})
  dt.hang("dialogue", ui.a_u, ui.f_none, "dialogue_place")
  dt.control("dialogue_place", {move = true, move_offset_y = 14})
  dt.hang("dialogue_place", ui.a_c, ui.f_none, "dialogue_text")
  -- The Next button glides in from below the screen whenever the text waits.
  dt.add_element("dialogue_next_slide", 130, 44, {type = "slide", out_offset_y = 300})
  dt.hang("dialogue", ui.a_br, ui.f_none, "dialogue_next_slide")
  dt.add_element("dialogue_next", 120, 36, next_button())
  dt.hang("dialogue_next_slide", ui.a_c, ui.f_none, "dialogue_next")
  dt.control("dialogue_next_slide", {out = true})
  dt.add_element("dialogue_close", 130, 30, close_button())
  dt.hang("dialogue", ui.a_bl, ui.f_none, "dialogue_close")
  for i = 2, #lines do
    dt.control("dialogue_text", {type = "parse", parse = lines[i] .. (i < #lines and "<p>" or "")})
  end

  local text = dt.dialogue_text
  for event, handler in pairs(scene.events or {}) do text[event] = handler end
  text.more = function() dialogue.wait("more") end
  text.done = function() dialogue.wait("done") end
  dt.dialogue_next.pressed = dialogue.advance
  dt.dialogue_close.pressed = dialogue.dismiss
end

function dialogue.wait(state)
  local d = dialogue.current
  if not d then return end
  d.state = state
  TRACE("dialogue: the text waits for the player (" .. state .. ")")
  d.dt.control("dialogue_next_slide", {})
  -- The Next button takes Return and Space once it has glided in (300 units
  -- at the slide's 1850 a second); the trace says so.
  d.ready_left = 0.2
end

-- Run by the mode the dialogue is shown in, with the frame's time.
function dialogue.update(dt)
  local d = dialogue.current
  if not d or not d.ready_left then return end
  d.ready_left = d.ready_left - dt
  if d.ready_left < 0 then
    d.ready_left = nil
    TRACE("dialogue: " .. d.name .. " waits on page " .. d.page .. " of " .. d.pages)
  end
end

-- Ends the talk: the box goes and the scene hears that it is over, and
-- whether it was read to its end.
local function finish(d, read)
  dialogue.close()
  if d.scene.finished then d.scene.finished(read) end
end

-- The player asks for the next page, or closes a finished text.
function dialogue.advance()
  local d = dialogue.current
  if not d or d.state == "typing" then return end
  if d.state == "done" then
    finish(d, true)
    return
  end
  d.state = "typing"
  d.ready_left = nil
  d.page = d.page + 1
  d.dt.control("dialogue_next_slide", {out = true})
  d.dt.control("dialogue_text", {type = "more"})
end

-- Escape: the talk closes at once; it was read if its last page had shown whole.
function dialogue.dismiss()
  local d = dialogue.current
  if not d then return end
  TRACE("dialogue: " .. d.name .. " closed by the player")
  finish(d, d.state == "done")
end

function dialogue.close()
  local d = dialogue.current
  if not d then return end
  dialogue.current = nil
  d.dt.del_element("dialogue")
end

-- The demo's first scene: the keeper of the bridge greets the new player.
dialogue.scenes.arrival = {
  name = "arrival",
  lines = function(name)
    return {
      "<c highlight>Keeper:<c> So you came over the old bridge, <c highlight>" .. name .. "<c>. <s 0.6>" ..
        "Few do, these days. <e note met_keeper>",
      "The lanterns along the road are lit for travellers like you. <s 0.4><d 3>Follow them... <d>" ..
        "<c text_dim>and mind the mist by the water.<c>",
      "<c highlight>Keeper:<c> The village is an hour's walk. <e note told_of_village>Go well.",
    }
  end,
  events = {
    note = function(what)
      if session_data then
        session_data.notes = session_data.notes or {}
        session_data.notes[what] = true
      end
      TRACE("dialogue: noted " .. tostring(what))
    end,
  },
  finished = function() TRACE("dialogue: the keeper has spoken") end,
}
