/*
 * Takes the program from main's arguments to the running control loop and returns its exit status.
 * The folders and trace file come first, then the command line, which may divert into a tool mode,
 * then the options and launcher, the archives, SDL with the window, sound, the script and control.
 * The steps share globals such as options_instance, loader_instance and the shell flags, so their
 * order matters. A step that can stop the start-up reports it by its return value, and
 * main_startup leaves at the first failure.
 */
#include "startup.h"

#include <GL/gl.h>
#include <SDL.h>

#include <fstream>
#include <sstream>

#include "audio.h"
#include "aurex_mixer.h"
#include "aurex_music.h"
#include "control_loop.h"
#include "expansion.h"
#include "folders.h"
#include "game_rn.h"
#include "keys.h"
#include "options_struct.h"
#include "outside_quit.h"
#include "platform_api.h"
#include "playcontroller_live.h"
#include "preload.h"
#include "screen.h"
#include "script_open.h"
#include "shell_flags.h"
#include "shutdown.h"
#include "starter_protocol.h"
#include "tool_modes.h"
#include "util/commandline.h"
#include "util/fileglob.h"
#include "util/filesys.h"
#include "util/loader.h"
#include "util/log.h"
#include "util/png_codec.h"
#include "util/shadowmap.h"
#include "util/tracer.h"

