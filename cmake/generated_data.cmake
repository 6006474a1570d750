# The demo game's files that our own generators make at build time, declared
# with add_generated_data (cmake/data_archives.cmake). Generator sources live
# in tools/gen/.

add_generated_data(gen_environment
  SOURCES ${CMAKE_SOURCE_DIR}/tools/gen/gen_environment.cpp
  OUTPUTS data/environment/stars.png data/environment/sky_color.png data/environment/sky_alpha.png
          data/environment/daylight_diffuse.png data/environment/daylight_ambient.png
          data/environment/backdrop_sky.png data/environment/backdrop_clouds.png)

# The UI fonts: glyph atlases and their definition tables, drawn from Debian's
# DejaVu fonts through FreeType. "simple" serves the message screens and most
# text; "title" the title screen's heading.
find_package(Freetype REQUIRED)
set(DEJAVU_DIR /usr/share/fonts/truetype/dejavu CACHE PATH "Folder of the DejaVu TrueType fonts")
foreach(font DejaVuSans.ttf DejaVuSerif-Bold.ttf)
  if(NOT EXISTS ${DEJAVU_DIR}/${font})
    message(FATAL_ERROR "${DEJAVU_DIR}/${font} is missing: install fonts-dejavu-core")
  endif()
endforeach()
add_generated_data(gen_fonts
  SOURCES ${CMAKE_SOURCE_DIR}/tools/gen/gen_fonts.cpp
  OUTPUTS data/fonts/simple.png game/font_simple.lua data/fonts/title.png game/font_title.lua
  ARGS simple ${DEJAVU_DIR}/DejaVuSans.ttf 40 title ${DEJAVU_DIR}/DejaVuSerif-Bold.ttf 72
  DEPENDS ${DEJAVU_DIR}/DejaVuSans.ttf ${DEJAVU_DIR}/DejaVuSerif-Bold.ttf)
target_link_libraries(gen_fonts PRIVATE Freetype::Freetype)

# Textures and sounds of the demo's renderables (data/game/demo_renderables.lua):
# the house, the lantern, the sign, the rope bridge, the windmill, the grass,
# the ripples, the splash's swatch, the brook and the rain's splashes on the lens. The brook's WAV is written
# with the tests' WAV builder.
add_generated_data(gen_renderables
  SOURCES ${CMAKE_SOURCE_DIR}/tools/gen/gen_renderables.cpp
  OUTPUTS data/demo/house_wall.png data/demo/house_roof.png data/demo/house_door.png
          data/demo/lantern_0.png data/demo/lantern_1.png data/demo/sign_board.png
          data/demo/bridge_plank.png data/demo/windmill_wood.png data/demo/windmill_sail.png
          data/demo/grass_card.png data/demo/ripple.png data/demo/brook_water.png data/swatch/water1.png
          data/demo/brook.wav data/shape/rainsplash1_1.png data/shape/rainsplash1_2.png
          data/shape/rainsplash1_3.png)
target_include_directories(gen_renderables PRIVATE ${CMAKE_SOURCE_DIR}/tests)

# The demo's house in the vale: its block textures and its stackmap, the
# house's north-west corner at cell (30, 8) of the 49 x 49 area.
add_generated_data(gen_house
  SOURCES ${CMAKE_SOURCE_DIR}/tools/gen/gen_house.cpp
  OUTPUTS world/vale/house.stackmap data/blocks/stone.png data/blocks/planks.png data/blocks/roof_tiles.png
          data/blocks/glass.png
  ARGS vale house 49 49 30 8)

# The demo area's ground: hills from noise around a pond basin, a level plot
# under the house (7 x 6 cells from (30, 8), as above), the windmill's hill
# (data/game/demo_props.lua) and the bed of the road (columns 23 to 26 down
# to row 23, data/game/terrain.lua), as the altimap of its terrain "ground",
# and the ground and water textures. The area and its size are the demo
# scripts' (data/game/demo_area.lua).
add_generated_data(gen_terrain
  SOURCES ${CMAKE_SOURCE_DIR}/tools/gen/gen_terrain.cpp
  OUTPUTS world/vale/ground.altimap data/terrain/grass.png data/terrain/water.png
  ARGS vale 49 49 36.5 34.5 5 30 8 7 6 16.5 24.5 5.5 2.5 23 4 23)

# The demo's sounds: footstep layers and bird calls as WAV files, and its
# song, encoded with libvorbisenc (the tests' song maker).
add_generated_data(gen_sounds
  SOURCES ${CMAKE_SOURCE_DIR}/tools/gen/gen_sounds.cpp
  OUTPUTS data/sound/step/grass.wav data/sound/step/stone.wav data/sound/step/grit.wav data/sound/step/wood.wav
          data/sound/birds/call_1.wav data/sound/birds/call_2.wav data/sound/birds/call_3.wav music/vale.ogg)
pkg_check_modules(VORBISENC REQUIRED IMPORTED_TARGET vorbisenc)
target_link_libraries(gen_sounds PRIVATE PkgConfig::VORBISENC)
target_include_directories(gen_sounds PRIVATE ${CMAKE_SOURCE_DIR}/tests)

# The world's gateway graph, so that the packed game finds the carter's route
# from the well to the field's barn without saving an area: the vale and the
# field laid out by the demo's own scripts over the vale's generated files, in
# a staging folder of the generator's own. The two areas' places, which the
# same saving writes, come along: the packed game reads them on opening.
# The scripts that shape the two areas' ground and places, in the game's order.
set(GATEWAY_SCRIPTS house terrain demo_area demo_paths demo_sound)
list(TRANSFORM GATEWAY_SCRIPTS PREPEND ${DATA_DIR}/game/ OUTPUT_VARIABLE gateway_script_files)
list(TRANSFORM gateway_script_files APPEND .lua)
file(GLOB GATEWAY_LIBRARY CONFIGURE_DEPENDS ${DATA_DIR}/game/lib/*.lua)
add_generated_data(gen_gateways
  SOURCES ${CMAKE_SOURCE_DIR}/tools/gen/gen_gateways.cpp
  OUTPUTS world/gateways.dat world/vale/places.dat world/field/places.dat
  ARGS ${CMAKE_BINARY_DIR}/generators/gateways.stage ${DATA_DIR} ${GATEWAY_SCRIPTS}
  DEPENDS ${gateway_script_files} ${GATEWAY_LIBRARY} ${GEN_DATA_DIR}/world/vale/ground.altimap
          ${GEN_DATA_DIR}/world/vale/house.stackmap)
