// The list of creatable classes: CLSID byte, class word, description prefix. Each
// family defines Create<word> for its rows. The order is the order of registration and
// of the CLSID search.
#pragma once

// Keeps the creatable classes in one X-macro, so that the function declarations, the class count,
// the byte constants and, in the class table, the CLSIDs and rows expand from the same source and
// cannot drift apart. X is a macro of three parameters, defined just before the list is expanded
// and undefined afterwards. The byte goes into the CLSID and the word into the ProgIDs, so
// changing either for an existing row changes what clients look up. Bytes follow no order and may
// have gaps, but must differ, because FindClass returns the first match.
#define KELV_CLASS_LIST(X)                                           \
  X(0x38, KVDImport, "Talix Kelvane import filter")                  \
  X(0x00, BMPImport, "Bitmap import filter")                         \
  X(0x03, AVIImport, "AVI import filter")                            \
  X(0x08, JPGImport, "JPG import filter")                            \
  X(0x09, GIFImport, "GIF import filter")                            \
  X(0x12, PSDImport, "Photoshop import filter")                      \
  X(0x32, PNGImport, "Portable Network Graphics import filter")      \
  X(0x39, KVDExport, "Talix Kelvane export filter")                  \
  X(0x0A, BMPExport, "Bitmap export filter")                         \
  X(0x0B, AVIExport, "AVI export filter")                            \
  X(0x0C, JPGExport, "JPG export filter")                            \
  X(0x0D, GIFExport, "GIF export filter")                            \
  X(0x33, PNGExport, "Portable Network Graphics export filter")      \
  X(0x01, BMPDrawPixel, "Bitmap draw pixel tool")                    \
  X(0x02, BMPDrawLine, "Bitmap draw line tool")                      \
  X(0x18, BMPDrawRectangle, "Bitmap draw rectangle tool")            \
  X(0x19, BMPDrawEllipse, "Bitmap draw ellipse tool")                \
  X(0x23, BMPPolygonTool, "Bitmap polygon draw tool")                \
  X(0x22, BMPClosedShapeTool, "Bitmap closed shape draw tool")       \
  X(0x11, BMPDrawFont, "Bitmap font tool")                           \
  X(0x1A, BMPDrawPaint, "Bitmap draw paint tool")                    \
  X(0x2D, BMPEyeDropper, "Bitmap eye dropper tool")                  \
  X(0x17, BMPZoom, "Bitmap zoom tool")                               \
  X(0x05, BMPRoundPF, "Round brush pixel filter")                    \
  X(0x20, BMPRectanglePF, "Rectangle brush pixel filter")            \
  X(0x06, BMPDrawCF, "Solid color filter")                           \
  X(0x28, BMPSharpenCF, "Bitmap sharpen color filter")               \
  X(0x0E, BMPSmudgeCF, "Bitmap smudge color filter")                 \
  X(0x42, BMPGaussianBlurCF, "Bitmap gaussian blur color filter")    \
  X(0x15, BMPEmbossCF, "Bitmap emboss color filter")                 \
  X(0x27, BMPColorizeCF, "Bitmap colorize color filter")             \
  X(0x1E, BMPBrConCF, "Bitmap brightness/contrast color filter")     \
  X(0x1C, BMPGrayScaleCF, "Bitmap grayscale color filter")           \
  X(0x29, BMPGammaCF, "Bitmap gamma correction color filter")        \
  X(0x24, BMPDilateCF, "Bitmap dilate color filter")                 \
  X(0x25, BMPErodeCF, "Bitmap erode color filter")                   \
  X(0x43, BMPFadeCF, "Bitmap fade color filter")                     \
  X(0x44, BMPInvertCF, "Bitmap invert color filter")                 \
  X(0x2B, BMPFlipCF, "Bitmap flip color filter")                     \
  X(0x2E, BMPMirrorCF, "Bitmap mirror color filter")                 \
  X(0x21, BMPShadowCF, "Bitmap drop shadow filter")                  \
  X(0x1D, BMPMoveCF, "Bitmap move color filter")                     \
  X(0x30, BMPSizeCF, "Bitmap size color filter")                     \
  X(0x2F, BMPRotateCF, "Bitmap rotate color filter")                 \
  X(0x37, BMPNoiseCF, "Bitmap random noise color filter")            \
  X(0x1B, BMPLinearGradCF, "Linear Gradient color filter")           \
  X(0x34, BMPEllipticalGradCF, "Elliptical Gradient color filter")   \
  X(0x13, TRNFade, "The fade transition filter")                     \
  X(0x1F, TRNSlide, "The slide in and out transition filter")        \
  X(0x16, TRNWave, "The wave in transition filter")                  \
  X(0x3A, SELFeather, "The feather selection modification plugin")   \
  X(0x3B, SELExpand, "The expand selection modification plugin")     \
  X(0x3C, SELContract, "The contract selection modification plugin") \
  X(0x3D, TRNDissolve, "The dissolve transition plugin")             \
  X(0x3E, TRNMosaic, "The mosaic transition plugin")                 \
  X(0x3F, TRNWipe, "The wipe transition plugin")                     \
  X(0x40, TRNSlats, "The slats transition plugin")                   \
  X(0x41, TRNClock, "The clock transition plugin")

#include <cstdint>

#include "win32/com.h"

namespace kelv {
// The semicolon belongs to the macro, since the rows are separated by spaces only. The signature
// has to match CreateFunction, because the class table stores &Create<word> in a field of that
// type. xx and prefix go unused but must be accepted, as each row passes three arguments.
#define KELV_DECLARE_CREATE(xx, word, prefix) HRESULT Create##word(IUnknown* outer, void** out);
// The row SELFeather gives HRESULT CreateSELFeather(IUnknown* outer, void** out), whose body comes
// from the selection table. A row without a body still compiles, but fails at link time because
// the class table takes the function's address.
KELV_CLASS_LIST(KELV_DECLARE_CREATE)
#undef KELV_DECLARE_CREATE

// The number of classes in the list.
#define KELV_COUNT_CLASS(xx, word, prefix) +1
inline constexpr uint32_t kClassCount = 0 KELV_CLASS_LIST(KELV_COUNT_CLASS);
#undef KELV_COUNT_CLASS

// The CLSID byte of each class by its word (kClassByteBMPExport is 0x0A), for the
// family tables that name another class.
#define KELV_CLASS_BYTE(xx, word, prefix) kClassByte##word = xx,
// The fixed uint8_t type makes a value above 0xFF a compile error. Zero is a real class,
// kClassByteBMPImport, so it cannot stand for "no class". A byte is not a row index either:
// KVDImport has byte 0x38 in row 0, and BMPImport has byte 0x00 in row 1.
enum ClassByte : uint8_t { KELV_CLASS_LIST(KELV_CLASS_BYTE) };
#undef KELV_CLASS_BYTE
}  // namespace kelv
