-- demo_story: the guide's short scene in the story mode: a panel of text
-- over the sky, seen through a warm tint. Return (or the
-- panel's button) ends it, back to the vale.
demo_story = demo_story or {}

local hex = color.to_hex

local lines = {
  guide = "The well keeps the vale's oldest stories. Go and listen to it.",
}

function demo_story.start(speaker)
  demo_story.speaker = speaker
  set_playmode("story")
end

function demo_story.finish()
  set_playmode("explore")
end

function story.open()
  local speaker = demo_story.speaker or "guide"
  set_story_show_sky_flag(true)
  add_story_lenseffect({type = "alphatint", tint = "ffd8a0", mask = "c0702080"})
  local dt = story_dt
  dt.add_element("story_panel", 640, 150, {type = "icon", renderable = {type = "box", color = hex(ui_style.panel)}})
  dt.hang_desktop(ui.a_b, ui.f_none, "story_panel")
  dt.add_element("story_text", 600, 60, {type = "icon", renderable = {type = "text", font = "simple",
    text = lines[speaker] or "...", align = "center", color = hex(ui_style.text), scale_x = 22, scale_y = 22}})
  dt.hang("story_panel", ui.a_u, ui.f_none, "story_text")
  dt.add_element("story_on", 160, 44, {type = "button", shortcut_key = "RETURN",
    up_renderable = {type = "text", font = "simple", text = "Go on", align = "center",
                     color = hex(ui_style.text_dim), scale_x = 24, scale_y = 24, offset_y = -12},
    over_renderable = {type = "text", font = "simple", text = "Go on", align = "center",
                       color = hex(ui_style.highlight), scale_x = 24, scale_y = 24, offset_y = -12},
    down_renderable = {type = "text", font = "simple", text = "Go on", align = "center",
                       color = hex(ui_style.highlight), scale_x = 24, scale_y = 24, offset_x = 1, offset_y = -11}})
  dt.hang("story_panel", ui.a_b, ui.f_none, "story_on")
  dt.story_on.pressed = demo_story.finish
  TRACE("story: the " .. speaker .. " speaks")
end

function story.update(dt)
end

function story.close()
  story_dt.del_element("story_panel")
  del_story_lenseffect()
  set_story_show_sky_flag(false)
  TRACE("story: the scene is over")
end