namespace {

// A start-up failure: one '*' line and -1 from main, nothing closed.
constexpr int fatal_status = -1;

// Hands back the status so that a failing step can log and leave in one return statement.
int fatal(const std::string& text) {
  log_line('*', text);
  return fatal_status;
}

// Prints the folder globals, so it has to run after find_data_and_user_folders.
void log_banner() {
  log_line('-', "Marrowvale");
  log_line('-', "an exploration game with story scenes; made by the Marrowvale team");
  log_line('-', "--- open data folder status: ", data_folder_status);
  log_line('-', "--- user folder base: ", user_folder_base);
  log_line('-', "--- data folder: ", data_folder);
}

// Ends a tool mode the way the shell ends them.
int end_tool_mode(int status) {
  // Tool modes branch off before open_sdl_and_screen; SDL_Quit may be called without an earlier
  // SDL_Init.
  SDL_Quit();
  tracer::close();
  return status;
}

void read_screenshot_and_cloud_switches(const commandline& args) {
  if (args.has("-dump_screenshots") || args.has("-dumpscreenshots")) {
    dump_screenshots_flag = true;
    log_line('-', "main: specified -dump_screenshots; will randomly dump screenshots for you!");
  }
  // Cleared before the switch is looked up, while dump_screenshots_flag above is only raised and
  // otherwise keeps its value.
  cloudsonly_flag = false;
  if (args.has("-cloudsonly")) {
    cloudsonly_flag = true;
    log_line('-', "main: -cloudsonly specified; only showing clouds");
  }
}

// Returns false when the player quit from the launcher.
bool run_launcher_and_reload_options(const commandline& args, int argc, char** argv) {
  // Cleared first, so that a raised flag after run_starter means a quit made in the launcher and
  // not an older one.
  quit_flag = false;
  if (args.has("-skip-starter") || args.has("-skip")) return true;
  run_starter(args, argc, argv);
  log_line('-', "main: returned from starter OnRun");
  if (quit_flag) {
    log_line('!', "main: exiting from starter");
    return false;
  }
  log_line('-', "main: re-loading options");
  // The launcher saves its choices to the options file. Loading again brings the record in line
  // with that file before the resolution, expansion and volumes are taken from it.
  options_instance->load(user_folder_base);
  return true;
}

// Creates the loader, sets the expansion archive before data.glob and
// world.glob, opens the user folder for the save version and the music archive.
int open_archives(const commandline& args) {
  bool transparent = args.has("-transparent");
  log_line('-', "main: initializing file glob managers; transparent? ", transparent);
  loader_instance = new loader;
  if (loader_instance->set_transparent(transparent) != 0) return fatal("main fatal: couldn't initialize loader");

  const std::string& name = options_instance->expansion_name;
  expansion_record expansion = choose_expansion(name);
  // An unknown name does not stop the start-up: the record that choose_expansion returned is used
  // below all the same.
  if (!expansion.known) log_line('!', "main fatal: unknown expansion name ``", name, "''; ignoring");
  world_prefix = "world/";
  // An empty key means no expansion archive, and music_prefix is left alone. A key of "abc" would
  // give the dlc prefix "abc/", the archive "abc.glob" in the data folder and the music prefix
  // "abc/"; world_prefix stays "world/" either way.
  if (!expansion.key.empty()) {
    log_line('-', "main: opening expansion ``", expansion.key, "''");
    if (loader_instance->set_dlc(expansion.key + "/", data_folder + expansion.key + ".glob") != 0)
      return fatal("main fatal: couldn't set dlc ``" + expansion.key + "''");
    music_prefix = expansion.key + "/";
    log_line('-', "--- world prefix ", world_prefix, ", music prefix ", music_prefix);
  }
  if (loader_instance->add_glob(data_folder + "data.glob") != 0) return fatal("main fatal: couldn't load data glob");
  if (loader_instance->add_glob(data_folder + "world.glob") != 0) return fatal("main fatal: couldn't load world glob");

  log_line('-', "main: opening user folder for save version ``", expansion.save_version, "''");
  // The save version belongs to the chosen expansion, so the user folder can't be opened before
  // choose_expansion has run.
  open_user_folder(expansion.save_version);
  // Music gets a fileglob of its own outside the loader, with the same transparent setting.
  music_glob = new fileglob;
  if (music_glob->open(data_folder + expansion.music_archive, transparent) != 0)
    return fatal("main fatal: couldn't initialize music");
  return 0;
}

// A failed init is not fatal. The object is deleted and the global set back to null, so no pointer
// to a dead object remains and the start-up goes on.
void open_platform_api() {
  platform_api_instance = new platform_api;
  if (platform_api_instance->init() != 0) {
    delete platform_api_instance;
    platform_api_instance = nullptr;
    log_line('!', "main: could not initialize platform api; will not register achievements");
  }
}

// Starts SDL, builds the key tables, opens the window and sets its first GL state.
int open_sdl_and_screen(const commandline& args) {
  log_line('-', "main: initializing SDL");
  if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) < 0)
    return fatal(std::string("main fatal: can't initialize SDL: ") + SDL_GetError());
  // Unseen, the game would run until killed; nothing has touched the save slots yet.
  const std::string no_display = missing_display_reason();
  if (!no_display.empty()) return fatal("main fatal: no display could be opened: " + no_display);
  // SDL has taken SIGTERM and SIGINT as quit requests from here on.
  catch_hangup();

  log_line('-', "main: setting keyboard");
  init_sdl_keys();
  // Taken from the options as reloaded after the launcher, so a layout chosen there holds for this
  // run.
  set_keyboard_layout(options_instance->keyboard_layout_type);

  log_line('-', "main: opening screen");
  // The command line wins over the saved resolution, for this run only: nothing is written back to
  // the options here.
  std::string res = args.has("-res") ? args.get_arg("-res") : options_instance->screen_res;
  std::pair<int, int> size = parse_screen_res(res);
  // The saved choice holds unless a switch overrides it; with both switches given, -fullscreen
  // wins.
  bool fullscreen = options_instance->fullscreen_flag;
  if (args.has("-fullscreen"))
    fullscreen = true;
  else if (args.has("-windowed"))
    fullscreen = false;
  std::ostringstream size_text;
  print_int_pair(size_text, size);
  log_line('-', "--- screen res ", size_text.str(), " fullscreen? ", fullscreen ? 1 : 0);
  // screen_open has logged its '*' line; nothing after this step works without a window.
  if (screen_open(options_instance->display_id, size.first, size.second, fullscreen) != 0) return fatal_status;

  // GL calls need a current context, so this state can't be set before screen_open has succeeded.
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  SDL_ShowCursor(options_instance->hw_mouse_flag ? SDL_ENABLE : SDL_DISABLE);
  shadows_enabled_flag = !options_instance->noshadows_flag;
  return 0;
}

// Reads the audio switches, then opens the mixer, the music player and the device.
void open_sound(const commandline& args) {
  if (args.has("-dumpaudio")) {
    log_line('-', "main: audio dumping enabled");
    dumpaudio_flag = true;
    // The unnamed stream empties or creates the file in the working folder and closes at once, so
    // no earlier dump is left in it.
    std::ofstream("audio.raw", std::ios::binary | std::ios::trunc);
  }
  if (args.has("-goslow")) {
    log_line('-', "main: goslow specified; framerate will be driven low");
    goslow_flag = true;
  }
  log_line('-', "main: opening audio");
  // The switches can only turn sound off: an option saved as off stays off whatever the command
  // line says.
  const bool sfx_on = options_instance->sound_flag && !args.has("-nosfx");
  const bool music_on = options_instance->music_flag && !args.has("-nomusic");
  // The last argument depends on -dumpaudio, so that switch must be read before this call. The
  // mixer and music globals are used straight after it and must be set by then.
  audio_open(sfx_on, music_on, !dumpaudio_flag);
  // Scales the saved setting: 0.8 becomes 1.0 here, while a music_volume of 0.8 with an expansion
  // factor of 1 becomes 0.4 below.
  mixer_instance->set_volume(static_cast<float>(1.25 * options_instance->sound_volume));
  music_instance->volume =
      0.5 * options_instance->music_volume * choose_expansion(options_instance->expansion_name).music_volume_factor;
}

