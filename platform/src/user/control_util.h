// Helpers shared by the controls: notifications to the parent, the colours a control
// asks its parent for, and painting scaffolding.
#pragma once

#include "user/dc.h"
#include "user/window_impl.h"

namespace kelv::user {

// Asks the parent for the control's brush and colours (WM_CTLCOLOR*) into dc; returns
// the brush's colour.
COLORREF ControlBackground(HWND control, HDC dc, UINT ctlColorMessage);
// A window's style bits.
DWORD StyleOf(HWND window);
// The client rectangle.
RECT ClientRectOf(HWND window);
// Draws a small black (or grey) arrow triangle centred in r: 0 up, 1 down, 2 left, 3 right.
void DrawArrow(DeviceContext* dc, const RECT& r, int direction, bool enabled);
// Draws a raised (pressed: flat sunken) button face over r.
void DrawButtonFace(DeviceContext* dc, const RECT& r, bool pressed);

// Typed state of a control, kept in the window's control slot.
template <class T>
T* StateOf(HWND window) {
  return static_cast<T*>(ControlData(window));
}

}  // namespace kelv::user

namespace kelv::user {

// For the input helpers: a click on item index of a combo box's open list.
bool ComboPickItem(HWND combo, int index);
bool ComboDropped(HWND combo);
// The client point at the middle of the thumb when it stands at position.
bool TrackbarPointFor(HWND trackbar, int position, POINT* point);
// Set while an input helper feeds auto-repeat ticks itself, so controls start no timers.
bool& SimulatedTimers();

}  // namespace kelv::user
