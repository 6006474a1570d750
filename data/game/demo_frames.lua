-- demo_frames: the title screen's frames, and a way for a run to end itself.
-- "-frames N" ends the game through exit() after N title frames; without it
-- the game runs until its window is closed.
local function nothing() end
title_ui.open = title_ui.open or nothing
title_ui.close = title_ui.close or nothing
title_ui.continue = title_ui.continue or nothing

local update = title_ui.update or nothing
local args = get_commandline_args("-frames")
local limit = args and tonumber(args[1])
local frames = 0
title_ui.update = function(dt)
  update(dt)
  frames = frames + 1
  if limit and frames == limit then
    TRACE("demo frames: " .. frames .. " frames shown, ending the game")
    exit()
  end
end
