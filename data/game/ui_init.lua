-- ui_init: the look of the game's menus, its fonts and colours, and the
-- tables through which the play modes talk to the game's scripts. Runs at
-- start-up, and again at a game reset once its entry in LIB has been cleared.
ui_style = {
  background = color.from_hex("1a2433"),
  panel = color.from_hex("2b3a52e0"),
  text = color.from_hex("f2ead3"),
  highlight = color.from_hex("e0a040"),
}
ui_style.text_dim = color.scale(ui_style.text, 0.7)

-- The fonts are drawn by the build; "simple" also serves the engine's own
-- message screens.
include("font_simple")
include("font_title")
ui.register_font("simple", font_simple)
ui.register_font("title", font_title)
-- Text renderables that name no font get "pixel": the plain face serves.
ui.register_font("pixel", font_simple)
for name, c in pairs(ui_style) do ui.register_color(name, c.r, c.g, c.b, c.a) end

title_ui = title_ui or {}
explore = explore or {}
story = story or {}
include("backdrop")
include("title")
include("dialogue")

TRACE("ui init: menu style " .. color.to_hex(ui_style.background) .. " on " .. color.to_hex(ui_style.text))
