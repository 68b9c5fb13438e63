// Shared pieces of kelvane draw and kelvane stroke.
#include "cli/draw_support.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "cli/command.h"
#include "host/apply_driver.h"
#include "host/canvas_frame.h"

namespace kelv::cli {
namespace {

bool ParsePoint(const std::string& text, int32_t& x, int32_t& y) {
  const size_t comma = text.find(',');
  if (comma == std::string::npos) return false;
  auto number = [](const std::string& part, int32_t& out) {
    if (part.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(part.c_str(), &end, 10);
    if (errno || *end || value < -1000000 || value > 1000000) return false;
    out = static_cast<int32_t>(value);
    return true;
  };
  return number(text.substr(0, comma), x) && number(text.substr(comma + 1), y);
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.4g", value);
  return text;
}

}  // namespace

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
  for (const std::string& text : texts) {
    if (!settings.ApplyOverride(text, error)) return host::Status::Error(name + ": " + error);
  }
  const HRESULT hr = object->SetSettings(settings.data(), settings.size(), FALSE);
  if (FAILED(hr)) return host::Status::Error(FailureText(name, "taking the settings", hr));
  return {};
}

host::Image SelectionPicture(const host::Selection& selection) {
  host::Image image(selection.width(), selection.height());
  for (int32_t y = 0; y < image.height; ++y) {
    for (int32_t x = 0; x < image.width; ++x) {
      const uint16_t v = host::Widen(selection.at(x, y));
      image.at(x, y) = Pixel64{v, v, v, 65535};
    }
  }
  return image;
}

std::string PathsSvg(const std::vector<host::RecordedPath>& paths, int32_t width, int32_t height) {
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
                    "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " +
                    std::to_string(width) + " " + std::to_string(height) + "\">\n";
  // A canvas position c (y up, in pixels) is picture position height - c.
  auto point = [height](const int32_t p[2]) {
    return Number(p[0] / 16384.0) + " " + Number(height - p[1] / 16384.0);
  };
  for (const host::RecordedPath& path : paths) {
    std::string d;
    const int32_t* last = nullptr;
    for (const host::PathSegment& s : path.segments) {
      if (!last || last[0] != s.p0[0] || last[1] != s.p0[1]) {
        if (!d.empty() && path.kind == 1) d += " Z";
        d += (d.empty() ? "M " : " M ") + point(s.p0);
      }
      d += " L " + point(s.p1);
      last = s.p1;
    }
    if (d.empty()) continue;
    if (path.kind == 1) d += " Z";
    svg += "  <path fill=\"none\" stroke=\"black\" d=\"" + d + "\"/>\n";
  }
  return svg + "</svg>\n";
}

bool AddPathText(const std::string& text, int32_t height, host::CanvasServices& services,
                 int32_t path, std::string& error) {
  std::stringstream words(text);
  std::string word;
  bool have = false, jump = false;
  int32_t current[2] = {0, 0};
  auto next = [&](int32_t out[2]) {
    int32_t x = 0, y = 0;
    if (!(words >> word) || !ParsePoint(word, x, y)) {
      error = "--path: expected a point X,Y, not '" + word + "'";
      return false;
    }
    out[0] = host::PixelCentre(x);
    out[1] = host::PixelCentre(host::FlipRow(y, height));
    return true;
  };
  while (words >> word) {
    if (word == "m") {
      jump = true;
      continue;
    }
    if (word == "c") {
      int32_t c1[2], c2[2], end[2];
      if (!have) {
        error = "--path: a curve 'c' needs a point before it";
        return false;
      }
      if (!next(c1) || !next(c2) || !next(end)) return false;
      services.AddBezier(&path, current, c1, c2, end);
      current[0] = end[0];
      current[1] = end[1];
      continue;
    }
    int32_t x = 0, y = 0;
    if (!ParsePoint(word, x, y)) {
      error = "--path: expected X,Y, 'c' or 'm', not '" + word + "'";
      return false;
    }
    const int32_t p[2] = {host::PixelCentre(x), host::PixelCentre(host::FlipRow(y, height))};
    if (have && !jump) services.AddLine(&path, current, p);
    current[0] = p[0];
    current[1] = p[1];
    have = true;
    jump = false;
  }
  if (!have) {
    error = "--path: no point given";
    return false;
  }
  // A single point is a click: the zero-length segment there.
  int32_t count = 0;
  services.GetSegmentCount(path, &count);
  if (count == 0) services.AddLine(&path, current, current);
  return true;
}

}  // namespace kelv::cli
