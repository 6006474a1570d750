#include "starter_app.h"

#include "starter_setoptions.h"
#include "util/log.h"

starter_app::starter_app() { log_line('-', "starter app: ctor"); }

starter_app::~starter_app() { log_line('-', "starter app: dtor"); }

bool starter_app::OnInit() {
  // The toolkit's own OnInit is not called: it would parse the game's
  // switches as its own and refuse them.
  log_line('-', "starter app: on init");
  starter::setoptions* frame = new starter::setoptions;
  frame->build(display_modes);
  frame->Show();
  return true;
}
