-- demo_story: the guide's short scene in the story mode: a few lines of
-- dialogue over the sky, seen through a warm tint. Closing the finished
-- text ends it, back to the vale.
demo_story = demo_story or {}

-- Each speaker's scene: its lines take the player's name.
local scenes = {
  guide = {
    lines = function(name)
      return {
        "<c highlight>Guide:<c> Welcome to the vale, <c highlight>" .. name .. "<c>. <s 0.6>" ..
          "Few walk this road these days.<n>",
        "<e point well>See the well by the road? <s 0.4>It keeps the vale's oldest stories. " ..
          "<c text_dim>Go and listen to it.<c>",
      }
    end,
    events = {
      point = function(what) TRACE("story: the guide points to the " .. tostring(what)) end,
    },
  },
}

local quiet = {lines = {"..."}}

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
  local scene = scenes[speaker] or quiet
  dialogue.open({lines = scene.lines, events = scene.events, finished = demo_story.finish}, story_dt)
  TRACE("story: the " .. speaker .. " speaks")
end

function story.update(dt)
end

function story.close()
  -- Left some other way than through the finished text: its box goes too.
  dialogue.close()
  del_story_lenseffect()
  set_story_show_sky_flag(false)
  TRACE("story: the scene is over")
end
