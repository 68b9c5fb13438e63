// A window class that records the messages its windows receive, for message-order tests.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "win32/commctrl.h"
#include "win32/user.h"

namespace kelv::test {

struct Record {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  UINT_PTR notifyFrom = 0;  // WM_NOTIFY: copied while the record still exists
  UINT notifyCode = 0;
};

// A record of one message, copying what WM_NOTIFY points at.
Record MakeRecord(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

std::vector<Record>& Records();
// Registers the class "Kelv.Recorder" once; its procedure records, then DefWindowProcA.
const char* RecorderClass();
// Creates a recorder window.
HWND MakeRecorder(HWND parent, int id, DWORD style, int x, int y, int w, int h);
// Records of one window, as message names ("WM_CREATE", ...), skipping those in ignore.
std::vector<std::string> Names(HWND window, const std::vector<UINT>& ignore = {});
std::string MessageName(UINT message);

// Notifications (WM_COMMAND codes and WM_NOTIFY codes) a recorder parent received from
// its children, as "id:code" strings.
std::vector<std::string> Notifications(HWND parent);

// One notification a parent received from a child control: the message (WM_COMMAND,
// WM_NOTIFY, WM_HSCROLL, WM_VSCROLL), the id of the control it came from and its code
// (the notification code; the request, SB_ or TB_, of a scroll message). value is the
// position a scroll message carries in its high word, 0 for the other messages.
struct Notice {
  UINT message;
  int id;
  UINT code;
  int value = 0;
  bool operator==(const Notice&) const = default;
};
void PrintTo(const Notice& notice, std::ostream* os);

// The notifications a recorder parent received, in order. Scroll messages name their
// control by its handle, so the control must still exist.
std::vector<Notice> Notices(HWND parent);

}  // namespace kelv::test
