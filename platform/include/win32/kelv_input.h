// Input helpers that act as a user would on the headless window system. Each one posts
// the messages the real action causes (mouse moves and buttons, keys and characters)
// to the calling thread's queue and pumps it as a dialog's message loop does
// (IsDialogMessageA for the outermost dialog around the target, else Translate and
// Dispatch), so focus changes and the controls' own notifications follow in the real
// order. Every helper must run on the thread that owns the window and returns FALSE for
// a stale handle, a hidden or disabled control, or an action the control does not have.
#pragma once

#ifdef _WIN32
#error "win32/kelv_input.h belongs to the headless platform; the module must not use it"
#endif

#include "win32/user.h"

// Clicks the middle of a control with the left button: buttons, check boxes, radio
// buttons (BN_CLICKED), static controls with SS_NOTIFY, or any other window.
extern "C" WINBASEAPI BOOL KelvClick(HWND control);
// Clicks at (x, y) in window's client coordinates.
extern "C" WINBASEAPI BOOL KelvClickAt(HWND window, int x, int y);
// Clicks the toolbar button with command id (WM_COMMAND to the toolbar's parent).
extern "C" WINBASEAPI BOOL KelvClickToolbarButton(HWND toolbar, int id);
// Types text into an edit control (or the edit of a combo box): clicks into it unless it
// has the focus; with replace, selects the whole text first (Home, Shift+End) so that
// the typed text replaces it; otherwise types at the end. One WM_KEYDOWN / WM_CHAR /
// WM_KEYUP per character.
extern "C" WINBASEAPI BOOL KelvTypeText(HWND edit, const char* text, bool replace);
// Puts text on the clipboard and pastes it into an edit, the edit of a combo box or a
// rich-edit control with Shift+Insert at the caret (clicking into the control first unless it
// has the focus).
extern "C" WINBASEAPI BOOL KelvPasteText(HWND edit, const char* text);
// Moves the focus on from a field as Tab does (EN_KILLFOCUS); when Tab would leave the
// focus where it is, the focus goes to the field's dialog.
extern "C" WINBASEAPI BOOL KelvLeaveField(HWND field);
// Picks item index of a combo box (opens the list, clicks the item: CBN_DROPDOWN,
// CBN_SELENDOK, CBN_CLOSEUP, CBN_SELCHANGE) or of a list box (LBN_SELCHANGE).
extern "C" WINBASEAPI BOOL KelvPickComboItem(HWND combo, int index);
// Drags the thumb of a trackbar to position: button down on the thumb, mouse moves
// (TB_THUMBTRACK for each new position), button up (TB_THUMBPOSITION, TB_ENDTRACK).
// TRUE when the thumb ended exactly at position (positions closer together than a pixel
// cannot all be reached with the mouse).
extern "C" WINBASEAPI BOOL KelvDragTrackbar(HWND trackbar, int position);
// Gives the control the focus (unless it has it) and presses and releases a key there:
// arrows, Page Up / Page Down, Home, End on trackbars, up-downs (through their buddy
// with UDS_ARROWKEYS), combo boxes and list boxes; Tab and Shift+Tab (hold VK_SHIFT
// with KelvSetKeyState) move through the dialog; Space clicks a focused button.
extern "C" WINBASEAPI BOOL KelvPressKey(HWND control, UINT virtualKey);
// Clicks the up or the down arrow of an up-down control once (UDN_DELTAPOS, then
// WM_VSCROLL / WM_HSCROLL with SB_THUMBPOSITION).
extern "C" WINBASEAPI BOOL KelvClickUpDown(HWND updown, bool up);
// Holds an arrow of an up-down control down for repeats auto-repeat steps after the
// first, as the control's timer would give them, then releases it. The acceleration
// table decides the increment of each step.
extern "C" WINBASEAPI BOOL KelvHoldUpDown(HWND updown, bool up, int repeats);
// Sets the state GetKeyState reports for a key (modifiers held during other actions).
extern "C" WINBASEAPI void KelvSetKeyState(UINT virtualKey, bool down);
// Handles every message waiting in the calling thread's queue as a dialog loop would.
extern "C" WINBASEAPI void KelvPumpMessages();
