// Drawing objects: brushes, pens and fonts, the stock objects and system colour brushes,
// the colour a brush paints, and SelectObject.
#include "user/gdi_objects.h"

#include <algorithm>
#include <cstring>

#include "user/window_impl.h"

namespace kelv::user {

namespace {

// Keeps the brushes, pens and fonts behind GDI handles and tells the drawing code which colour
// they paint. Create functions wrap a heap object in a handle through KelvGdiAddObject, together
// with a table naming how it is destroyed and read back. Find functions turn a handle back into
// its object, and PenColor and BrushColor resolve that to a colour at drawing time. Stock objects
// and system colour brushes come from one shared table, built on first use. SelectObject only
// stores handles in the device context, so the objects must outlive their selection.
void DestroyBrush(void* o) {
  delete static_cast<BrushObject*>(o);
}
void DestroyPen(void* o) {
  delete static_cast<PenObject*>(o);
}
void DestroyFont(void* o) {
  delete static_cast<FontObject*>(o);
}

// With no buffer this returns the size needed, and with a buffer that is too small it returns 0
// and writes nothing. A system colour brush reports the colour current at the time of the call,
// not one stored at creation.
int GetBrush(const void* o, int size, void* out) {
  if (!out) return sizeof(LOGBRUSH);
  if (size < static_cast<int>(sizeof(LOGBRUSH))) return 0;
  auto* b = static_cast<const BrushObject*>(o);
  LOGBRUSH lb{static_cast<UINT>(b->null ? BS_NULL : BS_SOLID),
              b->sysIndex >= 0 ? GetSysColor(b->sysIndex) : b->color, 0};
  std::memcpy(out, &lb, sizeof lb);
  return sizeof lb;
}
int GetFont(const void* o, int size, void* out) {
  if (!out) return sizeof(LOGFONTA);
  if (size < static_cast<int>(sizeof(LOGFONTA))) return 0;
  std::memcpy(out, &static_cast<const FontObject*>(o)->logFont, sizeof(LOGFONTA));
  return sizeof(LOGFONTA);
}

// Each table pairs a destroy function with a function that reads the object back. Pens have no
// reader.
const KelvGdiObjectOps kBrushOps{DestroyBrush, GetBrush};
const KelvGdiObjectOps kPenOps{DestroyPen, nullptr};
const KelvGdiObjectOps kFontOps{DestroyFont, GetFont};
// The stock tables carry no destroy function, because Stock() hands out the same handles for the
// life of the process.
const KelvGdiObjectOps kStockBrushOps{nullptr, GetBrush};
const KelvGdiObjectOps kStockPenOps{nullptr, nullptr};
const KelvGdiObjectOps kStockFontOps{nullptr, GetFont};

// A positive height asks for a cell height and a negative one for a character height, as LOGFONT
// defines it. Copying at most LF_FACESIZE - 1 characters into a zeroed struct keeps the name
// terminated.
LOGFONTA MakeLogFont(LONG height, LONG weight, const char* face) {
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return lf;
}

}  // namespace

// The table is built once, by the initialiser of a local static, which C++ runs for one thread
// while others wait. It is held by reference to a heap object, so no destructor runs at exit while
// handles may still be in use.
StockObjects& Stock() {
  static StockObjects& stock = *[] {
    auto* s = new StockObjects;
    // The order matters: the loop index is the stock index, from WHITE_BRUSH at 0 to BLACK_BRUSH
    // at 4.
    const COLORREF brushColors[5] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};
    for (int i = 0; i < 5; ++i) {
      auto* b = new BrushObject{brushColors[i], false, -1};
      s->objects[i] = KelvGdiAddObject(OBJ_BRUSH, b, &kStockBrushOps);
    }
    s->objects[NULL_BRUSH] =
        KelvGdiAddObject(OBJ_BRUSH, new BrushObject{0, true, -1}, &kStockBrushOps);
    // A sysIndex of -2 marks the DC brush, for which BrushColor reads the colour held in the
    // device context.
    s->objects[DC_BRUSH] =
        KelvGdiAddObject(OBJ_BRUSH, new BrushObject{0xFFFFFF, false, -2}, &kStockBrushOps);
    s->objects[WHITE_PEN] =
        KelvGdiAddObject(OBJ_PEN, new PenObject{PS_SOLID, 1, 0xFFFFFF}, &kStockPenOps);
    s->objects[BLACK_PEN] = KelvGdiAddObject(OBJ_PEN, new PenObject{PS_SOLID, 1, 0}, &kStockPenOps);
    s->objects[NULL_PEN] = KelvGdiAddObject(OBJ_PEN, new PenObject{PS_NULL, 1, 0}, &kStockPenOps);
    // Style -2 is the matching marker for the DC pen, tested in PenColor. It lies outside the PS_
    // styles, which are not negative.
    s->objects[DC_PEN] = KelvGdiAddObject(OBJ_PEN, new PenObject{-2, 1, 0}, &kStockPenOps);
    struct {
      int index;
      LOGFONTA lf;
    } fonts[] = {
        {OEM_FIXED_FONT, MakeLogFont(-13, FW_NORMAL, "Courier New")},
        {ANSI_FIXED_FONT, MakeLogFont(-13, FW_NORMAL, "Courier New")},
        {ANSI_VAR_FONT, MakeLogFont(-11, FW_NORMAL, "MS Sans Serif")},
        // The system font: a bold sans serif with a 16-pixel cell.
        {SYSTEM_FONT, MakeLogFont(16, FW_BOLD, "MS Sans Serif")},
        {DEVICE_DEFAULT_FONT, MakeLogFont(16, FW_BOLD, "MS Sans Serif")},
        {SYSTEM_FIXED_FONT, MakeLogFont(-13, FW_NORMAL, "Courier New")},
        {DEFAULT_GUI_FONT, MakeLogFont(-11, FW_NORMAL, "MS Shell Dlg")},
    };
    for (auto& f : fonts) {
      s->objects[f.index] =
          KelvGdiAddObject(OBJ_FONT, new FontObject{f.lf, nullptr}, &kStockFontOps);
    }
    // Only the index counts here. The stored colour 0 is not used, since readers call GetSysColor
    // for any sysIndex of 0 or more.
    for (int i = 0; i < 31; ++i) {
      s->sysBrushes[i] = static_cast<HBRUSH>(
          KelvGdiAddObject(OBJ_BRUSH, new BrushObject{0, false, i}, &kStockBrushOps));
    }
    return s;
  }();
  return stock;
}

