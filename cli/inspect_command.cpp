// kelvane inspect FILE: what the import filter of FILE's extension tells about it.
#include <cstdio>
#include <string>

#include "cli/avi_inspection.h"
#include "cli/command.h"
#include "cli/gif_inspection.h"
#include "host/export_driver.h"
#include "host/import_driver.h"
#include "host/json_writer.h"
#include "host/layer_records.h"
#include "host/setting_text.h"
#include "win32/crt.h"

namespace kelv::cli {
namespace {

// Describes a picture file by running its import filter over the whole of it and printing what was
// learned. InspectCommand checks the arguments, has the plug-ins registered and calls Inspect,
// which fills one Inspection; InspectionText or InspectionJson then turns that into the output.
// The two forms work from the same Inspection but go back to the file itself for the GIF and AVI
// details. Output starts only after each frame of each layer has been read, so a damaged file
// gives an error and no half report. The small helpers ahead of Inspect format single values for
// the text form.
std::string Millimetres(int64_t nanometres) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.2f", static_cast<double>(nanometres) / 1e6);
  return text;
}

// Nanoseconds as milliseconds, with decimals only where they are needed.
std::string Milliseconds(int64_t nanoseconds) {
  // %g drops trailing zeros and keeps six significant digits: 40000000 gives "40" and 33366700
  // gives "33.3667".
  char text[32];
  std::snprintf(text, sizeof(text), "%.6g", static_cast<double>(nanoseconds) / 1e6);
  return text;
}

// Reals always show a decimal point, so that 1.0 reads apart from the integer 1.
std::string Real(double value) {
  char text[32];
  // Whole numbers below 1e15 in size take the one-decimal form, so 2.0 gives "2.0"; 0.75 goes
  // through %g and gives "0.75".
  if (value == static_cast<double>(static_cast<int64_t>(value)) && value > -1e15 && value < 1e15) {
    std::snprintf(text, sizeof(text), "%.1f", value);
  } else {
    std::snprintf(text, sizeof(text), "%.6g", value);
  }
  return text;
}

// The value as the text output shows it.
std::string ValueText(const SettingValue& v) {
  // Only reals need their own form here; the other types use the host's text.
  return v.type == kSettingReal ? Real(v.real.value) : host::SettingValueText(v);
}

std::string SettingName(uint32_t index) {
  // The common name is null for an index that has none, and the number then stands in, as in
  // "setting 12".
  const char* common = host::CommonSettingName(index);
  return common ? common : "setting " + std::to_string(index);
}

std::string Bounds(const SettingValue& v) {
  // A minimum and maximum that are both 0 count as no bounds, and the result is empty. One of them
  // being set is enough: 0 and 100 give "0..100".
  if (v.type == kSettingInteger && (v.integer.minimum != 0 || v.integer.maximum != 0)) {
    return std::to_string(v.integer.minimum) + ".." + std::to_string(v.integer.maximum);
  }
  if (v.type == kSettingReal && (v.real.minimum != 0.0 || v.real.maximum != 0.0)) {
    return Real(v.real.minimum) + ".." + Real(v.real.maximum);
  }
  return {};
}

// What the file holds, read through its import filter (every frame is read, so that
// damaged pixel data is found too).
struct Inspection {
  host::PluginDescription filter;
  DocumentInfo info{};
  int32_t documentClass = 1;
  std::vector<FrameInfo> frames;
  std::vector<host::LayerProperties> layers;
  // Runs parallel to layers, one entry each; false marks properties the filter did not report,
  // shown as "(defaults)" in the text.
  std::vector<bool> layersReported;
  // The file's own layer records, for formats that have them (read without the filter).
  bool hasRecords = false;
  // Holds something to show only when hasRecords is true.
  psd::Document records;
  // A setting's position in the list is its number, which both outputs print and use to look up
  // its name.
  host::SettingList settings;
  // The names of the settings: the import filter's rows, else its counterpart's (the
  // settings are laid out as the counterpart export filter's).
  host::SettingGuide guide;
  std::string counterpart;  // ProgID or CLSID, empty for none
};

// Fills out step by step and returns at the first failed filter call, so after an error it may be
// partly filled and must not be printed. Trouble with the extras, which are the guide, the
// counterpart's name and the layer records, is no error and just leaves them out or in a plainer
// form.
host::Status Inspect(const std::string& path, Inspection& out) {
  host::ImportSession session;
  host::Status status = host::OpenImportFile(path, {}, session, &out.filter);
  if (!status.ok) return status;
  out.info = session.info();
  out.documentClass = session.documentClass();
  out.settings = session.settings();
  out.guide = host::SettingGuide::Of(session.filter());
  if (!out.guide.hasRows() && session.counterpart()) {
    host::ComPtr<IUnknown> exporter;
    // The exporter is created only to ask for its rows. If that fails, the guide stays without
    // rows and the JSON has no settingName.
    if (SUCCEEDED(host::CreatePlugin(*session.counterpart(), IID_IUnknown, exporter.put_void()))) {
      out.guide = host::SettingGuide::Of(exporter.get());
    }
  }
  if (session.counterpart()) {
    // The CLSID is the fallback: the ProgID replaces it only when the plug-in list can be read and
    // has that class.
    out.counterpart = host::ClsidToString(*session.counterpart());
    std::vector<host::RegisteredPlugin> plugins;
    if (host::ListRegisteredPlugins(plugins).ok) {
      for (const host::RegisteredPlugin& p : plugins) {
        if (p.clsid == *session.counterpart()) out.counterpart = p.progId;
      }
    }
  }
  std::string recordError;
  // The file is parsed only if HasLayerRecords accepts it. The message of a failed reading is
  // dropped, and the output then has no layer records section.
  out.hasRecords =
      host::HasLayerRecords(path) && host::ReadLayerRecords(path, out.records, recordError);
  for (int32_t l = 0; l < out.info.layerCount; ++l) {
    host::LayerProperties layer;
    bool reported = false;
    status = session.ReadLayerInfo(l, layer, &reported);
    if (!status.ok) return status;
    out.layers.push_back(layer);
    out.layersReported.push_back(reported);
  }
  // One buffer serves all the reads, as the pixels are not kept; what counts is whether each read
  // succeeds.
  host::FrameBuffer buffer;
  for (int32_t f = 0; f < out.info.frameCount; ++f) {
    FrameInfo frame;
    status = session.ReadFrameInfo(f, frame);
    if (!status.ok) return status;
    out.frames.push_back(frame);
    // Each layer is read in each frame: 3 frames with 2 layers make 6 calls of ReadFrame.
    for (int32_t l = 0; l < out.info.layerCount; ++l) {
      status = session.ReadFrame(f, l, buffer);
      if (!status.ok) return status;
    }
  }
  return {};
}

// Takes the text up to its first zero, or limit units if there is none, so a name that fills its
// array without a terminator is not read past its end. The limit must not exceed the array's size.
std::string Narrow(const WCHAR* text, size_t limit) {
  size_t length = 0;
  while (length < limit && text[length] != 0) ++length;
  return kelv::WideToUtf8(std::u16string_view(text, length));
}

std::string InspectionText(const std::string& path, const Inspection& x) {
  std::string text;
  // Pads so that values line up at column 20: "File:" takes 5 characters and gets 15 spaces. A
  // label of 19 or more still gets one space.
  auto add = [&text](const std::string& label, const std::string& value) {
    text += label + ":";
    text.append(label.size() < 19 ? 19 - label.size() : 1, ' ');
    text += value + "\n";
  };
  const DocumentInfo& i = x.info;
  add("File", path);
  add("Import filter", x.filter.name + " (" + x.filter.registration.progId + ")");
  // Only class 2 is told as an animation; any other number gets the single picture wording.
  add("Document class", std::to_string(x.documentClass) +
                            (x.documentClass == 2 ? " (animation or movie)" : " (single picture)"));
  add("Buffer format", std::to_string(i.format) + " (" +
                           std::to_string(BufferFormatBits(i.format)) + " bits per pixel)");
  add("Size", std::to_string(i.width) + " x " + std::to_string(i.height) + " pixels");
  add("Stride", std::to_string(i.stride) + " bytes");
  add("Frames", std::to_string(i.frameCount) + " (first " + std::to_string(i.firstFrame) + ")");
  add("Layers", std::to_string(i.layerCount));
  add("Palette colours", std::to_string(i.paletteColors));
  add("Resolution", std::to_string(i.dpiX) + " x " + std::to_string(i.dpiY) + " dpi");
  // Some filters leave the physical size out (0).
  add("Physical size", i.physicalWidth == 0 && i.physicalHeight == 0
                           ? std::string("not given")
                           : Millimetres(i.physicalWidth) + " x " + Millimetres(i.physicalHeight) +
                                 " mm (" + std::to_string(i.physicalWidth) + " x " +
                                 std::to_string(i.physicalHeight) + " nm)");
  add("Frame duration",
      std::to_string(i.frameDuration) + " ns (" + Milliseconds(i.frameDuration) + " ms)");
  // The cast shows the flags as a plain bit pattern; the JSON form writes the same field as a
  // decimal number.
  add("Flags", Hex(static_cast<uint32_t>(i.flags)));
  add("Counterpart", x.counterpart.empty() ? "none" : x.counterpart);
  text += "Frame list:\n";
  // The index is the position in the list from 0; the document's firstFrame is not added to it.
  for (size_t f = 0; f < x.frames.size(); ++f) {
    text += "  " + std::to_string(f) + ": " + std::to_string(x.frames[f].duration) + " ns (" +
            Milliseconds(x.frames[f].duration) + " ms) \"" + Narrow(x.frames[f].name, 40) + "\"\n";
  }
  text += "Layer list:\n";
  for (size_t l = 0; l < x.layers.size(); ++l) {
    const host::LayerProperties& p = x.layers[l];
    text += "  " + std::to_string(l) + ": \"" + kelv::WideToUtf8(p.name) + "\" " +
            std::to_string(p.field80) + " " + std::to_string(p.field84) + " " +
            std::to_string(p.field88) + " " + std::to_string(p.field90) + " " +
            std::to_string(p.field94) + " " + std::to_string(p.field98) + " " +
            std::to_string(p.field100) + (x.layersReported[l] ? "" : " (defaults)") + "\n";
  }
  if (x.hasRecords) {
    text += "Layer records:\n";
    for (const std::string& line : host::LayerRecordLines(x.records)) text += "  " + line + "\n";
    for (const std::string& note : x.records.notes) text += "  note: " + note + "\n";
  }
  text += "Settings:\n";
  for (uint32_t s = 0; s < x.settings.size(); ++s) {
    const SettingValue& v = x.settings[s];
    std::string line =
        "  " + std::to_string(s) + " " + SettingName(s) + ": " + host::SettingTypeName(v.type);
    // An empty setting has no value to print, so its line ends with the type.
    if (v.type != kSettingEmpty) line += " " + ValueText(v);
    std::string bounds = Bounds(v);
    if (!bounds.empty()) line += " (" + bounds + ")";
    text += line + "\n";
  }
  // Called for every file: AddGifText adds nothing when the file does not read as a GIF.
  AddGifText(path, text);
  AddAviText(path, text);
  return text;
}

// Writes one object with the raw numbers, adding converted units under keys of their own. The
// writer is fed in order, so each Key must be followed by exactly one value, object or array
// before the next Key.
std::string InspectionJson(const std::string& path, const Inspection& x) {
  const DocumentInfo& i = x.info;
  host::JsonWriter json;
  json.BeginObject();
  json.Key("file").String(path);
  json.Key("filter").BeginObject();
  json.Key("name").String(x.filter.name);
  json.Key("progId").String(x.filter.registration.progId);
  json.EndObject();
  json.Key("documentClass").Number(x.documentClass);
  json.Key("format").Number(i.format);
  json.Key("bitsPerPixel").Number(BufferFormatBits(i.format));
  json.Key("width").Number(i.width);
  json.Key("height").Number(i.height);
  json.Key("stride").Number(i.stride);
  json.Key("firstFrame").Number(i.firstFrame);
  json.Key("frameCount").Number(i.frameCount);
  json.Key("layerCount").Number(i.layerCount);
  json.Key("paletteColors").Number(i.paletteColors);
  json.Key("dpiX").Number(i.dpiX);
  json.Key("dpiY").Number(i.dpiY);
  json.Key("physicalWidth").Number(i.physicalWidth);
  json.Key("physicalHeight").Number(i.physicalHeight);
  // The raw values are nanometres and nanoseconds; these give them in the usual units.
  json.Key("physicalWidthMm").Real(static_cast<double>(i.physicalWidth) / 1e6);
  json.Key("physicalHeightMm").Real(static_cast<double>(i.physicalHeight) / 1e6);
  json.Key("frameDuration").Number(i.frameDuration);
  json.Key("frameDurationMs").Real(static_cast<double>(i.frameDuration) / 1e6);
  json.Key("flags").Number(i.flags);
  // The key is there in both cases, with null for no counterpart, where the text form says "none".
  json.Key("counterpart");
  if (x.counterpart.empty()) {
    json.Null();
  } else {
    json.String(x.counterpart);
  }
  json.Key("frames").BeginArray();
  for (const FrameInfo& f : x.frames) {
    json.BeginObject();
    json.Key("duration").Number(f.duration);
    json.Key("durationMs").Real(static_cast<double>(f.duration) / 1e6);
    json.Key("name").String(Narrow(f.name, 40));
    json.EndObject();
  }
  json.EndArray();
  json.Key("layers").BeginArray();
  for (size_t l = 0; l < x.layers.size(); ++l) {
    const host::LayerProperties& p = x.layers[l];
    json.BeginObject();
    json.Key("name").String(kelv::WideToUtf8(p.name));
    json.Key("fields").BeginArray();
    // The same seven fields in the same order as in the text form. They are all widened to int64_t
    // because the elements of a braced list must share one type.
    for (int64_t v :
         {int64_t{p.field80}, int64_t{p.field84}, int64_t{p.field88}, int64_t{p.field90},
          int64_t{p.field94}, int64_t{p.field98}, int64_t{p.field100}}) {
      json.Number(v);
    }
    json.EndArray();
    json.Key("reported").Bool(x.layersReported[l]);
    json.EndObject();
  }
  json.EndArray();
  // Both record keys are missing, not empty, when the file has no records that could be read.
  if (x.hasRecords) {
    json.Key("layerRecords").BeginArray();
    for (const psd::Layer& l : x.records.layers) {
      json.BeginObject();
      json.Key("left").Number(l.rect.left);
      json.Key("top").Number(l.rect.top);
      json.Key("right").Number(l.rect.right);
      json.Key("bottom").Number(l.rect.bottom);
      json.Key("opacity").Number(l.opacity);
      json.Key("visible").Bool(l.Visible());
      json.Key("name").String(kelv::WideToUtf8(l.DisplayName()));
      // True when the layer carries no note of why it could not be read.
      json.Key("read").Bool(l.unreadable.empty());
      json.EndObject();
    }
    json.EndArray();
    json.Key("layerRecordNotes").BeginArray();
    for (const std::string& note : x.records.notes) json.String(note);
    json.EndArray();
  }
  json.Key("settings").BeginArray();
  for (uint32_t s = 0; s < x.settings.size(); ++s) {
    const SettingValue& v = x.settings[s];
    json.BeginObject();
    json.Key("index").Number(s);
    json.Key("name").String(SettingName(s));
    // The "name" above is the common name or a number; this key gives the filter's own name and
    // appears only when the guide has a row for the setting.
    if (const host::SettingInfo* row = x.guide.Row(s)) json.Key("settingName").String(row->name);
    json.Key("type").String(host::SettingTypeName(v.type));
    json.Key("value");
    // Numbers stay JSON numbers and an empty setting becomes null; the remaining types are written
    // as strings.
    if (v.type == kSettingInteger) {
      json.Number(v.integer.value);
    } else if (v.type == kSettingReal) {
      json.Real(v.real.value);
    } else if (v.type == kSettingEmpty) {
      json.Null();
    } else {
      json.String(host::SettingValueText(v));
    }
    // Unlike the text form, the bounds are written even when both are 0, so a reader has to treat
    // that pair as no bounds.
    if (v.type == kSettingInteger) {
      json.Key("minimum").Number(v.integer.minimum);
      json.Key("maximum").Number(v.integer.maximum);
    } else if (v.type == kSettingReal) {
      json.Key("minimum").Real(v.real.minimum);
      json.Key("maximum").Real(v.real.maximum);
    }
    json.EndObject();
  }
  json.EndArray();
  // These add their keys to the outer object, so they must run before it is closed.
  AddGifJson(path, json);
  AddAviJson(path, json);
  json.EndObject();
  return json.str() + "\n";
}

int InspectCommand(Args args) {
  // The flag has to be taken out before the loop, which would refuse it as an unknown option. That
  // also lets it stand before or after FILE.
  bool json = TakeFlag(args, "--json");
  for (const std::string& arg : args) {
    // A lone "-" is not an option and passes as the file name.
    if (arg.size() > 1 && arg[0] == '-') return Fail("unknown option '" + arg + "'");
  }
  if (args.size() != 1) return Fail("usage: kelvane inspect FILE [--json]");
  // Registration comes first, as Inspect finds the import filter among the registered plug-ins.
  host::Status status = host::EnsurePluginsRegistered();
  if (!status.ok) return Fail(status.message);
  Inspection inspection;
  status = Inspect(args[0], inspection);
  if (!status.ok) return Fail(status.message + MovieRefusalNote(args[0]));
  // The whole report is built as one string before any of it is written.
  std::fputs(
      (json ? InspectionJson(args[0], inspection) : InspectionText(args[0], inspection)).c_str(),
      stdout);
  return 0;
}

// Constructing this constant registers the command, so nothing else here needs to call
// InspectCommand by name.
const CommandRegistration kInspect({"inspect", "inspect FILE [--json]",
                                    "describe a picture file: document, frames, layers, settings",
                                    51, InspectCommand});

}  // namespace
}  // namespace kelv::cli
