// kelvane register, unregister, list and info.
#include "cli/plugin_commands.h"

#include <cstdio>

#include "cli/command.h"
#include "cli/json_writer.h"

namespace kelv::cli {
namespace {

void WriteDescription(JsonWriter& json, const host::PluginDescription& d, bool full) {
  json.BeginObject();
  json.Key("progId").String(d.registration.progId);
  json.Key("clsid").String(d.registration.clsidString);
  json.Key("kind").String(host::KindName(d.kind));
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
  }
  json.EndObject();
}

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
    if (!kind || d.kind == *kind) out.push_back(std::move(d));
  }
  return true;
}

std::string PluginListText(const std::vector<host::PluginDescription>& plugins) {
  std::string text;
  char line[512];
  std::snprintf(line, sizeof(line), "%-28s %-12s %-9s %-5s %-8s %s\n", "PROGID", "KIND", "FLAGS",
                "DOCS", "SETTINGS", "NAME");
  text += line;
  for (const host::PluginDescription& d : plugins) {
    std::snprintf(line, sizeof(line), "%-28s %-12s %-9s %-5u %-8u %s\n",
                  d.registration.progId.c_str(), host::KindName(d.kind),
                  Hex(d.categoryFlags).c_str(), d.documentTypes, d.settingCount, Names(d).c_str());
    text += line;
  }
  return text;
}

std::string PluginListJson(const std::vector<host::PluginDescription>& plugins) {
  JsonWriter json;
  json.BeginArray();
  for (const host::PluginDescription& d : plugins) WriteDescription(json, d, false);
  json.EndArray();
  return json.str();
}

std::string PluginInfoText(const host::PluginDescription& d) {
  std::string text;
  auto add = [&text](const char* label, const std::string& value) {
    text += label;
    text.append(16 - std::string(label).size(), ' ');
    text += value + "\n";
  };
  add("ProgID:", d.registration.progId);
  add("CLSID:", d.registration.clsidString);
  add("Kind:", host::KindName(d.kind));
  if (d.kind == host::PluginKindName::kTool) {
    const char* labels[3] = {"Draw mode:", "Selection mode:", "Path mode:"};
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
      if (d.capabilities[i] == 0) continue;
      if (!caps.empty()) caps += ", ";
      caps += std::to_string(i) + ": " + Hex(d.capabilities[i]);
    }
    add("Formats:", caps);
  }
  if (d.kind == host::PluginKindName::kTool) {
    add("Tool flags:", std::to_string(d.toolFlags[0]) + ", " + std::to_string(d.toolFlags[1]));
  }
  return text;
}

std::string PluginInfoJson(const host::PluginDescription& d) {
  JsonWriter json;
  WriteDescription(json, d, true);
  return json.str();
}

namespace {

int RegisterCommand(Args args) {
  if (args.size() > 1) return Fail("usage: kelvane register [MODULE]");
  std::string path = args.empty() ? host::DefaultModulePath() : args[0];
  host::Status status = host::RegisterModule(path);
  if (!status.ok) return Fail(status.message);
  std::printf("registered %s\n", path.c_str());
  return 0;
}

int UnregisterCommand(Args args) {
  if (args.size() > 1) return Fail("usage: kelvane unregister [MODULE]");
  std::string path = args.empty() ? host::DefaultModulePath() : args[0];
  host::Status status = host::UnregisterModule(path);
  if (!status.ok) return Fail(status.message);
  std::printf("unregistered %s\n", path.c_str());
  return 0;
}

int ListCommand(Args args) {
  bool json = TakeFlag(args, "--json");
  std::string kindText, error;
  bool hasKind = TakeOption(args, "--kind", kindText, error);
  if (!error.empty()) return Fail(error);
  if (!args.empty()) return Fail("unexpected argument '" + args[0] + "'");
  std::optional<host::PluginKindName> kind;
  if (hasKind) {
    kind = host::ParseKindName(kindText);
    if (!kind) return Fail("unknown kind '" + kindText + "'");
  }
  std::vector<host::PluginDescription> plugins;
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
  std::fputs((json ? PluginInfoJson(d) : PluginInfoText(d)).c_str(), stdout);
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
                                 "describe a plug-in (ProgID, its last word, or its name)", 21,
                                 InfoCommand});

bool WritePluginList(const std::string& dir, std::string& error) {
  std::vector<host::PluginDescription> plugins;
  if (!DescribeAll(plugins, nullptr, error)) return false;
  return WriteTextFile(dir + "/plugins.txt", PluginListText(plugins), error) &&
         WriteTextFile(dir + "/plugins.json", PluginListJson(plugins), error);
}
const DemoStepRegistration kListStep({"plug-in list (plugins.txt, plugins.json)", 10,
                                      WritePluginList});

}  // namespace

}  // namespace kelv::cli