FontObject* FindFont(HGDIOBJ h) {
  return static_cast<FontObject*>(KelvGdiFindObject(h, OBJ_FONT));
}
BrushObject* FindBrush(HGDIOBJ h) {
  return static_cast<BrushObject*>(KelvGdiFindObject(h, OBJ_BRUSH));
}
PenObject* FindPen(HGDIOBJ h) {
  return static_cast<PenObject*>(KelvGdiFindObject(h, OBJ_PEN));
}

// Leaves the output untouched when it returns false, which also happens when the selected handle
// is not a pen.
bool PenColor(DeviceContext* dc, COLORREF* out) {
  PenObject* p = FindPen(dc->pen);
  if (!p || p->style == PS_NULL) return false;
  *out = p->style == -2 ? dc->dcPen : p->color;
  return true;
}

// Returns false for a null brush or an unknown handle, leaving the output untouched. The device
// context may be null, in which case the DC brush counts as white.
bool BrushColor(DeviceContext* dc, HBRUSH brush, COLORREF* out) {
  uintptr_t v = reinterpret_cast<uintptr_t>(brush);
  // Window classes may pass a system colour index plus one in place of a brush handle: the value 6
  // means index 5, COLOR_WINDOW. These small values are handled before the handle lookup, as they
  // name no object.
  if (v >= 1 && v <= 31) {
    *out = GetSysColor(static_cast<int>(v - 1));
    return true;
  }
  BrushObject* b = FindBrush(brush);
  if (!b || b->null) return false;
  if (b->sysIndex >= 0) {
    *out = GetSysColor(b->sysIndex);
  } else if (b->sysIndex == -2) {
    *out = dc ? dc->dcBrush : 0xFFFFFF;
  } else {
    *out = b->color;
  }
  return true;
}

}  // namespace kelv::user

using namespace kelv::user;

// ---- objects -------------------------------------------------------------------------

extern "C" WINBASEAPI HGDIOBJ GetStockObject(int index) {
  // Slots that Stock() does not fill, such as index 15, stay null and are returned as null.
  if (index < 0 || index >= 20) return nullptr;
  return Stock().objects[index];
}

extern "C" WINBASEAPI HBRUSH GetSysColorBrush(int index) {
  if (index < 0 || index >= 31) return nullptr;
  return Stock().sysBrushes[index];
}

// The top byte of the colour is dropped, leaving plain RGB. Once KelvGdiAddObject gives a handle
// the brush belongs to it; if it fails, the brush is deleted here.
extern "C" WINBASEAPI HBRUSH CreateSolidBrush(COLORREF color) {
  auto* b = new BrushObject{color & 0xFFFFFF, false, -1};
  HGDIOBJ h = KelvGdiAddObject(OBJ_BRUSH, b, &kBrushOps);
  if (!h) delete b;
  return static_cast<HBRUSH>(h);
}

