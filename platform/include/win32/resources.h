// Resources of registered modules (strings, bitmaps, cursors, dialog templates) and the
// system cursors. A module registers its compiled tables with KelvRegisterModule
// (win32/resource_data.h); the instance handle it gets back names it here.
#pragma once

#ifdef _WIN32
#include "win32/windows.h"
#else  // the platform's declarations

#include "win32/gdi.h"
#include "win32/resource_data.h"
#include "win32/types.h"

#define IMAGE_BITMAP 0u
#define IMAGE_ICON 1u
#define IMAGE_CURSOR 2u

#define LR_DEFAULTCOLOR 0x00000000u
#define LR_MONOCHROME 0x00000001u
#define LR_LOADFROMFILE 0x00000010u
#define LR_LOADTRANSPARENT 0x00000020u
#define LR_DEFAULTSIZE 0x00000040u
#define LR_VGACOLOR 0x00000080u
#define LR_LOADMAP3DCOLORS 0x00001000u
#define LR_CREATEDIBSECTION 0x00002000u
#define LR_SHARED 0x00008000u

// System cursors, for LoadCursorA(nullptr, ...).
#ifndef IDC_ARROW
#define IDC_ARROW MAKEINTRESOURCEA(32512)
#define IDC_IBEAM MAKEINTRESOURCEA(32513)
#define IDC_WAIT MAKEINTRESOURCEA(32514)
#define IDC_CROSS MAKEINTRESOURCEA(32515)
#define IDC_UPARROW MAKEINTRESOURCEA(32516)
#define IDC_SIZE MAKEINTRESOURCEA(32640)
#define IDC_ICON MAKEINTRESOURCEA(32641)
#define IDC_SIZENWSE MAKEINTRESOURCEA(32642)
#define IDC_SIZENESW MAKEINTRESOURCEA(32643)
#define IDC_SIZEWE MAKEINTRESOURCEA(32644)
#define IDC_SIZENS MAKEINTRESOURCEA(32645)
#define IDC_SIZEALL MAKEINTRESOURCEA(32646)
#define IDC_NO MAKEINTRESOURCEA(32648)
#define IDC_HAND MAKEINTRESOURCEA(32649)
#define IDC_APPSTARTING MAKEINTRESOURCEA(32650)
#define IDC_HELP MAKEINTRESOURCEA(32651)
#endif

#ifndef ERROR_INVALID_CURSOR_HANDLE
#define ERROR_INVALID_CURSOR_HANDLE 1402L
#endif

// Copies string id of the module into buffer: at most capacity - 1 characters and the
// terminator. Returns the characters copied; 0 (buffer emptied, last error
// ERROR_RESOURCE_NAME_NOT_FOUND) when the module has no such string.
extern "C" WINBASEAPI int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int capacity);

// Loads bitmap or cursor MAKEINTRESOURCE(id) of the module. Bitmaps come back as new
// 32-bit HBITMAPs the caller deletes; LR_LOADMAP3DCOLORS maps the exact greys
// RGB(128,128,128), RGB(192,192,192) and RGB(223,223,223) to COLOR_3DSHADOW,
// COLOR_3DFACE and COLOR_3DLIGHT, LR_LOADTRANSPARENT turns the colour of the top-left
// pixel into COLOR_WINDOW. cx, cy other than 0 scale the picture (nearest pixel). Cursors
// come back as HCURSORs for DestroyCursor; with a null instance the system cursors are
// found by their IDC_ numbers. LR_SHARED hands out one shared object per resource, which
// is never destroyed. Null + ERROR_RESOURCE_NAME_NOT_FOUND for a missing resource (or
// ERROR_RESOURCE_TYPE_NOT_FOUND for types and names given as strings, which modules
// here do not have).
extern "C" WINBASEAPI HANDLE LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy,
                                        UINT flags);
// LoadImageA(instance, name, IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR).
extern "C" WINBASEAPI HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name);
// A shared cursor: a module's by id, or with a null instance a system cursor (IDC_ARROW,
// IDC_IBEAM, IDC_WAIT, IDC_CROSS, IDC_SIZEALL, ...). Do not destroy it.
extern "C" WINBASEAPI HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
// Frees a cursor from LoadImageA without LR_SHARED; shared cursors are left alone (TRUE).
// FALSE + ERROR_INVALID_CURSOR_HANDLE for anything that is not a live cursor.
extern "C" WINBASEAPI BOOL DestroyCursor(HCURSOR cursor);

// The picture of a cursor: size, hot spot, 0xAARRGGBB top-down pixels and its resource
// id (the IDC_ number for system cursors). Any output may be null. FALSE for a handle
// that is not a live cursor.
extern "C" WINBASEAPI BOOL KelvCursorInfo(HCURSOR cursor, int* width, int* height, int* hotX,
                                          int* hotY, const uint32_t** pixels, UINT* id);

// The dialog template id of the module, for the window system; null +
// ERROR_RESOURCE_NAME_NOT_FOUND when missing.
extern "C" WINBASEAPI const kelv::res::DialogTemplate* KelvFindDialogTemplate(HINSTANCE instance,
                                                                              UINT id);

#endif  // _WIN32
