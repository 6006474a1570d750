#pragma once
// Small glob archives packed on the spot in the working folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "util/fileglob.h"
#include "util/filesys.h"

// Packs the named contents into `archive`; the loose files made for packing
// are removed again, so only the archive holds them.
inline void pack_glob(const std::string& archive, const std::vector<std::pair<std::string, std::string>>& files) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : files) {
    mkdir_for_file(name);
    std::ofstream(name, std::ios::binary) << bytes;
    names.push_back(name);
  }
  ASSERT_EQ(fileglob::create(archive, names), 0);
  for (const auto& f : files) std::remove(f.first.c_str());
}
