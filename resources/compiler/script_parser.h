// The resource script language and the plain resources it describes.
//
// Statements (keywords are case-insensitive, names are not):
//   #include "file.h"           reads the #define lines of a header (or another script)
//   #define NAME expression     a symbolic number
//   STRINGTABLE BEGIN id, "text" ... END
//   id BITMAP "picture.txt"     a text picture (picture_reader.h), opaque
//   id CURSOR "picture.txt"     a text picture with a hot spot
//   id DIALOGEX x, y, cx, cy    then STYLE, EXSTYLE, CAPTION, FONT size, "name"
//   BEGIN ... END               and control statements inside
// Numbers combine with | & + - ~ and parentheses; a style also takes NOT x, which
// clears the bits of x from what is accumulated so far (the defaults included).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "resources/compiler/diagnostics.h"
#include "resources/compiler/picture_reader.h"

namespace kelvrc {

struct StringResource {
  uint32_t id = 0;
  std::string text;  // code page 1252 bytes
  SourcePos pos;
};

struct PictureResource {
  uint32_t id = 0;
  std::string file;  // as resolved from the script
  Picture picture;
  SourcePos pos;
};

struct ControlResource {
  std::string className;
  std::string text;
  uint32_t id = 0;  // IDC_STATIC (-1) is 0xFFFFFFFF
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  uint32_t style = 0;  // with WS_CHILD | WS_VISIBLE and the statement's defaults
  uint32_t exStyle = 0;
  SourcePos pos;
};

struct DialogResource {
  uint32_t id = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  uint32_t style = 0;  // DS_SETFONT is added when the dialog has a FONT statement
  uint32_t exStyle = 0;
  std::string caption;
  std::string fontName = "MS Sans Serif";
  uint16_t pointSize = 8;
  std::vector<ControlResource> controls;
  SourcePos pos;
};

struct Script {
  std::vector<StringResource> strings;
  std::vector<PictureResource> bitmaps;
  std::vector<PictureResource> cursors;
  std::vector<DialogResource> dialogs;
  std::vector<std::string> inputs;  // every file read: the script, headers, pictures
};

// Reads and checks a whole script. Relative file names are looked up beside the
// file that names them, then (for #include) in includeDirs. Faults throw ScriptError.
Script ParseScript(const std::string& path, const std::vector<std::string>& includeDirs);

}  // namespace kelvrc
