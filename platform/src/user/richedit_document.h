// The rich-edit control's document: characters with interned character formats and the
// alignment of the paragraph they are in, and its RTF reader and writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win32/richedit.h"

namespace kelv::user {

struct RichFormat {
  std::string face = "Arial";
  LONG twips = 200;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  BYTE charSet = ANSI_CHARSET;
  bool operator==(const RichFormat&) const = default;
};

struct RichCell {
  char ch;          // code page 1252; '\r' ends a paragraph
  uint16_t format;  // index into RichDocument::formats
  WORD align;       // PFA_ value of the cell's paragraph
};

struct RichDocument {
  std::vector<RichFormat> formats;
  std::vector<RichCell> cells;
  WORD endAlign = PFA_LEFT;  // the last paragraph, which has no end mark

  // The index of a format, adding it when new. Past the table's capacity the last
  // entry is reused, so a pathological stream cannot grow the table without bound.
  uint16_t Intern(const RichFormat& format);
  // The alignment of the paragraph that holds position p.
  WORD AlignAt(size_t p) const;
  // Sets the alignment of every paragraph touching [from, to].
  void SetAlign(size_t from, size_t to, WORD align);
};

// Reads RTF (the subset writers of plain formatted text use: the font table with
// character sets, f, fs, b, i, ul, ulnone, plain, par, line, tab, pard, ql, qc, qr, qj,
// hexadecimal and Unicode escapes, groups, skipped destinations, bin) into cells with
// base as the starting format. False when the text is not RTF or ends inside a group;
// the cells read up to then are kept. *lastAlign is the alignment of the text after the
// last paragraph mark.
bool ReadRichText(const std::string& rtf, const RichFormat& base, RichDocument* doc,
                  std::vector<RichCell>* out, WORD* lastAlign);
// Writes cells [from, to) as RTF.
std::string WriteRichText(const RichDocument& doc, size_t from, size_t to);

}  // namespace kelv::user