extern "C" WINBASEAPI HBRUSH CreateBrushIndirect(const LOGBRUSH* lb) {
  if (!lb) return nullptr;
  // A null brush needs no object of its own, so the shared stock one is returned. Every other
  // style becomes a solid brush of lbColor.
  if (lb->lbStyle == BS_NULL) return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  return CreateSolidBrush(lb->lbColor);
}

extern "C" WINBASEAPI HPEN CreatePen(int style, int width, COLORREF color) {
  // Widths below 1 are raised to 1, so a pen created with width 0 is one pixel wide.
  auto* p = new PenObject{style, std::max(width, 1), color & 0xFFFFFF};
  HGDIOBJ h = KelvGdiAddObject(OBJ_PEN, p, &kPenOps);
  if (!h) delete p;
  return static_cast<HPEN>(h);
}

extern "C" WINBASEAPI HFONT CreateFontIndirectA(const LOGFONTA* lf) {
  if (!lf) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* f = new FontObject{*lf, nullptr};
  // The caller's face name may fill the whole array without a terminator, so the last character is
  // forced to zero before anything reads it as a string.
  f->logFont.lfFaceName[LF_FACESIZE - 1] = 0;
  HGDIOBJ h = KelvGdiAddObject(OBJ_FONT, f, &kFontOps);
  if (!h) delete f;
  return static_cast<HFONT>(h);
}

// Packs the arguments into a LOGFONTA and leaves the rest to CreateFontIndirectA. The DWORD
// arguments keep only their low byte, and a null face leaves the name empty.
extern "C" WINBASEAPI HFONT CreateFontA(int height, int width, int escapement, int orientation,
                                        int weight, DWORD italic, DWORD underline, DWORD strikeOut,
                                        DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                                        DWORD quality, DWORD pitchAndFamily, LPCSTR face) {
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = static_cast<BYTE>(italic);
  lf.lfUnderline = static_cast<BYTE>(underline);
  lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
  lf.lfCharSet = static_cast<BYTE>(charSet);
  lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
  lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
  lf.lfQuality = static_cast<BYTE>(quality);
  lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  if (face) std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirectA(&lf);
}

extern "C" WINBASEAPI BOOL KelvGetLogFont(HFONT hfont, LOGFONTA* out) {
  FontObject* f = FindFont(hfont);
  if (!f || !out) return FALSE;
  *out = f->logFont;
  return TRUE;
}

extern "C" WINBASEAPI BOOL KelvFontFile(HFONT hfont, char* path, int capacity, int* faceIndex) {
  FontObject* f = FindFont(hfont);
  if (!f) return FALSE;
  // The font file is looked up on first need and kept in the object, so later calls reuse it. A
  // failed lookup is not remembered and is tried again next time.
  if (!f->resolved) f->resolved = kelv::font::Resolve(f->logFont);
  if (!f->resolved) return FALSE;
  if (path && capacity > 0) {
    // strncpy adds no terminator when the path fills the buffer, so the last byte is set by hand.
    // A longer path is cut to capacity - 1 characters.
    std::strncpy(path, f->resolved->File().c_str(), static_cast<size_t>(capacity - 1));
    path[capacity - 1] = 0;
  }
  if (faceIndex) *faceIndex = f->resolved->FaceIndex();
  return TRUE;
}

// Returns the handle that was selected before, so that the caller can put it back. The type of the
// object decides which slot of the device context changes.
extern "C" WINBASEAPI HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
  DeviceContext* dc = FindDC(hdc);
  if (!dc || !object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  HGDIOBJ old = nullptr;
  switch (GetObjectType(object)) {
    case OBJ_BRUSH:
      old = dc->brush;
      dc->brush = object;
      break;
    case OBJ_PEN:
      old = dc->pen;
      dc->pen = object;
      break;
    case OBJ_FONT:
      old = dc->font;
      dc->font = object;
      break;
    case OBJ_BITMAP: {
      // Only a memory DC can take a bitmap. Both this and the pixel lookup are checked before any
      // field changes, so a failed call leaves the DC as it was.
      if (!dc->memory) return nullptr;
      int w = 0;
      int h = 0;
      uint32_t* px = KelvBitmapWritablePixels(static_cast<HBITMAP>(object), &w, &h);
      if (!px) return nullptr;
      old = dc->bitmap;
      dc->bitmap = static_cast<HBITMAP>(object);
      // Drawing now goes straight into the bitmap's pixels, with rows w pixels apart. Clip and
      // origin are reset because the old ones belonged to another surface: a 32 by 16 bitmap gets
      // the clip 0, 0, 32, 16.
      dc->surface = Surface{px, w, h, w};
      dc->clip = RECT{0, 0, w, h};
      dc->origin = POINT{0, 0};
      break;
    }
    default:
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
  }
  return old;
}
