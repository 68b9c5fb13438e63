// The C++ table writer, the listing and the depfile.
#include "resources/compiler/output_writer.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <vector>

#include "resources/compiler/script_lexer.h"

namespace kelvrc {
namespace {

std::string Format(const char* format, auto... args) {
  char buffer[256];
  std::snprintf(buffer, sizeof(buffer), format, args...);
  return buffer;
}

template <typename T>
std::vector<const T*> SortedById(const std::vector<T>& items) {
  std::vector<const T*> sorted;
  for (const T& item : items) sorted.push_back(&item);
  std::sort(sorted.begin(), sorted.end(), [](const T* a, const T* b) { return a->id < b->id; });
  return sorted;
}

std::string Quoted(std::string_view bytes) {
  return "\"" + EscapeForSource(bytes) + "\"";
}

void WritePixels(std::string* out, const std::string& name, const Picture& picture) {
  *out += "constexpr uint32_t " + name + "[] = {\n";
  const size_t count = picture.pixels.size();
  for (size_t i = 0; i < count; ++i) {
    if (i % 8 == 0) *out += "   ";
    *out += Format(" 0x%08" PRIX32 ",", picture.pixels[i]);
    if (i % 8 == 7 || i + 1 == count) *out += "\n";
  }
  *out += "};\n";
}

std::string EscapeDepPath(std::string_view path) {
  std::string out;
  for (char c : path) {
    if (c == ' ' || c == '#' || c == '\\') out += '\\';
    if (c == '$') out += '$';
    out += c;
  }
  return out;
}

}  // namespace

std::string WriteTables(const Script& script, std::string_view symbol,
                        std::string_view scriptName) {
  std::string out;
  out += "// Compiled from " + std::string(scriptName) + " by kelvrc; do not edit.\n";
  out += "#include \"resources/module_resources.h\"\n\n";
  out += "namespace {\n\nusing namespace kelv::res;\n\n";

  const auto strings = SortedById(script.strings);
  const auto bitmaps = SortedById(script.bitmaps);
  const auto cursors = SortedById(script.cursors);
  const auto dialogs = SortedById(script.dialogs);

  if (!strings.empty()) {
    out += "constexpr StringEntry kStrings[] = {\n";
    for (const StringResource* s : strings) {
      out += Format("    {%" PRIu32 ", ", s->id) + Quoted(s->text) + "},\n";
    }
    out += "};\n\n";
  }
  for (const PictureResource* b : bitmaps) {
    WritePixels(&out, "kBitmap" + std::to_string(b->id), b->picture);
  }
  if (!bitmaps.empty()) {
    out += "\nconstexpr BitmapEntry kBitmaps[] = {\n";
    for (const PictureResource* b : bitmaps) {
      out += Format("    {%" PRIu32 ", %d, %d, kBitmap%" PRIu32 "},\n", b->id, b->picture.width,
                    b->picture.height, b->id);
    }
    out += "};\n\n";
  }
  for (const PictureResource* c : cursors) {
    WritePixels(&out, "kCursor" + std::to_string(c->id), c->picture);
  }
  if (!cursors.empty()) {
    out += "\nconstexpr CursorEntry kCursors[] = {\n";
    for (const PictureResource* c : cursors) {
      out += Format("    {%" PRIu32 ", %d, %d, %d, %d, kCursor%" PRIu32 "},\n", c->id,
                    c->picture.width, c->picture.height, c->picture.hotX, c->picture.hotY, c->id);
    }
    out += "};\n\n";
  }
  for (const DialogResource* d : dialogs) {
    if (d->controls.empty()) continue;
    out += Format("constexpr DialogControl kDialog%" PRIu32 "Controls[] = {\n", d->id);
    for (const ControlResource& c : d->controls) {
      out += "    {" + Quoted(c.className) + ", " + Quoted(c.text) +
             Format(", 0x%08" PRIX32 ", %d, %d, %d, %d, 0x%08" PRIX32 ", 0x%08" PRIX32 "},\n", c.id,
                    c.x, c.y, c.cx, c.cy, c.style, c.exStyle);
    }
    out += "};\n\n";
  }
  if (!dialogs.empty()) {
    out += "constexpr DialogTemplate kDialogs[] = {\n";
    for (const DialogResource* d : dialogs) {
      const std::string controls =
          d->controls.empty() ? "nullptr" : Format("kDialog%" PRIu32 "Controls", d->id);
      out += Format("    {%" PRIu32 ", 0x%08" PRIX32 ", 0x%08" PRIX32 ", %d, %d, %d, %d, ", d->id,
                    d->style, d->exStyle, d->x, d->y, d->cx, d->cy) +
             Quoted(d->caption) + ", " + Quoted(d->fontName) +
             Format(", %u, ", static_cast<unsigned>(d->pointSize)) + controls +
             Format(", %zu},\n", d->controls.size());
    }
    out += "};\n\n";
  }
  out += "}  // namespace\n\n";
  out += "extern const ModuleResources " + std::string(symbol) + " = {\n";
  out += strings.empty() ? "    nullptr, 0,\n" : Format("    kStrings, %zu,\n", strings.size());
  out += bitmaps.empty() ? "    nullptr, 0,\n" : Format("    kBitmaps, %zu,\n", bitmaps.size());
  out += cursors.empty() ? "    nullptr, 0,\n" : Format("    kCursors, %zu,\n", cursors.size());
  out += dialogs.empty() ? "    nullptr, 0,\n" : Format("    kDialogs, %zu,\n", dialogs.size());
  out += "};\n";
  return out;
}

std::string WriteListing(const Script& script) {
  std::string out;
  for (const StringResource* s : SortedById(script.strings)) {
    out += Format("string %" PRIu32 " ", s->id) + Quoted(s->text) + "\n";
  }
  for (const PictureResource* b : SortedById(script.bitmaps)) {
    out += Format("bitmap %" PRIu32 " %dx%d\n", b->id, b->picture.width, b->picture.height);
  }
  for (const PictureResource* c : SortedById(script.cursors)) {
    out += Format("cursor %" PRIu32 " %dx%d hotspot %d,%d\n", c->id, c->picture.width,
                  c->picture.height, c->picture.hotX, c->picture.hotY);
  }
  for (const DialogResource* d : SortedById(script.dialogs)) {
    out += Format("dialog %" PRIu32 " %d,%d,%d,%d style 0x%08" PRIX32 " exstyle 0x%08" PRIX32
                  " font %u ",
                  d->id, d->x, d->y, d->cx, d->cy, d->style, d->exStyle,
                  static_cast<unsigned>(d->pointSize)) +
           Quoted(d->fontName) + " caption " + Quoted(d->caption) + "\n";
    for (const ControlResource& c : d->controls) {
      out += "  control " + c.className + Format(" %" PRId32 " ", static_cast<int32_t>(c.id)) +
             Quoted(c.text) +
             Format(" %d,%d,%d,%d style 0x%08" PRIX32 " exstyle 0x%08" PRIX32 "\n", c.x, c.y, c.cx,
                    c.cy, c.style, c.exStyle);
    }
  }
  return out;
}

std::string WriteDepfile(const Script& script, std::string_view output) {
  std::string out = EscapeDepPath(output) + ":";
  std::vector<std::string> seen;
  for (const std::string& input : script.inputs) {
    if (std::find(seen.begin(), seen.end(), input) != seen.end()) continue;
    seen.push_back(input);
    out += " \\\n  " + EscapeDepPath(input);
  }
  return out + "\n";
}

}  // namespace kelvrc
