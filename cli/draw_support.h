// What kelvane draw and kelvane stroke share: creating the tool and the brush, their
// settings from the command line, and writing selections and paths.
#pragma once

#include <string>
#include <vector>

#include "host/com_ptr.h"
#include "host/drawing_host.h"
#include "host/plugin_catalog.h"
#include "server/plugin_interfaces.h"

namespace kelv::cli {

// The message for a plug-in operation that answered E_NOTIMPL, else for a failure.
std::string FailureText(const std::string& name, const std::string& what, HRESULT hr);

// Creates the registered plug-in named by query, which must be of the kind, and gives
// it its host context in the mode (category) given.
host::Status CreateKind(const std::string& query, host::PluginKindName kind, REFIID iid,
                        uint32_t category, host::ComPtr<IPluginOptions>& out, std::string& name);

// NAME=VALUE texts (--set, --brush-set) into an object's settings. The one place the
// command line turns such texts into records: the settings the page shows, changed by
// SettingList::ApplyOverride (INDEX=VALUE), given back with SetSettings.
host::Status ApplySettingTexts(IPluginOptions* object, const std::string& name,
                               const std::vector<std::string>& texts);

// The selection as an opaque grey picture (coverage 255 white).
host::Image SelectionPicture(const host::Selection& selection);

// The paths as an SVG document over a picture width x height, in picture coordinates
// (y down): closed outlines (kind 1) end with Z.
std::string PathsSvg(const std::vector<host::RecordedPath>& paths, int32_t width, int32_t height);

// "x,y x,y c x,y x,y x,y m x,y ..." in picture coordinates: points joined by straight
// segments; "c" makes a cubic Bezier of the next three points (two controls and its
// end) from the current point; "m" starts a new piece at the next point. Into the path
// of the services, converted to the canvas frame of a picture height rows high (a
// pixel's point is its centre).
bool AddPathText(const std::string& text, int32_t height, host::CanvasServices& services,
                 int32_t path, std::string& error);

}  // namespace kelv::cli
