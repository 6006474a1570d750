-- demo_story: the demo's short story and its scenes. The guide by the road
-- sends the player to the well; the well's voice sends the player up to the
-- windmill, the windmill into the house, and the letter in the house back to
-- the guide, whose last words end the game. Each scene plays in the story
-- mode, a dialogue over the sky seen through a warm tint; closing it once
-- its last page was read moves the story on a step, and the game is saved
-- at every step.
demo_story = demo_story or {}

-- The steps in order: what the player is asked to do at each.
demo_story.steps = {"meet_guide", "well", "windmill", "house", "return"}
demo_story.tasks = {
  meet_guide = "Click the guide by the road, in purple, to talk.",
  well = "Walk south down the road to the well in the middle of the vale.",
  windmill = "Climb the hill west of the well to the windmill.",
  house = "Go into the house east of the road: its door is on the south side.",
  ["return"] = "Go back to the guide by the road and tell what you found.",
}

-- Where each step begins, on the road or by the place the last one ended:
-- a continued game whose saved place cannot be used starts there.
demo_story.starts = {
  meet_guide = {x = 24.5, y = 2.5},
  well = {x = 24.5, y = 4.5},
  windmill = {x = 24.5, y = 23.5},
  house = {x = 18.5, y = 23.5},
  ["return"] = {x = 33.5, y = 15.5},
}

local function following(step)
  for i, s in ipairs(demo_story.steps) do
    if s == step then return demo_story.steps[i + 1] end
  end
end

function demo_story.step()
  return session_data and session_data.step
end

function demo_story.task()
  return demo_story.tasks[demo_story.step() or ""] or ""
end

-- Moves the story on to `step` and keeps it.
function demo_story.set_step(step)
  if not session_data then return end
  session_data.step = step
  TRACE("story: " .. step)
  if demo_save then demo_save.save("story step") end
end

-- Scenes, each a dialogue of pages (game/dialogue.lua) and what follows it.
local scenes = {}

scenes.guide = {
  lines = function(name)
    return {
      "<c highlight>Guide:<c> Welcome to the vale, <c highlight>" .. name .. "<c>. <s 0.4>" ..
        "Few walk this road these days, and the vale has gone quiet.",
      "<e point well>See the well by the road, down in the middle of the vale? <s 0.3>" ..
        "It keeps the vale's oldest stories. <c text_dim>Go and listen to it.<c>",
    }
  end,
  events = {
    point = function(what) TRACE("story: the guide points to the " .. tostring(what)) end,
  },
  after = function() demo_story.set_step("well") end,
}

scenes.task = {
  lines = function()
    return {"<c highlight>Guide:<c> " .. demo_story.task()}
  end,
}

scenes.well = {
  lines = function()
    return {
      "<c highlight>The well:<c> <d 2>Down here... <d>the water remembers. <s 0.3>" ..
        "The miller dug me when the brook ran low, and the mill on the hill to my west " ..
        "kept me full.",
      "But the mill has stood still since the miller left. <s 0.3>" ..
        "<c text_dim>Climb to the windmill and hear what it says.<c> <e rain>Listen: the rain is coming.",
    }
  end,
  events = {
    rain = function() TRACE("story: the well calls the rain") end,
  },
  after = function()
    demo_story.rain(true)
    demo_story.set_step("windmill")
    if demo_props then demo_props.turn_sails(demo_area.name) end
  end,
}

scenes.windmill = {
  lines = function()
    return {
      "<c highlight>The windmill:<c> <d 2>Creak... <d>The rain turns my sails again. " ..
        "<s 0.3>My rod pumps the brook up to the well.",
      "The miller's lantern still burns in the house by the road. <s 0.3>" ..
        "<c text_dim>She left a letter on the table there.<c>",
    }
  end,
  after = function()
    demo_story.rain(false)
    demo_story.set_step("house")
  end,
}

scenes.house = {
  lines = function(name)
    return {
      "<c highlight>A letter on the table:<c> <c text_dim>To whoever walks the road:<c> " ..
        "the well, the mill and this house are the heart of the vale.",
      "Keep them, and the vale keeps you. <s 0.3><c highlight>The miller.<c> <n>" ..
        "<c text_dim>Take the news back to the guide, " .. name .. ".<c>",
    }
  end,
  after = function() demo_story.set_step("return") end,
}

-- The letter read again: its pages, and the story stays where it is.
scenes.letter = {lines = scenes.house.lines}

scenes.ending = {
  lines = function(name)
    return {
      "<c highlight>Guide:<c> So the well, the mill and the house are kept once more? <s 0.3>" ..
        "Then the vale has its heart back.",
      "You brought it back, <c highlight>" .. name .. "<c>. <s 0.3>" ..
        "<c text_dim>The story ends here; a new game walks it again.<c>",
    }
  end,
  -- The ending's card stays in the story mode.
  stay = true,
  after = function() demo_story.the_end() end,
}

demo_story.scenes = scenes

-- Starts the scene of that name in the story mode.
function demo_story.start(name)
  if not scenes[name] then return end
  demo_story.scene = name
  set_playmode("story")
end

-- Starts the scene named for the story's step, or `otherwise`; false when
-- there is none.
local function start_for_step(by_step, otherwise)
  local name = by_step[demo_story.step() or ""] or otherwise
  if not name then return false end
  demo_story.start(name)
  return true