// Needs the window from screen_open. A missing icon only costs a '!' line.
void set_window_chrome() {
  log_line('-', "main: setting window manager chrome");
  SDL_SetWindowTitle(screen_window, "Marrowvale");
  // Read from the working folder directly: the icon is not part of the archives.
  SDL_Surface* icon = load_png_from_file_sdl_surface("icon.png");
  if (!icon) {
    log_line('!', "main: couldn't load icon.png");
    return;
  }
  SDL_SetWindowIcon(screen_window, icon);
  // SDL keeps its own copy of the icon, so the surface can go right away.
  SDL_FreeSurface(icon);
}

}  // namespace

int main_startup(int argc, char** argv) {
  // Must come before any file is opened: a file opened while descriptor 0, 1 or 2 is closed would
  // take that number and receive output meant for the standard streams.
  open_closed_standard_descriptors();
  // The log also goes to standard output, where a reader that closes its pipe would otherwise end
  // the program by SIGPIPE.
  ignore_broken_pipes();
  find_data_and_user_folders();
  // A first run has no user folder yet; without it the trace would be lost.
  make_user_folder_base();
  const std::string trace_path = user_folder_base + "trace.txt";
  const trace_file_status trace = open_trace_file(trace_path);
  log_banner();
  log_folder_warnings();
  if (trace == trace_file_status::not_regular)
    log_line('!', "open trace file warning: ``", trace_path,
             "'' is a link or not a regular file; it is left as it is and the log goes to standard output only");

  log_line('-', "main: initializing RN");
  game::init_RN();

  log_line('-', "main: turning on memleak tracer");
  tracer::enable("all");

  log_line('-', "main: parsing commandline");
  the_commandline = new commandline;
  // Refers to the object itself, so what parse stores on the next line is seen through it.
  const commandline& args = *the_commandline;
  the_commandline->parse(argc, argv);

  // Tool modes return before the options, launcher and window are touched. If both switches are
  // given, -glob is the one that runs.
  if (args.has("-glob")) return end_tool_mode(run_glob_mode(args.get_arg("-glob")));
  if (args.has("-validate")) return end_tool_mode(run_validate_mode(data_folder));
  read_screenshot_and_cloud_switches(args);

  log_line('-', "main: loading options");
  options_instance = new options_struct;
  options_instance->load(user_folder_base);
  // Quitting from the launcher is a normal end with status 0; the archives and SDL's window are
  // not open yet, so only the tracer is closed.
  if (!run_launcher_and_reload_options(args, argc, argv)) {
    tracer::close();
    return 0;
  }
  // Copied after the launcher's reload, so the values match the options file as it now stands.
  polygon_offset_factor = options_instance->shadowmap_polygon_offset_factor;
  polygon_offset_units = options_instance->shadowmap_polygon_offset_units;

  if (open_archives(args) != 0) return fatal_status;
  open_platform_api();
  if (open_sdl_and_screen(args) != 0) return fatal_status;
  open_sound(args);

  log_line('-', "main: opening script");
  if (script_open() != 0) return fatal_status;

  log_line('-', "main: opening control");
  if (control_open() != 0) return fatal("main: could not open control");
  // seed_random is called inside this log statement, so removing the line would remove the seeding
  // too. It needs the play controller and therefore follows control_open.
  log_line('-', "main: seed value is ", playcontroller_instance->seed_random());
  set_window_chrome();

  preload_assets();
  warn_about_corrupted_saveslots();

  log_line('-', "main: entering control loop");
  log_line('-', "main: io failures? ", io_failure_flag ? 1 : 0);
  // Started after the preloading, so the time spent there lies before the timer's start.
  playcontroller_instance->start_timer();
  reset_flag = true;
  reload_flag = false;
  {
    // Its screenshot stream ends with the loop, before the tracer's final listing.
    control_loop loop;
    loop.run(main_lua_state);
  }
  // Only a run that got as far as the control loop ends through main_shutdown; the earlier returns
  // bypass it.
  return main_shutdown();
}

// Adds no spaces: 1280 and 720 come out as "(1280,720)".
void print_int_pair(std::ostream& out, const std::pair<int, int>& pair) {
  out << "(" << pair.first << "," << pair.second << ")";
}
