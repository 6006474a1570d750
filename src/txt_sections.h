#pragma once
// Sectioned text files: headers "name:" each followed by its lines, with
// "//" comments. Scripts read dialogue and notes from them.
#include <map>
#include <string>
#include <vector>

// Looked up by any string type, without a copy of the name.
using txt_sections = std::map<std::string, std::vector<std::string>, std::less<>>;

// The sections of the bytes; `file_name` only labels the warnings. A header
// never followed by a line is absent; trailing empty lines are dropped.
txt_sections parse_txt_sections(const std::vector<char>& bytes, const std::string& file_name);
