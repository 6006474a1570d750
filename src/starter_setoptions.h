#pragma once
// The setup launcher's window: the options in five notebook pages, "Play" to
// start the game, closing the window to quit. Both keep the changes. A
// window destroyed by another client ends as a closed one.
#include <wx/frame.h>

#include <memory>
#include <string>
#include <vector>

#include "display_modes.h"
#include "setoptions_values.h"

class wxCheckBox;
class wxChoice;
class wxCloseEvent;
class wxCommandEvent;
class wxNotebook;
class wxSizer;
class wxSlider;
class wxWindow;

namespace starter {

class window_watch;

// Button ids the frame's handlers are bound to.
constexpr int play_button_id = 1;
constexpr int show_in_folder_button_id = 2;
// The Saves page's label with the user folder.
constexpr int saves_folder_text_id = 3;

class setoptions : public wxFrame {
 public:
  setoptions();
  ~setoptions() override;

  // Creates the pages and their controls from the options record and the
  // display's modes, binds the handlers and centres the frame.
  void build(const std::vector<display_mode>& modes);

  // Copies the controls into the options record and saves "options.txt".
  void apply();

  void on_play(wxCommandEvent& event);
  void show_in_folder(wxCommandEvent& event);
  void on_close(wxCloseEvent& event);
  // The frame's X window was destroyed by another client: closes the frame.
  void on_destroyed_from_outside();

 private:
  setoptions_values control_values() const;

  wxWindow* build_options_page(wxNotebook* book, const setoptions_values& values);
  wxWindow* build_graphics_page(wxNotebook* book, const setoptions_values& values);
  wxWindow* build_tweaks_page(wxNotebook* book, const setoptions_values& values);
  wxWindow* build_dlc_page(wxNotebook* book, const setoptions_values& values);
  wxWindow* build_saves_page(wxNotebook* book);

  std::vector<std::string> resolutions_;
  std::vector<std::string> expansions_;

  // Owned by the toolkit as children of the pages.
  wxChoice* resolution_ = nullptr;
  wxCheckBox* fullscreen_ = nullptr;
  wxChoice* vsync_ = nullptr;
  wxCheckBox* music_ = nullptr;
  wxSlider* music_volume_ = nullptr;
  wxCheckBox* sound_ = nullptr;
  wxSlider* sound_volume_ = nullptr;
  wxCheckBox* noshadows_ = nullptr;
  wxChoice* frame_rate_ = nullptr;
  wxChoice* keyboard_ = nullptr;
  wxCheckBox* disable_mouse_movement_ = nullptr;
  wxCheckBox* hold_key_to_draw_ = nullptr;
  wxCheckBox* quickdraw_on_key_down_ = nullptr;
  wxCheckBox* player_invincible_ = nullptr;
  wxChoice* expansion_ = nullptr;

  std::unique_ptr<window_watch> watch_;
};

}  // namespace starter
