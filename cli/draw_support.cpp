// Shared pieces of kelvane draw and kelvane stroke.
#include "cli/draw_support.h"

#include "cli/command.h"
#include "host/apply_driver.h"
#include "host/setting_text.h"

namespace kelv::cli {

std::string FailureText(const std::string& name, const std::string& what, HRESULT hr) {
  if (hr == E_NOTIMPL) return name + ": " + what + ": not implemented yet";
  return name + ": " + what + " failed (" + Hex(static_cast<uint32_t>(hr)) + ")";
}

host::Status CreateKind(const std::string& query, host::PluginKindName kind, REFIID iid,
                        uint32_t category, host::ComPtr<IPluginOptions>& out, std::string& name) {
  host::PluginDescription plugin;
  host::Status status = host::FindPlugin(query, plugin);
  if (!status.ok) return status;
  name = host::DisplayName(plugin);
  if (plugin.kind != kind) {
    return host::Status::Error("'" + query + "' is not a " + host::KindName(kind) +
                               " (its kind is " + host::KindName(plugin.kind) + ")");
  }
  const HRESULT hr = host::CreatePlugin(plugin.registration.clsid, iid, out.put_void());
  if (FAILED(hr) || !out) return host::Status::Error(FailureText(name, "creating it", hr));
  HostContext context{};
  context.category = category;
  out->SetHostContext(&context);
  return {};
}

host::Status ApplySettingTexts(IPluginOptions* object, const std::string& name,
                               const std::vector<std::string>& texts) {
  if (texts.empty()) return {};
  host::SettingList settings;
  bool available = false;
  host::Status status = host::ReadFilterSettings(object, settings, available);
  if (!status.ok) return host::Status::Error(name + ": " + status.message);
  if (!available) {
    return host::Status::Error(name + ": its settings cannot be read, so they cannot be set");
  }
  std::string error;
  const host::SettingGuide guide = host::SettingGuide::Of(object);
  for (const std::string& text : texts) {
    if (!host::ApplySettingAssignment(settings, guide, text, error)) {
      return host::Status::Error(name + ": " + error);
    }
  }
  const HRESULT hr = object->SetSettings(settings.data(), settings.size(), FALSE);
  if (FAILED(hr)) return host::Status::Error(FailureText(name, "taking the settings", hr));
  return {};
}

}  // namespace kelv::cli
