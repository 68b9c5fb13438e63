// GDI objects: the validated object table behind HGDIOBJ, bitmaps as owned pixel
// objects, and the system colours. Fonts, brushes, pens and device contexts are the
// window system's; it keeps them in the same table through KelvGdiAddObject so that
// DeleteObject, GetObjectA and GetObjectType work on every kind of object.
#pragma once

#ifdef _WIN32
#include "win32/windows.h"
#else  // the platform's declarations

#include "win32/types.h"

// ---- the object table ----------------------------------------------------------------

#define OBJ_PEN 1u
#define OBJ_BRUSH 2u
#define OBJ_DC 3u
#define OBJ_METADC 4u
#define OBJ_PAL 5u
#define OBJ_FONT 6u
#define OBJ_BITMAP 7u
#define OBJ_REGION 8u
#define OBJ_METAFILE 9u
#define OBJ_MEMDC 10u
#define OBJ_EXTPEN 11u
#define OBJ_ENHMETADC 12u
#define OBJ_ENHMETAFILE 13u

// How the table treats an object of another subsystem. destroy frees the object when
// DeleteObject is called (null: the object is permanent, e.g. a stock object, and
// DeleteObject succeeds without removing it). getObject answers GetObjectA (may be
// null): it writes at most size bytes to out (out null: report the size) and returns
// the bytes written, 0 on failure.
struct KelvGdiObjectOps {
  void (*destroy)(void* object);
  int (*getObject)(const void* object, int size, void* out);
};

// Adds an object to the table and returns its handle (null when the table is full).
// ops must outlive the object. Permanent objects are not counted by KelvLiveGdiObjects.
extern "C" WINBASEAPI HGDIOBJ KelvGdiAddObject(DWORD type, void* object,
                                               const KelvGdiObjectOps* ops);
// The object behind handle if it is live and of the given type (0: any type), else null.
extern "C" WINBASEAPI void* KelvGdiFindObject(HGDIOBJ handle, DWORD type);
// OBJ_* of a live handle, 0 (and ERROR_INVALID_HANDLE) otherwise.
extern "C" WINBASEAPI DWORD GetObjectType(HGDIOBJ handle);
// Deletes an object; FALSE + ERROR_INVALID_HANDLE for a deleted, stale or foreign handle.
extern "C" WINBASEAPI BOOL DeleteObject(HGDIOBJ handle);
// For a bitmap: with out null returns sizeof(BITMAP); with size >= sizeof(BITMAP) fills
// the record and returns its size; 0 otherwise.
extern "C" WINBASEAPI int GetObjectA(HGDIOBJ handle, int size, LPVOID out);
// Live objects of the table that are not permanent (bitmaps, and the window system's
// fonts, brushes...), plus cursors that must be destroyed by their owner. For leak tests.
extern "C" WINBASEAPI int KelvLiveGdiObjects();

// ---- bitmaps -------------------------------------------------------------------------

struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;  // bytes per row of the device form, rounded up to 2
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;  // null: these are device-dependent bitmaps
};
using PBITMAP = BITMAP*;
using LPBITMAP = BITMAP*;

// A width x height bitmap of 1, 24 or 32 bits per pixel (planes must be 1). bits, when
// given, are rows top to bottom, each rounded up to an even number of bytes: 32 bits are
// B, G, R, A bytes; 24 bits B, G, R; 1 bit is the first pixel in the most significant
// bit, 1 white and 0 black. Without bits the pixels are black (alpha 0 at 32 bits). A zero
// width or height gives a 1 x 1 monochrome bitmap. Null + ERROR_INVALID_PARAMETER for
// other depths or planes, ERROR_NOT_ENOUGH_MEMORY past 2^28 pixels.
extern "C" WINBASEAPI HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel,
                                           const void* bits);

// The pixels of a bitmap, 0xAARRGGBB, top-down, width * height of them, whatever its
// depth (24- and 1-bit bitmaps read with alpha 0xFF). Null for an invalid handle. The
// pointer stays valid until the bitmap is deleted.
extern "C" WINBASEAPI const uint32_t* KelvBitmapPixels(HBITMAP bitmap, int* width, int* height);
// The same pixels for writing (drawing into a bitmap selected into a memory DC).
extern "C" WINBASEAPI uint32_t* KelvBitmapWritablePixels(HBITMAP bitmap, int* width, int* height);
// Makes a 32-bit bitmap from 0xAARRGGBB top-down pixels (copied; null pixels: zeros).
extern "C" WINBASEAPI HBITMAP KelvCreateBitmapFromPixels(int width, int height,
                                                         const uint32_t* pixels);

// ---- system colours ------------------------------------------------------------------

#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_DESKTOP 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_3DFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_3DSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_BTNHILIGHT 20
#define COLOR_3DHIGHLIGHT 20
#define COLOR_3DHILIGHT 20
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24
#define COLOR_HOTLIGHT 26
#define COLOR_GRADIENTACTIVECAPTION 27
#define COLOR_GRADIENTINACTIVECAPTION 28
#define COLOR_MENUHILIGHT 29
#define COLOR_MENUBAR 30

#ifndef RGB
#define RGB(r, g, b)                                                                              \
  (static_cast<COLORREF>(static_cast<BYTE>(r) | (static_cast<DWORD>(static_cast<BYTE>(g)) << 8) | \
                         (static_cast<DWORD>(static_cast<BYTE>(b)) << 16)))
#define GetRValue(c) (static_cast<BYTE>((c)&0xFF))
#define GetGValue(c) (static_cast<BYTE>(((c) >> 8) & 0xFF))
#define GetBValue(c) (static_cast<BYTE>(((c) >> 16) & 0xFF))
#endif

// The classic light-grey scheme: button face, scroll bars and menus RGB(192,192,192);
// shadows RGB(128,128,128); 3-D light RGB(223,223,223); highlights and window background
// white; text black; dark shadow RGB(64,64,64); selection RGB(0,0,128) with white text;
// grey text RGB(128,128,128); tooltips RGB(255,255,225). 0 for an unknown index.
extern "C" WINBASEAPI DWORD GetSysColor(int index);
// Changes system colours for the rest of the process (tests use it to tell mapped
// colours from unmapped ones). FALSE for an unknown index, after setting the known ones.
extern "C" WINBASEAPI BOOL SetSysColors(int count, const INT* elements, const COLORREF* colors);

#endif  // _WIN32
