#pragma once
// The one Lua state of the game, opened at start-up with the game's scripts.
#include <lua.hpp>

// Null before script_open and after the shutdown closes it.
extern lua_State* main_lua_state;

// Creates the state, opens the standard libraries, registers the game API
// and includes "ui_init" and "game". 0; -1 after a '*' line when no state
// could be created.
int script_open();
