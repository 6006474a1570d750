/*
 * Converts text both ways: strict UTF-8 in, one byte per character out.
 */
#include "util/wxstring_convert.h"

#include <wx/strconv.h>

wxString utf8_to_wxstring(const std::string& text) { return wxString(text.c_str(), wxMBConvStrictUTF8()); }

std::string wide_to_narrow(const wxString& text) {
  std::string out;
  out.reserve(text.length());
  for (wxUniChar c : text) {
    char narrow = '?';
    // ASCII needs no locale lookup; a failed lookup still yields one byte.
    if (c.IsAscii())
      narrow = static_cast<char>(c.GetValue());
    else if (!c.GetAsChar(&narrow))
      narrow = '?';
    out += narrow;
  }
  return out;
}
