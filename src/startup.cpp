#include "startup.h"

#include "util/log.h"

int main_startup(int, char**) {
  log_line('-', "Marrowvale");
  return 0;
}

void print_int_pair(std::ostream& out, const std::pair<int, int>& pair) {
  out << "(" << pair.first << "," << pair.second << ")";
}
