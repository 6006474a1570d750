#pragma once
// Between the GUI toolkit's wide strings and the byte strings of the rest of
// the program.
#include <wx/string.h>

#include <string>

// The text up to its first NUL, read as strict UTF-8; invalid UTF-8 gives "".
wxString utf8_to_wxstring(const std::string& text);
// One byte per character: ASCII as it is, any other character as its 8-bit
// form in the current locale, or '?' when it has none.
std::string wide_to_narrow(const wxString& text);
