// kelvane register, unregister, list and info.
#include "cli/plugin_commands.h"

#include <algorithm>
#include <cstdio>

#include "cli/command.h"
#include "host/apply_driver.h"
#include "host/json_writer.h"

namespace kelv::cli {
namespace {

// Turns plug-in registrations into text or JSON and carries the commands and the demo step that
// print them. DescribeAll and ReadPluginSettings gather the data; the Text and Json functions
// format what they are handed and read nothing themselves, so the commands and the demo can share
// them. A plug-in's settings come from two sources matched by index: the rows it declares and the
// records it holds. Where a row exists, the text output uses it alone, while the JSON adds the
// record's value beside it. The two catalog readers, DescribeAll and InfoCommand, first ensure the
// plug-ins are registered, and failures travel up as a message that the command passes to Fail.
bool IsNumber(int32_t type) {
  return type == kSettingInteger || type == kSettingReal;
}

// The record's range as it states it (0..0 states none).
bool RecordRange(const SettingValue& v, double& minimum, double& maximum) {
  // The type says which member of the value holds the numbers, so it is tested before either is
  // read. For types without a range the two outputs stay untouched, which is why callers start
  // them at 0.
  if (v.type == kSettingInteger) {
    minimum = v.integer.minimum;
    maximum = v.integer.maximum;
  } else if (v.type == kSettingReal) {
    minimum = v.real.minimum;
    maximum = v.real.maximum;
  } else {
    return false;
  }
  // One nonzero end is enough: 0..11 counts as a range because its maximum is not 0.
  return minimum != 0 || maximum != 0;
}

// A number of a setting in its record's form: whole for integers.
std::string NumberText(int32_t type, double value) {
  // The cast matters because std::to_string on a double prints six decimals: a default of 50 would
  // come out as 50.000000 instead of 50.
  return type == kSettingInteger ? std::to_string(static_cast<int64_t>(value))
                                 : host::RealText(value);
}

// "0 brightness: integer, default 50 (shown 0%), range 0..100 (shown -100% to 100%),
// unit %; lightens above 50, darkens below".
std::string RowLine(const host::SettingInfo& row) {
  std::string line =
      std::to_string(row.index) + " " + row.name + ": " + host::SettingTypeName(row.type);
  if (IsNumber(row.type)) {
    // Asked once and used for both the default and the range, so the shown forms appear on both or
    // on neither.
    const bool shown = host::HasShownForm(row);
    line += ", default " + NumberText(row.type, row.value);
    if (shown) line += " (shown " + host::ShownText(row, row.value) + ")";
    // The same 0..0 rule as in RecordRange, applied to a row: with both ends 0 the line goes
    // straight from the default to the unit.
    if (row.minimum != 0 || row.maximum != 0) {
      line +=
          ", range " + NumberText(row.type, row.minimum) + ".." + NumberText(row.type, row.maximum);
      if (shown) {
        line += " (shown " + host::ShownText(row, row.minimum) + " to " +
                host::ShownText(row, row.maximum) + ")";
      }
    }
  }
  if (!row.unit.empty()) line += ", unit " + row.unit;
  if (!row.meaning.empty()) line += "; " + row.meaning;
  return line;
}

// "3: integer 7, range 0..11" for a record without a row.
std::string RecordLine(uint32_t index, const SettingValue& v) {
  std::string line = std::to_string(index) + ": " + host::SettingTypeName(v.type);
  // An empty record has no value to print, so its line ends after the index and the type name.
  if (v.type != kSettingEmpty) line += " " + host::SettingValueText(v);
  double minimum = 0, maximum = 0;
  if (RecordRange(v, minimum, maximum)) {
    line += ", range " + NumberText(v.type, minimum) + ".." + NumberText(v.type, maximum);
  }
  return line;
}

// Writes the value alone, so the caller must have written its key just before. Integers and reals
// stay JSON numbers and an empty record becomes null; the remaining types are written as the same
// text that RecordLine prints.
void WriteRecordValue(host::JsonWriter& json, const SettingValue& v) {
  if (v.type == kSettingInteger) {
    json.Number(v.integer.value);
  } else if (v.type == kSettingReal) {
    json.Real(v.real.value);
  } else if (v.type == kSettingEmpty) {
    json.Null();
  } else {
    json.String(host::SettingValueText(v));
  }
}

void WriteSettings(host::JsonWriter& json, const PluginSettings& settings) {
  // One past the index of the last row, which relies on the rows being in ascending index order.
  // It is an index bound and not a row count, and hasRows guards the call to back on an empty
  // list.
  const uint32_t rowsEnd = settings.guide.hasRows() ? settings.guide.rows().back().index + 1 : 0;
  // Covers whichever source reaches further. With rows at 0, 1 and 5 and three records, rowsEnd is
  // 6 and count is 6, so row 5 is still listed although no record matches it.
  const uint32_t count = std::max(settings.records.size(), rowsEnd);
  json.Key("settings").BeginArray();
  for (uint32_t i = 0; i < count; ++i) {
    const host::SettingInfo* row = settings.guide.Row(i);
    // Indexes past the records have a row at most, so the pointer is null there and the value key
    // is left out below.
    const SettingValue* record = i < settings.records.size() ? &settings.records[i] : nullptr;
    json.BeginObject();
    // Written even when neither a row nor a record exists for i. In the example of rows 0, 1 and 5
    // with three records, entries 3 and 4 hold just their index, and array position and setting
    // index stay equal.
    json.Key("index").Number(i);
    if (row) {
      json.Key("name").String(row->name);
      json.Key("meaning").String(row->meaning);
      json.Key("type").String(host::SettingTypeName(row->type));
      if (IsNumber(row->type)) {
        json.Key("default").Real(row->value);
        json.Key("minimum").Real(row->minimum);
        json.Key("maximum").Real(row->maximum);
      }
      json.Key("unit").String(row->unit);
      json.Key("shown").BeginObject();
      json.Key("scale").Real(row->shownScale);
      json.Key("offset").Real(row->shownOffset);
      json.Key("decimals").Number(row->shownDecimals);
      // The shown forms are text made by ShownText, while the keys of the same names one level up
      // carry the plain numbers. Scale, offset and decimals are written for all row types, these
      // three for numbers.
      if (IsNumber(row->type)) {
        json.Key("default").String(host::ShownText(*row, row->value));
        json.Key("minimum").String(host::ShownText(*row, row->minimum));
        json.Key("maximum").String(host::ShownText(*row, row->maximum));
      }
      json.EndObject();
      json.Key("control").BeginObject();
      json.Key("kind").String(host::ControlKindName(row->controlKind));
      json.Key("id").Number(row->controlId);
      json.Key("labelId").Number(row->labelId);
      json.EndObject();
    } else if (record) {
      json.Key("type").String(host::SettingTypeName(record->type));
    }
    if (record) {
      json.Key("value");
      WriteRecordValue(json, *record);
      double minimum = 0, maximum = 0;
      // With a row, minimum and maximum were already written from it when it is a number; taking
      // them from the record as well would put the same keys into the object twice.
      if (!row && RecordRange(*record, minimum, maximum)) {
        json.Key("minimum").Real(minimum);
        json.Key("maximum").Real(maximum);
      }
    }
    json.EndObject();
  }
  json.EndArray();
}

// Writes one complete object, used both as an element of the list and as the whole info document.
// The list passes full as false and stops after settingCount; settings has an effect only together
// with full.
void WriteDescription(host::JsonWriter& json, const host::PluginDescription& d, bool full,
                      const PluginSettings* settings = nullptr) {
  json.BeginObject();
  json.Key("progId").String(d.registration.progId);
  json.Key("clsid").String(d.registration.clsidString);
  json.Key("kind").String(host::KindName(d.kind));
  // A tool is named by its modes, so it gets modeNames in place of name; a reader of the JSON has
  // to look at kind first. Empty mode names are kept here so that each position keeps its meaning.
  if (d.kind == host::PluginKindName::kTool) {
    json.Key("modeNames").BeginArray();
    for (const std::string& mode : d.modeNames) json.String(mode);
    json.EndArray();
  } else {
    json.Key("name").String(d.name);
  }
  json.Key("categoryFlags").Number(d.categoryFlags);
  json.Key("documentTypes").Number(d.documentTypes);
  json.Key("settingCount").Number(d.settingCount);
  if (full) {
    if (!d.typeExtension.empty()) {
      json.Key("typeDescription").String(d.typeDescription);
      json.Key("extension").String(d.typeExtension);
    }
    if (d.kind == host::PluginKindName::kExport) json.Key("exportFlag").Number(d.exportFlag);
    // Imports and exports carry the counterpart key in either case, null when there is none, while
    // other kinds lack the key altogether.
    if (d.kind == host::PluginKindName::kImport || d.kind == host::PluginKindName::kExport) {
      if (d.counterpart) {
        json.Key("counterpart").String(*d.counterpart);
      } else {
        json.Key("counterpart").Null();
      }
    }
    if (!d.capabilities.empty()) {
      json.Key("capabilities").BeginArray();
      for (uint32_t value : d.capabilities) json.Number(value);
      json.EndArray();
    }
    if (d.kind == host::PluginKindName::kTool) {
      json.Key("toolFlags").BeginArray().Number(d.toolFlags[0]).Number(d.toolFlags[1]).EndArray();
    }
    if (settings) WriteSettings(json, *settings);
  }
  json.EndObject();
}

// The name column of the text list. A tool's nonempty mode names are joined, so "Pen", "" and
// "Path" give "Pen / Path"; a tool with no named mode gives an empty text.
std::string Names(const host::PluginDescription& d) {
  if (d.kind != host::PluginKindName::kTool) return d.name;
  std::string text;
  for (const std::string& mode : d.modeNames) {
    if (mode.empty()) continue;
    if (!text.empty()) text += " / ";
    text += mode;
  }
  return text;
}

}  // namespace

// Fills out with the described plug-ins, where a null kind means all kinds. The first failure ends
// the run with false, and out may then already hold the plug-ins described before it, so callers
// should use it only after true.
bool DescribeAll(std::vector<host::PluginDescription>& out, const host::PluginKindName* kind,
                 std::string& error) {
  out.clear();
  host::Status status = host::EnsurePluginsRegistered();
  std::vector<host::RegisteredPlugin> plugins;
  if (status.ok) status = host::ListRegisteredPlugins(plugins);
  if (!status.ok) {
    error = status.message;
    return false;
  }
  for (const host::RegisteredPlugin& plugin : plugins) {
    host::PluginDescription d;
    status = host::DescribePlugin(plugin, d);
    if (!status.ok) {
      error = status.message;
      return false;
    }
    // The kind is known only after describing, so a plug-in of another kind that cannot be
    // described still fails a filtered list. Moving d is fine because a fresh one is made on each
    // pass.
    if (!kind || d.kind == *kind) out.push_back(std::move(d));
  }
  return true;
}

std::string PluginListText(const std::vector<host::PluginDescription>& plugins) {
  std::string text;
  char line[512];
  // The heading uses the same column widths as the row format below; change both together or the
  // columns drift apart.
  std::snprintf(line, sizeof(line), "%-28s %-12s %-9s %-5s %-8s %-9s %s\n", "PROGID", "KIND",
                "FLAGS", "DOCS", "SETTINGS", "STATUS", "NAME");
  text += line;
  for (const host::PluginDescription& d : plugins) {
    std::snprintf(line, sizeof(line), "%-28s %-12s %-9s %-5u %-8u %-9s %s\n",
                  d.registration.progId.c_str(), host::KindName(d.kind),
                  Hex(d.categoryFlags).c_str(), d.documentTypes, d.settingCount,
                  d.ready ? "ready" : "not built", Names(d).c_str());
    text += line;
  }
  return text;
}

std::string PluginListJson(const std::vector<host::PluginDescription>& plugins) {
  host::JsonWriter json;
  json.BeginArray();
  for (const host::PluginDescription& d : plugins) WriteDescription(json, d, false);
  json.EndArray();
  return json.str();
}

// Creates the plug-in to ask it for its settings. False means that it could not be created;
// settings that cannot be read still give true, with whatever rows and records were found.
bool ReadPluginSettings(const host::PluginDescription& plugin, PluginSettings& out,
                        std::string& error) {
  out = PluginSettings{};
  host::ComPtr<IPluginOptions> object;
  const HRESULT hr =
      host::CreatePlugin(plugin.registration.clsid, IID_IPluginOptions, object.put_void());
  // A success code with a null pointer is treated as a failure too, since the object is used right
  // after this.
  if (FAILED(hr) || !object) {
    error = "cannot create " + plugin.registration.progId;
    return false;
  }
  out.guide = host::SettingGuide::Of(object.get());
  bool readable = false;
  host::Status status = host::ReadFilterSettings(object.get(), out.records, readable);
  if (!status.ok || !readable) {
    // No page to read: the records the object holds as they are.
    SettingValue* values = nullptr;
    uint32_t count = 0;
    // Both the call and the pointer must be good before a list is built from them; otherwise the
    // records stay as the page read left them.
    if (SUCCEEDED(object->GetSettings(&values, &count)) && values) {
      out.records = host::SettingList(values, count);
    }
  }
  return true;
}

std::string PluginInfoText(const host::PluginDescription& d, const PluginSettings* settings) {
  std::string text;
  auto add = [&text](const char* label, const std::string& value) {
    text += label;
    // Pads the label to 16 columns. "Selection mode:" has 15 characters and gets one space. A
    // label must not exceed 16, because the subtraction is unsigned and would wrap to a huge
    // count.
    text.append(16 - std::string(label).size(), ' ');
    text += value + "\n";
  };
  add("ProgID:", d.registration.progId);
  add("CLSID:", d.registration.clsidString);
  add("Kind:", host::KindName(d.kind));
  if (d.kind == host::PluginKindName::kTool) {
    const char* labels[3] = {"Draw mode:", "Selection mode:", "Path mode:"};
    // Reads exactly three modes in the order of the labels, and shows "-" for an unnamed one so
    // that its line remains.
    for (int i = 0; i < 3; ++i) add(labels[i], d.modeNames[i].empty() ? "-" : d.modeNames[i]);
  } else {
    add("Name:", d.name);
  }
  add("Category flags:", Hex(d.categoryFlags));
  add("Document types:", std::to_string(d.documentTypes));
  add("Settings:", std::to_string(d.settingCount));
  if (!d.typeExtension.empty())
    add("File type:", d.typeDescription + " (*." + d.typeExtension + ")");
  if (d.kind == host::PluginKindName::kExport) add("Export flag:", std::to_string(d.exportFlag));
  if (d.kind == host::PluginKindName::kImport || d.kind == host::PluginKindName::kExport) {
    add("Counterpart:", d.counterpart.value_or("none"));
  }
  if (!d.capabilities.empty()) {
    std::string caps;
    for (size_t i = 0; i < d.capabilities.size(); ++i) {
      // Zero entries are skipped but i still counts them, so the number in front is the position
      // in the list: values 0, 4 print as a single entry starting with "1: ".
      if (d.capabilities[i] == 0) continue;
      if (!caps.empty()) caps += ", ";
      caps += std::to_string(i) + ": " + Hex(d.capabilities[i]);
    }
    add("Formats:", caps);
  }
  if (d.kind == host::PluginKindName::kTool) {
    add("Tool flags:", std::to_string(d.toolFlags[0]) + ", " + std::to_string(d.toolFlags[1]));
  }
  if (settings) {
    // The same bound as in WriteSettings. An index with neither a row nor a record prints no line
    // here, whereas the JSON keeps an entry for it.
    const uint32_t rowsEnd =
        settings->guide.hasRows() ? settings->guide.rows().back().index + 1 : 0;
    const uint32_t count = std::max(settings->records.size(), rowsEnd);
    if (count > 0) text += "Setting list:\n";
    for (uint32_t i = 0; i < count; ++i) {
      if (const host::SettingInfo* row = settings->guide.Row(i)) {
        text += "  " + RowLine(*row) + "\n";
      } else if (i < settings->records.size()) {
        text += "  " + RecordLine(i, settings->records[i]) + "\n";
      }
    }
  }
  return text;
}

std::string PluginInfoJson(const host::PluginDescription& d, const PluginSettings* settings) {
  host::JsonWriter json;
  WriteDescription(json, d, true, settings);
  return json.str();
}

namespace {

int RegisterCommand(Args args) {
  if (args.size() > 1) return Fail("usage: kelvane register [MODULE]");
  // Without an argument the default module is used; UnregisterCommand chooses the same way, so the
  // two undo each other when both are called bare.
  std::string path = args.empty() ? host::DefaultModulePath() : args[0];
  host::Status status = host::RegisterModule(path);
  if (!status.ok) return Fail(status.message);
  Say("registered %s\n", path.c_str());
  return 0;
}

int UnregisterCommand(Args args) {
  if (args.size() > 1) return Fail("usage: kelvane unregister [MODULE]");
  std::string path = args.empty() ? host::DefaultModulePath() : args[0];
  host::Status status = host::UnregisterModule(path);
  if (!status.ok) return Fail(status.message);
  Say("unregistered %s\n", path.c_str());
  return 0;
}

int ListCommand(Args args) {
  bool json = TakeFlag(args, "--json");
  std::string kindText, error;
  bool hasKind = TakeOption(args, "--kind", kindText, error);
  if (!error.empty()) return Fail(error);
  // The flag and the option have been taken out of args by now, so anything left was not
  // understood. The option's own error is tested first because it is the more exact message.
  if (!args.empty()) return Fail("unexpected argument '" + args[0] + "'");
  std::optional<host::PluginKindName> kind;
  if (hasKind) {
    kind = host::ParseKindName(kindText);
    if (!kind) return Fail("unknown kind '" + kindText + "'");
  }
  std::vector<host::PluginDescription> plugins;
  // A null pointer asks for all kinds. The address points into the local optional, which outlives
  // the call.
  if (!DescribeAll(plugins, kind ? &*kind : nullptr, error)) return Fail(error);
  std::fputs((json ? PluginListJson(plugins) : PluginListText(plugins)).c_str(), stdout);
  return 0;
}

int InfoCommand(Args args) {
  bool json = TakeFlag(args, "--json");
  if (args.size() != 1) return Fail("usage: kelvane info PLUGIN [--json]");
  host::Status status = host::EnsurePluginsRegistered();
  host::PluginDescription d;
  if (status.ok) status = host::FindPlugin(args[0], d);
  if (!status.ok) return Fail(status.message);
  PluginSettings settings;
  std::string error;
  // Fails only if the plug-in cannot be created. Unreadable settings still print the description,
  // with a shorter or absent list.
  if (!ReadPluginSettings(d, settings, error)) return Fail(error);
  std::fputs((json ? PluginInfoJson(d, &settings) : PluginInfoText(d, &settings)).c_str(), stdout);
  return 0;
}

const CommandRegistration kRegister({"register", "register [MODULE]",
                                     "register a plug-in module (default: the one beside kelvane)",
                                     10, RegisterCommand});
const CommandRegistration kUnregister({"unregister", "unregister [MODULE]",
                                       "remove a module's registration", 11, UnregisterCommand});
const CommandRegistration kList({"list", "list [--kind KIND] [--json]",
                                 "list the plug-ins (KIND: import, export, tool, brush, "
                                 "colorfilter, transition, selection)",
                                 20, ListCommand});
const CommandRegistration kInfo({"info", "info PLUGIN [--json]",
                                 "describe a plug-in and its settings (PLUGIN: ProgID, its last "
                                 "word, or its name)",
                                 21, InfoCommand});

bool WritePluginList(const std::string& dir, std::string& error) {
  std::vector<host::PluginDescription> plugins;
  // One description run feeds both files, so they list the same plug-ins. The JSON is not written
  // if the text file fails.
  if (!DescribeAll(plugins, nullptr, error)) return false;
  return WriteTextFile(dir + "/plugins.txt", PluginListText(plugins), error) &&
         WriteTextFile(dir + "/plugins.json", PluginListJson(plugins), error);
}
const DemoStepRegistration kListStep({"plug-in list (plugins.txt, plugins.json)", 10,
                                      WritePluginList});

}  // namespace

}  // namespace kelv::cli
