-- game: the demo game's entry script. For now it greets the player in the
-- log; the greeting is chosen on a seeded stream of its own, so it is the
-- same every run and leaves the game's main random stream untouched.
local moods = {
  "the mist is lifting over the vale",
  "the lanterns along the road are lit",
  "the old bridge is open again",
}

local mood = rn.with_seed(2002, function() return rn.pick(moods) end)
TRACE("game: welcome to Marrowvale; " .. mood)

include("demo_frames")
include("house")
include("terrain")
include("demo_area")
include("demo_movers")
include("demo_paths")
include("demo_sound")
include("demo_story")
include("demo_explore")
include("demo_automap")
include("demo_props")
include("demo_menu")
include("demo_save")