end

-- The guide answers a click: the story's first scene, the ending once the
-- player comes back, and otherwise the task again.
function demo_story.talk_to_guide()
  start_for_step({meet_guide = "guide", ["return"] = "ending"}, "task")
end

-- A click on the miller's table: at the step of the house its scene, as
-- reaching the table starts it, and once it was read the letter again.
-- False while the story has not got there.
function demo_story.read_letter()
  return start_for_step({house = "house", ["return"] = "letter"})
end

-- The places' own scenes, when the story has got to them.
function demo_story.reached(place)
  if demo_story.step() == place and scenes[place] then demo_story.start(place) end
end

-- The mill has stood still since the miller left: its sails turn from the
-- rain the well calls on, to the end of the story.
function demo_story.sails_turn()
  local turning = false
  for _, s in ipairs(demo_story.steps) do
    turning = turning or s == "windmill"
    if s == demo_story.step() then return turning end
  end
  return false
end

-- The rain falls in the vale between the well's scene and the windmill's.
function demo_story.rain(on)
  if on then
    add_lenseffect("rain", {type = "rainy", num_drops = 90, num_splashes = 18})
    TRACE("story: it rains in the vale")
  elseif has_lenseffect("rain") then
    del_lenseffect("rain")
    TRACE("story: the rain stops")
  end
end

-- The ending: a card says so, and its button (or Return, Space) goes back
-- to the title once the player has had a moment to see it; a press before
-- then is told of and goes no further. The finished game is not kept for
-- Continue.
demo_story.end_pause = 2

function demo_story.the_end()
  demo_story.ending = true
  if session_data then session_data.finished = true end
  if del_saveslot then del_saveslot(1) end
  local dt = story_dt
  local hex = color.to_hex
  dt.add_element("story_end", 660, 300, {type = "icon", renderable = {type = "box", color = hex(ui_style.panel)}})
  dt.hang_desktop(ui.a_c, ui.f_none, "story_end")
  dt.add_element("story_end_title", 660, 110, {type = "icon", renderable = {type = "text", font = "title",
    text = "The End", align = "center", color = hex(ui_style.highlight), scale_x = 64, scale_y = 64,
    offset_y = -30, shadow_flag = true}})
  dt.hang("story_end", ui.a_u, ui.f_none, "story_end_title")
  dt.add_element("story_end_words", 660, 60, {type = "icon", renderable = {type = "text", font = "simple",
    text = "The vale has its heart back. Thank you for playing.", align = "center",
    color = hex(ui_style.text), scale_x = 24, scale_y = 24, offset_y = -10}})
  dt.hang("story_end", ui.a_c, ui.f_none, "story_end_words")
  local back = title.button("Back to the title", "RETURN", "SPACE")
  dt.add_element("story_end_back", 300, 50, back)
  dt.hang("story_end", ui.a_b, ui.f_none, "story_end_back")
  dt.story_end_back.pressed = demo_story.back_to_title
  demo_story.card = true
  demo_story.end_wait = {frames = 0, left = demo_story.end_pause}
  TRACE("story: the end")
end

function demo_story.back_to_title()
  if not demo_story.ending then return end
  if demo_story.end_wait then
    TRACE("story: the end waits for the player to see it")
    return
  end
  demo_story.ending = false
  TRACE("story: back to the title")
  session_data = nil
  -- Nor does the title take a Return for New game this time.
  title.after_the_end = true
  reset_game()
end

function story.open()
  local name = demo_story.scene or "task"
  set_story_show_sky_flag(true)
  -- The soft backdrop covers the engine's sky, and the warm tint lies over both.
  backdrop.open(story_dt, "story_backdrop")
  add_story_lenseffect({type = "alphatint", tint = "ffd8a0", mask = "c0702080"})
  local scene = scenes[name]
  dialogue.open({name = name, lines = scene.lines, events = scene.events, finished = function(read)
    -- Closed before its end, the scene leaves the story where it was.
    if not read then
      TRACE("story: closed before its end; the story stays at " .. tostring(demo_story.step()))
      set_playmode("explore")
      return
    end
    if not scene.stay then set_playmode("explore") end
    if scene.after then scene.after() end
  end}, story_dt)
  if name == "guide" or name == "task" or name == "ending" then
    TRACE("story: the guide speaks")
  else
    TRACE("story: the " .. name .. " speaks")
  end
end

function story.update(dt)
  backdrop.update("story_backdrop", dt)
  dialogue.update(dt)
  local wait = demo_story.end_wait
  if demo_story.ending and wait then
    wait.frames = wait.frames + 1
    wait.left = wait.left - dt
    if wait.frames >= 2 and wait.left < 0 then
      demo_story.end_wait = nil
      TRACE("story: the end takes keys")
    end
  end
end

function story.close()
  -- Left some other way than through the finished text: its box goes too.
  dialogue.close()
  if demo_story.card then
    demo_story.card = false
    demo_story.end_wait = nil
    story_dt.del_element("story_end")
  end
  backdrop.close("story_backdrop")
  del_story_lenseffect()
  set_story_show_sky_flag(false)
  TRACE("story: the scene is over")
end
