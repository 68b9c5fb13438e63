// The GIF part of `kelvane inspect`.
#include "cli/gif_inspection.h"

#include "host/gif_structure.h"

namespace kelv::cli {
namespace {

// Reports the structure of a GIF file in two forms, lines of text and a JSON object. AddGifText
// and AddGifJson each read the file anew with ReadGifFacts and share no state, so either can be
// called alone. LoopText serves the text form only and keeps two cases apart: a file without the
// looping extension plays once, while a stored count of 0 repeats forever.
std::string LoopText(const host::GifFacts& g) {
  if (!g.hasLoop) return "no looping extension (plays once)";
  return g.loopCount == 0 ? std::string("forever") : std::to_string(g.loopCount) + " times";
}

}  // namespace

void AddGifText(const std::string& path, std::string& text) {
  host::GifFacts g;
  // Callers need not check the file type first: a failed reading leaves the text as it was.
  if (!host::ReadGifFacts(path, g)) return;
  text += "GIF:\n";
  text += "  " + g.version + ", screen " + std::to_string(g.screenWidth) + " x " +
          std::to_string(g.screenHeight) + ", global table " + std::to_string(g.globalEntries) +
          ", loop " + LoopText(g) + "\n";
  for (size_t i = 0; i < g.images.size(); ++i) {
    const host::GifImageFacts& f = g.images[i];
    text += "  " + std::to_string(i) + ": " + std::to_string(f.width) + " x " +
            std::to_string(f.height) + " at " + std::to_string(f.left) + ", " +
            std::to_string(f.top) + "; delay " + std::to_string(f.delay) + "/100 s; disposal " +
            std::to_string(f.disposal) + " (" + host::GifDisposalName(f.disposal) +
            "); transparent " +
            (f.transparent ? "index " + std::to_string(f.transparentIndex) : std::string("none")) +
            (f.localEntries ? "; local table " + std::to_string(f.localEntries) : std::string()) +
            (f.interlaced ? "; interlaced" : "") + "\n";
  }
}

void AddGifJson(const std::string& path, host::JsonWriter& json) {
  host::GifFacts g;
  // This return has to come before the key is written, or the object would hold a key without a
  // value.
  if (!host::ReadGifFacts(path, g)) return;
  json.Key("gif").BeginObject();
  json.Key("version").String(g.version);
  json.Key("globalTable").Number(g.globalEntries);
  // The count and, below, the transparent index are written even when their flags are false, so a
  // reader must look at the flag first.
  json.Key("looping").Bool(g.hasLoop);
  json.Key("loopCount").Number(g.loopCount);
  json.Key("images").BeginArray();
  for (const host::GifImageFacts& f : g.images) {
    json.BeginObject();
    json.Key("left").Number(f.left);
    json.Key("top").Number(f.top);
    json.Key("width").Number(f.width);
    json.Key("height").Number(f.height);
    json.Key("delay").Number(f.delay);
    json.Key("disposal").Number(f.disposal);
    json.Key("transparent").Bool(f.transparent);
    json.Key("transparentIndex").Number(f.transparentIndex);
    json.Key("localTable").Number(f.localEntries);
    json.Key("interlaced").Bool(f.interlaced);
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
}

}  // namespace kelv::cli
