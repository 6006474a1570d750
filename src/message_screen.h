#pragma once
// The full-screen message that tells the player about a corrupted save slot
// or a failed read of the game's data, drawn in the UI font "simple" until
// the player presses Escape or Space.
#include <string>
#include <vector>

// The message's lines, then the screen's own closing lines (an apology, the
// contact address and how to leave), until Escape or Space is pressed.
// Without the font it logs a '*' line and shows nothing.
void show_serious_error_screen(const std::string& title, std::vector<std::string> lines);

// The lines that follow a message: blank, apology, blank, contact, blank, how to leave.
std::vector<std::string> serious_error_closing_lines();
// The corrupted-save message for slot k (1-based) whose file is `file` in `folder`.
std::vector<std::string> corrupted_save_lines(int k, const std::string& file, const std::string& folder);
// The I/O failure message naming the last failed read.
std::vector<std::string> io_failure_lines(const std::string& failure);

extern const char* const corrupted_save_title;
extern const char* const io_failure_title;
