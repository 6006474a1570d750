# The demo game's files that our own generators make at build time, declared
# with add_generated_data (cmake/data_archives.cmake). Generator sources live
# in tools/gen/.
