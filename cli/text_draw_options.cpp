// The text tool's options of kelvane draw: --at X,Y, --text or --rtf, --font, --size,
// --bold, --italic, --align and --bitmap become the tool's settings and a click at X,Y.
#include "cli/text_draw_options.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "win32/gdi_text.h"
#include "win32/user.h"

namespace kelv::cli {

namespace {

// The text as RTF of one font and style; line feeds become paragraph ends and bytes
// RTF treats specially are escaped.
std::string TextAsRtf(const std::string& text, const std::string& face, int points, bool bold,
                      bool italic) {
  // RTF gives font sizes in half points, hence the doubling: 12 points becomes \fs24. The space
  // that closes the header ends the last control word and is not drawn, so the first letter of the
  // text cannot run into it.
  std::string rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 " + face +
                    ";}}\\f0\\fs" + std::to_string(points * 2) + (bold ? "\\b" : "") +
                    (italic ? "\\i" : "") + " ";
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    if (c == '\n') {
      rtf += "\\par ";
    } else if (c == '\\' || c == '{' || c == '}') {
      rtf += '\\';
      rtf += c;
    } else if (u >= 0x80) {
      static const char kHex[] = "0123456789abcdef";
      // A byte of 0x80 or more is written as \' and two hex digits, to be read in the code page
      // the header declares: 0xE9 gives e from its high half and 9 from its low half, so \'e9.
      rtf += "\\'";
      rtf += kHex[u >> 4];
      rtf += kHex[u & 15];
    } else if (c != '\r') {
      // Carriage returns are dropped, so a CR LF pair ends one paragraph, not two.
      rtf += c;
    }
  }
  return rtf + "}";
}

// Returning nonzero keeps the enumeration going; data points at the caller's counter.
int CALLBACK CountFamily(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM data) {
  ++*reinterpret_cast<int*>(data);
  return 1;
}

// Whether a TrueType family of that name is installed (or stands in for it).
bool FaceInstalled(const std::string& face) {
  LOGFONTA lf{};
  lf.lfCharSet = DEFAULT_CHARSET;
  // The structure starts zeroed and the copy stops one short of the array, so a long name is cut
  // but still terminated.
  std::strncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
  HDC screen = GetDC(nullptr);
  int found = 0;
  EnumFontFamiliesExA(screen, &lf, CountFamily, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, screen);
  return found > 0;
}

// Accepts two integers with a comma between and rewrites them without blanks: "10, 20" becomes
// "10,20". The number y must run to the end of the text, so "10,20x" is refused.
bool ParsePoint(const std::string& text, std::string& out) {
  std::istringstream in(text);
  long x, y;
  char comma;
  if (!(in >> x >> comma >> y) || comma != ',' || !in.eof()) return false;
  out = std::to_string(x) + "," + std::to_string(y);
  return true;
}

}  // namespace

bool TakeTextDrawOptions(Args& args, TextDrawOptions& out, std::string& error) {
  std::string at, text, rtfPath, face = "Arial", size = "12", align;
  bool hasAt = TakeOption(args, "--at", at, error);
  // From here on each option is taken only while error is empty, so the first message is the one
  // reported.
  bool hasText = error.empty() && TakeOption(args, "--text", text, error);
  bool hasRtf = error.empty() && TakeOption(args, "--rtf", rtfPath, error);
  if (error.empty()) TakeOption(args, "--font", face, error);
  if (error.empty()) TakeOption(args, "--size", size, error);
  if (error.empty()) TakeOption(args, "--align", align, error);
  if (!error.empty()) return false;
  const bool bold = TakeFlag(args, "--bold");
  const bool italic = TakeFlag(args, "--italic");
  const bool bitmap = TakeFlag(args, "--bitmap");
  out.used = hasAt || hasText || hasRtf;
  // --font, --size, --align or a style flag alone does not count as use; their values are then not
  // checked and no settings are made.
  if (!out.used) return true;
  // Equal means both were given or, with --at alone, neither.
  if (hasText == hasRtf) return error = "give either --text or --rtf", false;
  if (!hasAt) return error = "--text and --rtf need --at X,Y", false;
  std::string point;
  if (!ParsePoint(at, point)) return error = "--at: '" + at + "' is not X,Y", false;
  out.gesture = "down " + point + ";up " + point;
  int points = 0;
  try {
    points = std::stoi(size);
  } catch (...) {
    // Text that is no number, or one too large for an int, becomes 0 and fails the range check
    // below.
    points = 0;
  }
  if (points < 1 || points > 1638) return error = "--size is 1 to 1638 points", false;
  // Only a warning, and only for --text: an RTF file names its own fonts.
  if (hasText && !FaceInstalled(face))
    std::fprintf(stderr, "kelvane: no font '%s' is installed; the default face draws the text\n",
                 face.c_str());
  std::string rtf;
  if (hasRtf) {
    std::ifstream in(rtfPath, std::ios::binary);
    if (!in) return error = "--rtf: cannot read " + rtfPath, false;
    rtf.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } else {
    rtf = TextAsRtf(text, face, points, bold, italic);
  }
  out.sets.push_back("text=" + rtf);
  if (!align.empty()) {
    const char* const kAlign[] = {"left", "centre", "right"};
    int index = -1;
    // The index is the value the tool is given; "centre" and "center" both yield 1.
    for (int i = 0; i < 3; ++i) {
      if (align == kAlign[i] || (i == 1 && align == "center")) index = i;
    }
    if (index < 0) return error = "--align is left, centre or right", false;
    out.sets.push_back("alignment=" + std::to_string(index));
  }
  if (bitmap) out.sets.push_back("vector=0");
  return true;
}

}  // namespace kelv::cli
