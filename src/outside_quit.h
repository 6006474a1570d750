#pragma once
// Endings that come from outside the game's own events. A hangup, or the
// window destroyed under the game, is taken as the quit request a window
// close gives, so the game ends the same way: saved, with status 0.

// Standard output read through a pipe that closes must not end the game
// (its lines then reach the trace file only): SIGPIPE is ignored. Called
// before the first line is logged.
void ignore_broken_pipes();
// SIGHUP then asks the game to quit, as SDL makes of SIGTERM, unless it
// was ignored when the program started (nohup). Called once SDL is up,
// after the launcher's child has gone.
void catch_hangup();

// Records a quit request; safe in a signal handler or an X error handler.
void request_quit_from_outside();
// On the main thread, before events are read: a recorded request becomes
// one SDL_QUIT in the event queue.
void queue_outside_quit_request();
