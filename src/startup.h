#pragma once
// The program's start-up sequence, run by main, and the shell's globals.
#include <ostream>
#include <utility>

int main_startup(int argc, char** argv);

// Writes "(x,y)".
void print_int_pair(std::ostream& out, const std::pair<int, int>& pair);
