# The demo game's files that our own generators make at build time, declared
# with add_generated_data (cmake/data_archives.cmake). Generator sources live
# in tools/gen/.

add_generated_data(gen_environment
  SOURCES ${CMAKE_SOURCE_DIR}/tools/gen/gen_environment.cpp
  OUTPUTS data/environment/stars.png data/environment/sky_color.png data/environment/sky_alpha.png
          data/environment/daylight_diffuse.png data/environment/daylight_ambient.png)
