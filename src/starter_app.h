#pragma once
// The setup launcher's toolkit application. The game drives it by hand (see
// main_run_starter_and_save_options) instead of through a toolkit main.
#include <wx/app.h>

#include <vector>

#include "display_modes.h"

class starter_app : public wxApp {
 public:
  starter_app();
  ~starter_app() override;

  // Builds and shows the setup frame from the display modes.
  bool OnInit() override;

  // Set by the game before OnInit.
  std::vector<display_mode> display_modes;
};
