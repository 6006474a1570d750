/*
 * Takes the program apart from the users down to what they use. Handles, world, control and sound
 * groups go first, while the loader, the Lua state and the GL context still exist; those three
 * follow in that order, then SDL, the tracers, the platform API and the command line. Pointers
 * deleted here are set to null straight after, so later code that tests them sees them gone.
 */
#include "shutdown.h"

#include <SDL.h>

#include "audio.h"
#include "lui/font.h"
#include "message_screen.h"
#include "platform_api.h"
#include "play.h"
#include "playcontroller.h"
#include "preload.h"
#include "screen.h"
#include "script_open.h"
#include "soundable_group.h"
#include "util/commandline.h"
#include "util/gl_driver.h"
#include "util/loader.h"
#include "util/log.h"
#include "util/tracer.h"
#include "world.h"

int main_shutdown() {
  log_line('-', "main: clearing preload image handles");
  preloaded_textures.clear();
  log_line('-', "main: clearing preload sample handles");
  preloaded_samples.clear();

  log_line('-', "main: closing explore");
  if (explore_mode)
    explore_mode->close();
  else
    log_line('-', "main: not open");
  delete explore_mode;
  explore_mode = nullptr;

  log_line('-', "main: closing world");
  // Closed while cur_world is still set, so code run by close can reach the world; it becomes null
  // only after the delete.
  if (cur_world)
    cur_world->close();
  else
    log_line('-', "main: not open");
  delete cur_world;
  cur_world = nullptr;

  log_line('-', "main: deleting control");
  delete playcontroller_instance;
  playcontroller_instance = nullptr;

  // Comes after the world is gone but before the fonts, window and SDL are, because the message
  // still has to be drawn.
  if (io_failure_flag) {
    log_line('!', "main: IO failure detected, showing IO failure message");
    show_serious_error_screen(io_failure_title, io_failure_lines(get_serious_error_message()));
  }

  log_line('-', "main: closing playmode");
  free_playmodes();
  log_line('-', "main: closing soundable groups");
  soundable_group::registry_close();
  // Pauses the device before the mixer stops, then closes it.
  audio_close();

  log_line('-', "main: clearing fonts");
  lui::clear_fonts();

  log_line('-', "main: deleting file glob managers");
  if (loader_instance) loader_instance->reset();
  delete loader_instance;
  loader_instance = nullptr;

  log_line('-', "main: freeing lua state");
  log_line('-', "--- stack top: ", main_lua_state ? lua_gettop(main_lua_state) : 0);
  // The world and its areas keep this state's pointer, so it may be closed only after they are
  // deleted.
  if (main_lua_state) lua_close(main_lua_state);
  main_lua_state = nullptr;

  log_line('-', "main: quitting SDL");
  // The GL driver stays mapped past SDL_Quit: its own blocks would otherwise
  // show as leaks of an unknown module at exit.
  keep_gl_driver_loaded();
  // The context goes before the display: closed together with the display,
  // Mesa's software rasteriser can hang joining its own threads.
  SDL_GL_MakeCurrent(screen_window, nullptr);
  // Detached from the window just above, so the context is no longer current when it is deleted.
  if (screen_gl_context) SDL_GL_DeleteContext(screen_gl_context);
  screen_gl_context = nullptr;
  screen_release_lost_window();
  SDL_Quit();

  log_line('-', "main: final tracer dump");
  tracer::dump(true);
  log_line('-', "main: closing tracers");
  tracer::close();

  log_line('-', "main: closing platform api");
  if (platform_api_instance) {
    platform_api_instance->close();
    delete platform_api_instance;
    platform_api_instance = nullptr;
  }

  log_line('-', "main: closing commandline");
  delete the_commandline;
  the_commandline = nullptr;

  log_line('-', "main: exiting");
  return 0;
}
