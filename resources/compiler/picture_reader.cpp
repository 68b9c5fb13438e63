// Reader of text pictures.
#include "resources/compiler/picture_reader.h"

#include <array>
#include <cctype>
#include <optional>
#include <sstream>

#include "resources/compiler/diagnostics.h"

namespace kelvrc {
namespace {

constexpr int kMaxSide = 256;

std::string Trim(std::string_view s) {
  size_t b = 0;
  size_t e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

// The result is 0xAARRGGBB. A '#' colour gets alpha 0xFF, so "#000000" gives 0xFF000000 and 0 can
// only mean "none"; ParsePicture relies on that to refuse transparency in bitmaps.
std::optional<uint32_t> ParseColour(const std::string& word) {
  if (word == "none") return 0x00000000u;
  if (word.size() != 7 || word[0] != '#') return std::nullopt;
  for (size_t i = 1; i < 7; ++i) {
    if (!std::isxdigit(static_cast<unsigned char>(word[i]))) return std::nullopt;
  }
  return 0xFF000000u | static_cast<uint32_t>(std::stoul(word.substr(1), nullptr, 16));
}

bool ParseInt(const std::string& word, int* value) {
  // Four digits at most keep std::stoi within int, and since a sign is not a digit the value is 0
  // to 9999. Callers need no test for negative numbers.
  if (word.empty() || word.size() > 4) return false;
  for (char c : word) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  *value = std::stoi(word);
  return true;
}

}  // namespace

// Reads line by line through three sections that only move forward: header, legend, pixels. Rows
// are kept as text and turned into colours at the end, once the size and hot spot have been
// checked. Any fault throws through Fail, so no partial picture is returned.
Picture ParsePicture(const std::string& text, const std::string& fileName, PictureKind kind) {
  enum class Section { kHeader, kLegend, kPixels } section = Section::kHeader;
  // Indexed by ASCII code; bytes of 128 and above must be refused before they are used as an
  // index.
  std::array<std::optional<uint32_t>, 128> legend{};
  std::array<int, 128> legendLine{};
  std::optional<std::pair<int, int>> hotspot;
  int hotspotLine = 0;
  std::vector<std::string> rows;
  int firstRowLine = 0;
  Picture picture;

  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  while (std::getline(in, raw)) {
    ++lineNo;
    const SourcePos pos{fileName, lineNo};
    const std::string line = Trim(raw);
    // This holds in the pixel section too, so '#' can be neither a legend character nor the start
    // of a row.
    if (line.empty() || line[0] == '#') continue;

    if (section == Section::kPixels) {
      if (rows.empty()) firstRowLine = lineNo;
      if (!rows.empty() && line.size() != rows.front().size()) {
        Fail(pos, "row has " + std::to_string(line.size()) + " pixels, the first row has " +
                      std::to_string(rows.front().size()));
      }
      for (size_t x = 0; x < line.size(); ++x) {
        const auto c = static_cast<unsigned char>(line[x]);
        // Checking here gives the error its line and column, and lets the final loop dereference
        // the legend entries without a test.
        if (c >= 128 || !legend[c]) {
          Fail(pos, std::string("pixel '") + line[x] + "' in column " + std::to_string(x + 1) +
                        " is not in the legend");
        }
      }
      rows.push_back(line);
      continue;
    }

    std::istringstream words(line);
    std::string first;
    words >> first;
    // Keywords are matched before legend entries. They cannot hide one, since an entry starts with
    // a single character. A "hotspot" line after "legend" falls through to the entry branch and is
    // refused there.
    if (first == "legend" && section == Section::kHeader) {
      section = Section::kLegend;
    } else if (first == "pixels") {
      if (section != Section::kLegend) Fail(pos, "'pixels' must follow the legend");
      section = Section::kPixels;
    } else if (first == "hotspot" && section == Section::kHeader) {
      std::string xs, ys, extra;
      // Missing words stay empty and fail in ParseInt; a third value lands in extra and is refused
      // as well.
      words >> xs >> ys >> extra;
      int x = 0, y = 0;
      if (!ParseInt(xs, &x) || !ParseInt(ys, &y) || !extra.empty()) {
        Fail(pos, "expected 'hotspot x y' with two whole numbers");
      }
      if (kind != PictureKind::kCursor) Fail(pos, "a bitmap has no hot spot");
      // The picture size is not known yet, so the range check waits until the rows are read, and
      // hotspotLine keeps the line for its message.
      hotspot = std::make_pair(x, y);
      hotspotLine = lineNo;
    } else if (section == Section::kLegend) {
      if (first.size() != 1 || static_cast<unsigned char>(first[0]) >= 128) {
        Fail(pos, "a legend entry starts with one ASCII character, got '" + first + "'");
      }
      const auto c = static_cast<unsigned char>(first[0]);
      if (legend[c]) {
        Fail(pos, std::string("legend character '") + first + "' already defined on line " +
                      std::to_string(legendLine[c]));
      }
      std::string colourWord;
      words >> colourWord;
      const std::optional<uint32_t> colour = ParseColour(colourWord);
      if (!colour) Fail(pos, "expected a colour '#RRGGBB' or 'none', got '" + colourWord + "'");
      if (*colour == 0 && kind == PictureKind::kBitmap) {
        Fail(pos, "bitmaps are opaque: 'none' is only for cursors");
      }
      legend[c] = colour;
      legendLine[c] = lineNo;
    } else {
      Fail(pos, "unexpected '" + first + "' (expected 'hotspot', 'legend' or 'pixels')");
    }
  }

  // The last line read, or 0 for empty text, in which case Describe omits the line number.
  const SourcePos endPos{fileName, lineNo};
  if (section != Section::kPixels || rows.empty()) Fail(endPos, "picture has no pixel rows");
  picture.width = static_cast<int>(rows.front().size());
  picture.height = static_cast<int>(rows.size());
  if (picture.width > kMaxSide || picture.height > kMaxSide) {
    Fail({fileName, firstRowLine}, "picture is larger than 256 x 256");
  }
  if (kind == PictureKind::kCursor) {
    if (!hotspot) Fail({fileName, 1}, "a cursor needs a 'hotspot x y' line");
    // Coordinates count from 0: a picture 32 wide accepts x from 0 to 31.
    if (hotspot->first >= picture.width || hotspot->second >= picture.height) {
      Fail({fileName, hotspotLine}, "hot spot lies outside the " + std::to_string(picture.width) +
                                        " x " + std::to_string(picture.height) + " picture");
    }
    picture.hotX = hotspot->first;
    picture.hotY = hotspot->second;
  }
  // Pixels are stored row by row from the top, so (x, y) is at y * width + x: in a picture 16
  // wide, (3, 1) is at index 19.
  picture.pixels.reserve(static_cast<size_t>(picture.width) * picture.height);
  for (const std::string& row : rows) {
    for (const char c : row) picture.pixels.push_back(*legend[static_cast<unsigned char>(c)]);
  }
  return picture;
}

}  // namespace kelvrc
