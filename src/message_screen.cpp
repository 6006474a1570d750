/*
 * Composes the texts for a corrupted save and a failed data read, and shows such a text in a
 * blocking loop. The line builders only return strings; show_serious_error_screen adds the closing
 * lines, then redraws the text and polls SDL itself until the player leaves. It draws into
 * screen_window, so the window and its GL context must exist before the call. A quit request also
 * sets quit_flag, which outlasts the screen.
 */
#include "message_screen.h"

#include <GL/gl.h>
#include <SDL.h>

#include "lui/font.h"
#include "outside_quit.h"
#include "screen.h"
#include "shell_flags.h"
#include "util/log.h"
#include "util/viewport.h"

#ifndef MARROWVALE_CONTACT_ADDRESS
#define MARROWVALE_CONTACT_ADDRESS "help@marrowvale.example.org"
#endif

const char* const corrupted_save_title = "Save Game Corrupted";
const char* const io_failure_title = "Installation or Hardware I/O Error Detected";

std::vector<std::string> serious_error_closing_lines() {
  return {"", "We're sorry for this, it's a major bummer. :-(",
          "", MARROWVALE_CONTACT_ADDRESS,
          "", "(Press ESC or SPACE to exit.)"};
}

// k is printed as given, in two places: 2 yields "(slot #2)" and "slot #2".
std::vector<std::string> corrupted_save_lines(int k, const std::string& file, const std::string& folder) {
  const std::string slot = std::to_string(k);
  return {"One of your saved games appears to be corrupted:",
          "",
          "    " + file + " (slot #" + slot + ")",
          "    in " + folder,
          "",
          "If you start a new game in slot #" + slot + ", your EXISTING SAVE WILL BE ERASED.",
          "",
          "If you wish to make a copy of this save file, please EXIT IMMEDIATELY from",
          "the title screen and do so before starting a new game or attempting to continue."};
}

std::vector<std::string> io_failure_lines(const std::string& failure) {
  return {"A problem was detected while reading one of the game's data files:",
          "",
          "ERROR: " + failure,
          "",
          "1. If this keeps happening, it may indicate a hard drive failure or other serious hardware problem.",
          "2. If you are seeing this message the first time you play, please re-install and try again.",
          "3. Your progress has NOT been saved, to reduce the chance of corrupting your save game completely."};
}

void show_serious_error_screen(const std::string& title, std::vector<std::string> lines) {
  std::vector<std::string> closing = serious_error_closing_lines();
  // The list was passed by value, so this leaves the caller's copy alone.
  lines.insert(lines.end(), closing.begin(), closing.end());
  ref<lui::font> font = lui::get_font("simple");
  log_line('-', "main: showing serious error screen");
  if (!font) {
    log_line('*', "main: no font, cannot display message");
    return;
  }
  for (bool done = false; !done;) {
    // Holds the loop to at most ten passes a second; a key press may wait about that long to be
    // noticed.
    SDL_Delay(100);
    // The pass drawn last becomes visible.
    SDL_GL_SwapWindow(screen_window);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    push_viewport_projection();
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    font->draw_string(rpos{50, 50, 0}, rpos{32, 32, 0}, title, false);
    // Rows are 30 apart and not wrapped here: the corrupted-save text has 9 lines plus 6 closing
    // ones, so its last row is at 100 + 14 * 30 = 520.
    double y = 100;
    for (const std::string& line : lines) {
      font->draw_string(rpos{50, y, 0}, rpos{24, 24, 0}, line, false);
      y += 30;
    }
    // Sets fixed states instead of restoring earlier ones: blending is off and lighting on after
    // each pass.
    glDisable(GL_BLEND);
    glEnable(GL_LIGHTING);
    pop_viewport_projection();
    // A key press of Space or Escape ends the screen; a quit request ends
    // it and then the program. Everything else is dropped.
    queue_outside_quit_request();
    SDL_Event event;
    while (SDL_PollEvent(&event))
      if (event.type == SDL_KEYDOWN &&
          (event.key.keysym.scancode == SDL_SCANCODE_SPACE || event.key.keysym.scancode == SDL_SCANCODE_ESCAPE)) {
        // The loop keeps draining the queue, so a quit event behind this key press still counts.
        done = true;
      } else if (event.type == SDL_QUIT) {
        log_line('-', "main: got sdl quit command, exiting...");
        quit_flag = true;
        done = true;
      }
  }
}
