/*
 * Builds the launcher's settings window and carries the player's choices back into the shared
 * options. build makes the resolution and expansion lists, matches the current options to
 * positions in them and fills the notebook pages, keeping the controls in members. Leaving by Play
 * or by closing the window goes through apply, which reads the controls, updates options_instance
 * and saves it; closing also sets quit_flag. A window destroyed from outside is turned into a
 * close. The two lists must not change between build and apply, because a choice is held as a
 * position in its list.
 */
#include "starter_setoptions.h"

#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>

#include "folders.h"
#include "options_struct.h"
#include "resolution_entries.h"
#include "shell_flags.h"
#include "starter_window_watch.h"
#include "util/log.h"
#include "util/process_run.h"
#include "util/wxstring_convert.h"

namespace starter {

namespace {

// A page is a panel whose controls stand in one column.
struct page_column {
  // Neither pointer owns anything: the notebook owns the page, and the page owns its sizers once
  // SetSizer has run.
  wxPanel* page;
  wxBoxSizer* column;
};

// left_filling also stretches the column over the page's height, which gives a control added with
// a proportion room to grow into.
enum class column_place { centred, left, left_filling };

page_column new_page(wxNotebook* book, column_place place) {
  wxPanel* page = new wxPanel(book);
  wxBoxSizer* outer = new wxBoxSizer(wxVERTICAL);
  wxBoxSizer* column = new wxBoxSizer(wxVERTICAL);
  if (place == column_place::centred)
    outer->Add(column, 0, wxALIGN_CENTER_HORIZONTAL);
  else if (place == column_place::left)
    outer->Add(column, 0, wxLEFT, 40);
  else
    outer->Add(column, 1, wxLEFT | wxEXPAND, 40);
  page->SetSizer(outer);
  return {page, column};
}

// With the theme's padding, five tab titles need more than the frame's 400
// pixels, and the last ones hide behind the notebook's scroll arrows.
void narrow_tabs(wxNotebook* book) {
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, "tab { padding-left: 6px; padding-right: 6px; }", -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(book->GetHandle()), GTK_STYLE_PROVIDER(css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // The style context holds its own reference, so the provider outlives this one.
  g_object_unref(css);
}

// The wide headings set the column's width; the others take their natural size.
void add_heading(const page_column& p, const char* text, bool wide = false) {
  wxSize size = wide ? wxSize(280, 20) : wxDefaultSize;
  p.column->Add(new wxStaticText(p.page, wxID_ANY, text, wxDefaultPosition, size), 0, wxRIGHT | wxTOP | wxBOTTOM, 20);
}

// The entries go in unsorted and unfiltered, since the selection is later read back as an index
// into the same list. A selection of -1 shows no entry as chosen.
wxChoice* add_choice(const page_column& p, const std::vector<std::string>& entries, int selection) {
  wxArrayString texts;
  for (const std::string& entry : entries) texts.Add(utf8_to_wxstring(entry));
  wxChoice* choice = new wxChoice(p.page, wxID_ANY, wxDefaultPosition, wxDefaultSize, texts);
  choice->SetSelection(selection);
  p.column->Add(choice, 0, wxEXPAND);
  return choice;
}

wxCheckBox* add_check(const page_column& p, const char* label, bool value) {
  wxCheckBox* check = new wxCheckBox(p.page, wxID_ANY, label);
  check->SetValue(value);
  p.column->Add(check, 0, wxEXPAND);
  return check;
}

wxSlider* add_slider(const page_column& p, int value) {
  wxSlider* slider = new wxSlider(p.page, wxID_ANY, value, 0, 100, wxDefaultPosition, wxDefaultSize, wxSL_HORIZONTAL);
  p.column->Add(slider, 0, wxEXPAND);
  return slider;
}

// A long home folder, or one with blanks, must show whole: the label wraps
// anywhere (without the hyphens Pango adds where it breaks a word), takes the
// rest of the page with its lines at the top, and the player can select and
// copy it.
void show_whole_and_selectable(wxStaticText* text) {
  GtkLabel* label = GTK_LABEL(text->GetHandle());
  gtk_label_set_line_wrap(label, TRUE);
  gtk_label_set_line_wrap_mode(label, PANGO_WRAP_WORD_CHAR);
  PangoAttrList* attributes = pango_attr_list_new();
  pango_attr_list_insert(attributes, pango_attr_insert_hyphens_new(FALSE));
  gtk_label_set_attributes(label, attributes);
  // The list took over the hyphen attribute and the label holds its own reference to the list, so
  // the list is all that is released here.
  pango_attr_list_unref(attributes);
  gtk_label_set_selectable(label, TRUE);
  gtk_label_set_yalign(label, 0);
}

}  // namespace

setoptions::setoptions()
    : wxFrame(nullptr, wxID_ANY, "Marrowvale - Setup Options", wxDefaultPosition, wxSize(400, 500),
              wxDEFAULT_FRAME_STYLE, "frame") {}

setoptions::~setoptions() = default;

// Must run once before the window is shown or applied, as it creates the controls that
// control_values reads. The lists come first because match_options answers with positions in them.
void setoptions::build(const std::vector<display_mode>& modes) {
  resolutions_ = resolution_entries(modes);
  expansions_ = expansion_entries(get_data_folder());
  setoptions_values values = match_options(*options_instance, resolutions_, expansions_);

  wxPanel* panel = new wxPanel(this);
  wxBoxSizer* rows = new wxBoxSizer(wxVERTICAL);

  wxNotebook* book = new wxNotebook(panel, wxID_ANY);
  narrow_tabs(book);
  book->AddPage(build_options_page(book, values), "Options");
  book->AddPage(build_graphics_page(book, values), "Graphics");
  book->AddPage(build_tweaks_page(book, values), "Tweaks");
  book->AddPage(build_dlc_page(book, values), "DLC");
  book->AddPage(build_saves_page(book), "Saves");
  // The numbers 380, 80 and 20 in these rows are shares of the height, not pixels: out of 480
  // parts the notebook gets about 79 percent, as far as the minimum sizes allow.
  rows->Add(book, 380, wxEXPAND | wxALL, 10);

  wxBoxSizer* play_row = new wxBoxSizer(wxHORIZONTAL);
  play_row->Add(new wxButton(panel, play_button_id, "Play"));
  rows->Add(play_row, 80, wxALIGN_CENTER_HORIZONTAL | wxTOP, 20);

  wxBoxSizer* version_row = new wxBoxSizer(wxHORIZONTAL);
  version_row->Add(new wxStaticText(panel, wxID_ANY, "v1.7"));
  rows->Add(version_row, 20, wxALIGN_CENTER_HORIZONTAL);
  panel->SetSizer(rows);

  // Button events travel up from the pages to the frame, so both handlers are bound here and told
  // apart by the button's id.
  Bind(wxEVT_BUTTON, &setoptions::on_play, this, play_button_id);
  Bind(wxEVT_BUTTON, &setoptions::show_in_folder, this, show_in_folder_button_id);
  Bind(wxEVT_CLOSE_WINDOW, &setoptions::on_close, this);
  // The callback holds a bare pointer to the frame. The frame owns the watch, which is destroyed
  // before the window base whose handle it was given.
  watch_ = std::make_unique<window_watch>(GetHandle(), [this] { on_destroyed_from_outside(); });
  Centre(wxBOTH);
}

wxWindow* setoptions::build_options_page(wxNotebook* book, const setoptions_values& values) {
  page_column p = new_page(book, column_place::centred);
  add_heading(p, "Video Settings", true);
  resolution_ = add_choice(p, resolutions_, values.resolution_choice);
  fullscreen_ = add_check(p, "Full Screen", values.fullscreen);
  add_heading(p, "Audio Settings");
  music_ = add_check(p, "Play Music", values.music);
  music_volume_ = add_slider(p, values.music_slider);
  sound_ = add_check(p, "Play Sound Effects", values.sound);
  sound_volume_ = add_slider(p, values.sound_slider);
  return p.page;
}

wxWindow* setoptions::build_graphics_page(wxNotebook* book, const setoptions_values& values) {
  page_column p = new_page(book, column_place::centred);
  add_heading(p, "Framerate Options", true);
  // Unlike the resolutions and expansions, these lists depend on no argument and are not kept:
  // apply_values is given just the two that are found at run time.
  frame_rate_ = add_choice(p, frame_rate_entries(), values.frame_rate_choice);
  vsync_ = add_choice(p, vsync_entries(), values.vsync_choice);
  add_heading(p, "Compatibility Options", true);
  noshadows_ = add_check(p, "Disable Shadows (pick if game runs slowly)", values.noshadows);
  return p.page;
}

wxWindow* setoptions::build_tweaks_page(wxNotebook* book, const setoptions_values& values) {
  page_column p = new_page(book, column_place::centred);
  add_heading(p, "Control Options");
  keyboard_ = add_choice(p, keyboard_entries(), values.keyboard_choice);
  disable_mouse_movement_ = add_check(p, "Disable Mouse Movement", values.disable_mouse_movement);
  hold_key_to_draw_ = add_check(p, "Hold Key (vs. Toggle Key) to Draw", values.hold_key_to_draw);
  quickdraw_on_key_down_ = add_check(p, "Quickdraw on Key Down (vs. Key Up)", values.quickdraw_on_key_down);
  add_heading(p, "Accessibility Options");
  player_invincible_ = add_check(p, "Player Invincible (experimental feature)", values.player_invincible);
  return p.page;
}

wxWindow* setoptions::build_dlc_page(wxNotebook* book, const setoptions_values& values) {
  page_column p = new_page(book, column_place::left);
  add_heading(p, "Installed Expansions");
  expansion_ = add_choice(p, expansions_, values.expansion_choice);
  return p.page;
}

// Takes no values, since nothing on this page is an option to be read back.
wxWindow* setoptions::build_saves_page(wxNotebook* book) {
  page_column p = new_page(book, column_place::left_filling);
  add_heading(p, "Saved Game Files");
  p.column->Add(new wxButton(p.page, show_in_folder_button_id, "Show In Folder..."));
  wxStaticText* folder = new wxStaticText(p.page, saves_folder_text_id, "");
  // The folder's own characters, never mnemonics ("&" in a folder name).
  folder->SetLabelText(utf8_to_wxstring(get_user_folder_base()));
  show_whole_and_selectable(folder);
  // The proportion of 1 hands the label all the height left below the button, so a long path has
  // room to wrap.
  p.column->Add(folder, 1, wxEXPAND | wxRIGHT | wxTOP, 10);
  return p.page;
}

// Reads the controls without checking them. A choice with nothing selected yields -1, which is
// passed on as it is.
setoptions_values setoptions::control_values() const {
  setoptions_values values;
  values.resolution_choice = resolution_->GetSelection();
  values.fullscreen = fullscreen_->GetValue();
  values.music = music_->GetValue();
  values.music_slider = music_volume_->GetValue();
  values.sound = sound_->GetValue();
  values.sound_slider = sound_volume_->GetValue();
  values.frame_rate_choice = frame_rate_->GetSelection();
  values.vsync_choice = vsync_->GetSelection();
  values.noshadows = noshadows_->GetValue();
  values.keyboard_choice = keyboard_->GetSelection();
  values.disable_mouse_movement = disable_mouse_movement_->GetValue();
  values.hold_key_to_draw = hold_key_to_draw_->GetValue();
  values.quickdraw_on_key_down = quickdraw_on_key_down_->GetValue();
  values.player_invincible = player_invincible_->GetValue();
  values.expansion_choice = expansion_->GetSelection();
  return values;
}

// Must run while the controls still exist, so both handlers call it before Destroy. In a forked
// launcher, options_instance is the child's own copy and changing it does not reach the game's
// memory; the save has to carry the choices over.
void setoptions::apply() {
  apply_values(control_values(), resolutions_, expansions_, *options_instance);
  options_instance->save(get_user_folder_base());
}

void setoptions::on_play(wxCommandEvent&) {
  apply();
  // For a top-level frame this only queues the deletion, so returning from the handler is still
  // sound. quit_flag is left alone, and a forked launcher that ends this way exits with 0, meaning
  // play.
  Destroy();
}

// Closing keeps the changed settings too; it differs from Play in what follows.
void setoptions::on_close(wxCloseEvent&) {
  apply();
  Destroy();
  // Makes a forked launcher exit with 1, from which run_starter sets the flag again in the game's
  // own process.
  quit_flag = true;
}

void setoptions::on_destroyed_from_outside() {
  // Goes through on_close, so losing the window this way also saves the options and counts as
  // quitting. The argument true says that the close cannot be refused.
  Close(true);
  // The frame's deferred deletion, which ends the loop, waits for the
  // toolkit's idle time, and no event of the window may come to wake it.
  wxWakeUpIdle();
}

void setoptions::show_in_folder(wxCommandEvent&) {
  std::string folder = get_user_folder_base();
  // An empty base folder stands for the working directory, which xdg-open has to be given by name.
  if (folder.empty()) folder = ".";
  std::string failure;
  // A failure is only logged, and the launcher stays open.
  if (!run_program_and_wait({"xdg-open", folder}, failure))
    log_line('!', "setoptions show in folder warning: could not run xdg-open for ``", folder, "'': ", failure);
}

}  // namespace starter
