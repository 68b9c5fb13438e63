// The rich-edit document's formats and paragraphs, and RTF in and out.
#include "user/richedit_document.h"

#include <algorithm>
#include <cstring>

#include "font/font_engine.h"

namespace kelv::user {

namespace {

// Turns RTF text into single-byte cells and back, with each cell naming its format by an index
// into the document's table. ReadRichText checks the signature and runs a Reader over the text
// once: control words change the current state, characters are appended with that state's format,
// and a paragraph's alignment is stamped on its cells when it closes. An opening brace saves the
// state and the closing one restores it. WriteRichText goes the other way, listing the fonts first
// and then writing character formatting where it changes. Both sides rely on a '\r' cell to end a
// paragraph.
constexpr size_t kMaxFormats = 4096;
// Bounds the memory that nested groups can take, since each open brace costs one saved ReadState.
constexpr size_t kMaxDepth = 10000;
constexpr int kMaxFontNumber = 65535;

// Everything here is scoped to an RTF group: it is copied on '{' and put back on '}'. Data that
// must outlive a group, such as the font table, belongs in Reader instead.
struct ReadState {
  RichFormat format;
  int font = -1;
  WORD align = PFA_LEFT;
  bool skip = false;
  bool fontTable = false;
  int unicodeSkip = 1;
};

struct Font {
  std::string name;
  BYTE charSet = ANSI_CHARSET;
};

bool IsLetter(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

int Hex(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool SkippedDestination(const std::string& w) {
  static const char* const kSkipped[] = {"colortbl",
                                         "stylesheet",
                                         "info",
                                         "pict",
                                         "header",
                                         "footer",
                                         "headerl",
                                         "headerr",
                                         "headerf",
                                         "footerl",
                                         "footerr",
                                         "footerf",
                                         "footnote",
                                         "author",
                                         "comment",
                                         "title",
                                         "subject",
                                         "operator",
                                         "keywords",
                                         "doccomm",
                                         "creatim",
                                         "revtim",
                                         "printim",
                                         "buptim",
                                         "object",
                                         "listtable",
                                         "listoverridetable",
                                         "rsidtbl",
                                         "generator",
                                         "xmlnstbl",
                                         "themedata",
                                         "colorschememapping",
                                         "latentstyles",
                                         "datastore",
                                         "fldinst",
                                         "private1",
                                         "ftnsep",
                                         "ftnsepc",
                                         "ftncn",
                                         "tc",
                                         "txe",
                                         "xe",
                                         "rxe"};
  for (const char* s : kSkipped) {
    if (w == s) return true;
  }
  return false;
}

class Reader {
 public:
  Reader(const std::string& rtf, const RichFormat& base, RichDocument* doc,
         std::vector<RichCell>* out)
      : rtf_(rtf), doc_(doc), out_(out) {
    state_.format = base;
  }

  bool Run() {
    size_t depth = 0;
    while (pos_ < rtf_.size()) {
      char c = rtf_[pos_++];
      if (c == '{') {
        if (stack_.size() >= kMaxDepth) return false;
        stack_.push_back(state_);
        ++depth;
      } else if (c == '}') {
        if (stack_.empty()) return Finish(false);
        state_ = stack_.back();
        stack_.pop_back();
        // The brace that closes the outermost group ends the read, so bytes after it are ignored.
        if (--depth == 0) return Finish(true);
      } else if (c == '\\') {
        if (!ControlWord()) return Finish(false);
      } else if (c == '\r' || c == '\n') {
        // Raw line breaks only lay out the RTF source; text breaks come from control words.
        continue;
      } else {
        Character(static_cast<unsigned char>(c));
      }
    }
    return Finish(stack_.empty());
  }

 private:
  bool Finish(bool ok) {
    CloseParagraph(false);
    return ok;
  }

  bool ControlWord() {
    if (pos_ >= rtf_.size()) return false;
    char c = rtf_[pos_++];
    if (!IsLetter(c)) {
      switch (c) {
        case '\'': {
          if (pos_ + 2 > rtf_.size()) return false;
          int hi = Hex(rtf_[pos_]), lo = Hex(rtf_[pos_ + 1]);
          pos_ += 2;
          // A malformed pair is dropped whole and reading goes on; only a pair cut off by the end
          // of the text is a failure.
          if (hi < 0 || lo < 0) return true;
          Character(static_cast<unsigned char>(hi * 16 + lo));
          return true;
        }
        case '*':
          starred_ = true;
          return true;
        case '{':
        case '}':
        case '\\':
          Character(static_cast<unsigned char>(c));
          return true;
        case '~':
          Character(0xA0);
          return true;
        case '\r':
        case '\n':
          Paragraph();
          return true;
        default:
          return true;
      }
    }
    std::string word(1, c);
    while (pos_ < rtf_.size() && IsLetter(rtf_[pos_])) {
      // Letters past 32 are consumed but not kept. The words compared against are all shorter, so
      // a cut word matches none of them.
      if (word.size() < 32) word.push_back(rtf_[pos_]);
      ++pos_;
    }
    bool negative = false, has = false;
    int64_t value = 0;
    if (pos_ < rtf_.size() && rtf_[pos_] == '-') {
      negative = true;
      ++pos_;
    }
    while (pos_ < rtf_.size() && rtf_[pos_] >= '0' && rtf_[pos_] <= '9') {
      // The 64-bit sum is capped on every digit, so a long run of digits cannot overflow and the
      // result, negated or not, fits the int32_t that Word takes.
      value = std::min<int64_t>(value * 10 + (rtf_[pos_] - '0'), 0x7FFFFFFF);
      has = true;
      ++pos_;
    }
    if (negative) value = -value;
    // One space is the word's delimiter and not text, so "\b  x" yields a single space before the
    // x.
    if (pos_ < rtf_.size() && rtf_[pos_] == ' ') ++pos_;
    // The \* mark covers just the next control word, so it is cleared before that word acts.
    bool starred = starred_;
    starred_ = false;
    return Word(word, has, static_cast<int32_t>(value), starred);
  }

  bool Word(const std::string& w, bool has, int32_t v, bool starred) {
    // Tested before the skip check because binary data may sit inside a skipped group, and its
    // bytes could look like braces or backslashes.
    if (w == "bin") {
      // Raw bytes: skipped, bounded by what is left.
      size_t n = static_cast<size_t>(std::max<int32_t>(v, 0));
      pos_ += std::min(n, rtf_.size() - pos_);
      return true;
    }
    if (w == "fonttbl") {
      // From here characters build font names instead of cells, until the brace closing the table
      // restores the earlier state.
      state_.fontTable = true;
      return true;
    }
    if (SkippedDestination(w)) {
      state_.skip = true;
      return true;
    }
    if (state_.fontTable) {
      // The limit on the number also limits the resize below. Numbers jumped over get entries with
      // an empty name, which SelectFont treats as undeclared.
      if (w == "f" && v >= 0 && v <= kMaxFontNumber) {
        tableFont_ = v;
        if (fonts_.size() <= static_cast<size_t>(v)) fonts_.resize(static_cast<size_t>(v) + 1);
      } else if (w == "fcharset" && tableFont_ >= 0) {
        fonts_[static_cast<size_t>(tableFont_)].charSet = static_cast<BYTE>(v);
      } else if (starred) {
        // An optional group inside the table, such as {\*\falt Other}, is skipped so that its text
        // is not appended to the font's name.
        state_.skip = true;
      }
      return true;
    }
    if (state_.skip) return true;
    // A toggle without a number means on: \b and \b1 set bold, \b0 clears it.
    bool on = !has || v != 0;
    if (w == "b")
      state_.format.bold = on;
    else if (w == "i")
      state_.format.italic = on;
    else if (w == "ul")
      state_.format.underline = on;
    else if (w == "ulnone")
      state_.format.underline = false;
    else if (w == "plain")
      state_.format.bold = state_.format.italic = state_.format.underline = false;
    else if (w == "fs" && has)
      state_.format.twips = std::clamp<int32_t>(v, 2, 3276) * 10;
    else if (w == "f" && has)
      SelectFont(v);
    else if (w == "par" || w == "line")
      Paragraph();
    else if (w == "tab")
      Character('\t');
    else if (w == "pard")
      state_.align = PFA_LEFT;
    else if (w == "ql" || w == "qj")
      state_.align = PFA_LEFT;
    else if (w == "qc")
      state_.align = PFA_CENTER;
    else if (w == "qr")
      state_.align = PFA_RIGHT;
    else if (w == "uc")
      state_.unicodeSkip = std::clamp<int32_t>(v, 0, 8);
    else if (w == "u")
      Unicode(v);
    else if (w == "lquote")
      Character(0x91);
    else if (w == "rquote")
      Character(0x92);
    else if (w == "ldblquote")
      Character(0x93);
    else if (w == "rdblquote")
      Character(0x94);
    else if (w == "bullet")
      Character(0x95);
    else if (w == "endash")
      Character(0x96);
    else if (w == "emdash")
      Character(0x97);
    else if (starred)
      state_.skip = true;
    return true;
  }

  void SelectFont(int32_t v) {
    state_.font = v;
    // An undeclared font number leaves the face and character set as they were.
    if (v >= 0 && static_cast<size_t>(v) < fonts_.size() &&
        !fonts_[static_cast<size_t>(v)].name.empty()) {
      state_.format.face = fonts_[static_cast<size_t>(v)].name;
      state_.format.charSet = fonts_[static_cast<size_t>(v)].charSet;
    }
  }

  // A Unicode escape: the byte of code page 1252 when there is one, else '?'; the
  // fallback characters that follow are skipped.
  void Unicode(int32_t v) {
    // RTF writes code units above 32767 as negative numbers, so -3913 stands for 61623. A value
    // such as 8217 (U+2019) is found by the search below as byte 0x92.
    uint32_t cp = static_cast<uint32_t>(v < 0 ? v + 65536 : v);
    int byte = cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF) ? static_cast<int>(cp) : '?';
    for (int b = 0x80; b < 0xA0 && byte == '?'; ++b) {
      if (font::Cp1252ToUnicode(static_cast<unsigned char>(b)) == cp) byte = b;
    }
    Character(static_cast<unsigned char>(byte));
    // A \'xx escape counts as one fallback character though it takes four bytes of source. A brace
    // or other control word stops the skipping early, so group structure is never swallowed.
    for (int i = 0; i < state_.unicodeSkip && pos_ < rtf_.size(); ++i) {
      if (rtf_[pos_] == '\\' && pos_ + 1 < rtf_.size() && rtf_[pos_ + 1] == '\'') {
        pos_ += std::min<size_t>(4, rtf_.size() - pos_);
      } else if (rtf_[pos_] == '{' || rtf_[pos_] == '}' || rtf_[pos_] == '\\') {
        break;
      } else {
        ++pos_;
      }
    }
  }

  // Literal and escaped characters all come through here, and the state decides whether they are
  // dropped, added to a font name or stored as cells. The semicolon that ends a font name is not
  // kept, and names stop at LF_FACESIZE - 1 characters.
  void Character(unsigned char c) {
    if (state_.skip) return;
    if (state_.fontTable) {
      if (tableFont_ < 0) return;
      std::string& name = fonts_[static_cast<size_t>(tableFont_)].name;
      if (c != ';' && name.size() < LF_FACESIZE - 1) name.push_back(static_cast<char>(c));
      return;
    }
    out_->push_back({static_cast<char>(c), doc_->Intern(state_.format), PFA_LEFT});
  }

  void Paragraph() {
    if (state_.skip || state_.fontTable) return;
    // The mark is appended before the paragraph is closed, so it receives the paragraph's
    // alignment too; AlignAt reads it from there.
    out_->push_back({'\r', doc_->Intern(state_.format), PFA_LEFT});
    CloseParagraph(true);
  }

  // Paragraph properties hold for the whole paragraph, whatever came first.
  void CloseParagraph(bool ended) {
    // The alignment in force at the close wins: in "\ql one \qc two\par" all the cells become
    // centred.
    for (size_t i = paragraphStart_; i < out_->size(); ++i) (*out_)[i].align = state_.align;
    paragraphStart_ = out_->size();
    if (!ended) lastAlign_ = state_.align;
  }

  const std::string& rtf_;
  RichDocument* doc_;
  std::vector<RichCell>* out_;
  size_t pos_ = 0;
  ReadState state_;
  std::vector<ReadState> stack_;
  std::vector<Font> fonts_;
  // The entry that \fcharset and name characters apply to; -1 until the font table has given a
  // number, and both are ignored until then.
  int tableFont_ = -1;
  bool starred_ = false;
  size_t paragraphStart_ = 0;
  WORD lastAlign_ = PFA_LEFT;

 public:
  WORD LastAlign() const { return lastAlign_; }
};

void Escape(std::string* out, char c) {
  // Unsigned, because a negative char would fail the range tests and index kHex out of bounds.
  // Byte 0xE9 comes out as \'e9.
  auto u = static_cast<unsigned char>(c);
  if (c == '\\' || c == '{' || c == '}') {
    out->push_back('\\');
    out->push_back(c);
  } else if (c == '\t') {
    *out += "\\tab ";
  } else if (u >= 0x80 || u < 0x20) {
    static const char kHex[] = "0123456789abcdef";
    *out += "\\'";
    out->push_back(kHex[u >> 4]);
    out->push_back(kHex[u & 15]);
  } else {
    out->push_back(c);
  }
}

const char* AlignWord(WORD align) {
  switch (align) {
    case PFA_CENTER:
      return "\\qc";
    case PFA_RIGHT:
      return "\\qr";
    default:
      return "\\ql";
  }
}

}  // namespace

uint16_t RichDocument::Intern(const RichFormat& format) {
  for (size_t i = 0; i < formats.size(); ++i) {
    if (formats[i] == format) return static_cast<uint16_t>(i);
  }
  // The capacity also keeps each index within uint16_t. Entries are only appended here, so indexes
  // already held by cells stay valid.
  if (formats.size() >= kMaxFormats) return static_cast<uint16_t>(formats.size() - 1);
  formats.push_back(format);
  return static_cast<uint16_t>(formats.size() - 1);
}

// Looks forward to the mark that ends the paragraph, so a position on the mark itself still
// belongs to the paragraph it ends.
WORD RichDocument::AlignAt(size_t p) const {
  for (size_t i = p; i < cells.size(); ++i) {
    if (cells[i].ch == '\r') return cells[i].align;
  }
  return endAlign;
}

void RichDocument::SetAlign(size_t from, size_t to, WORD align) {
  to = std::min(to, cells.size());
  from = std::min(from, to);
  // Back to the start of the first paragraph, on to the end of the last.
  while (from > 0 && cells[from - 1].ch != '\r') --from;
  size_t i = from;
  for (; i < cells.size(); ++i) {
    cells[i].align = align;
    // Stops at the first mark at or after to. In "ab\rcd\ref", the range 1 to 3 sets cells 0 to 5,
    // as position 3 lies in the second paragraph; the third keeps its alignment. Running off the
    // end means the unmarked last paragraph was reached, so endAlign is set as well.
    if (cells[i].ch == '\r' && i >= to) return;
  }
  endAlign = align;
}

bool ReadRichText(const std::string& rtf, const RichFormat& base, RichDocument* doc,
                  std::vector<RichCell>* out, WORD* lastAlign) {
  // On this early return neither the cells nor *lastAlign is touched.
  if (rtf.compare(0, 5, "{\\rtf") != 0) return false;
  Reader reader(rtf, base, doc, out);
  bool ok = reader.Run();
  if (lastAlign) *lastAlign = reader.LastAlign();
  return ok;
}

std::string WriteRichText(const RichDocument& doc, size_t from, size_t to) {
  to = std::min(to, doc.cells.size());
  from = std::min(from, to);
  // The fonts used, in order of first use.
  std::vector<std::pair<std::string, BYTE>> fonts;
  auto fontIndex = [&](const RichFormat& f) {
    for (size_t i = 0; i < fonts.size(); ++i) {
      if (fonts[i].first == f.face && fonts[i].second == f.charSet) return i;
    }
    fonts.emplace_back(f.face, f.charSet);
    return fonts.size() - 1;
  };
  // The font table precedes the text in RTF, so a first pass collects the fonts; the lookups in
  // the main loop then find existing entries and add none.
  for (size_t i = from; i < to; ++i) fontIndex(doc.formats[doc.cells[i].format]);
  // An empty range still gets one font, so that \deff0 refers to a declared entry.
  if (fonts.empty()) fontIndex(doc.formats.empty() ? RichFormat{} : doc.formats[0]);
  std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl";
  for (size_t i = 0; i < fonts.size(); ++i) {
    out += "{\\f" + std::to_string(i) + "\\fnil\\fcharset" + std::to_string(fonts[i].second) + " " +
           fonts[i].first + ";}";
  }
  out += "}\n";
  const RichFormat* last = nullptr;
  bool paragraphOpen = false;
  for (size_t i = from; i < to; ++i) {
    const RichCell& cell = doc.cells[i];
    const RichFormat& f = doc.formats[cell.format];
    if (!paragraphOpen) {
      out += "\\pard";
      out += AlignWord(doc.AlignAt(i));
      paragraphOpen = true;
      // Forces the full character formatting out again at the start of each paragraph.
      last = nullptr;
    }
    if (!last || !(*last == f)) {
      // \fs counts half points and a twip is a twentieth of a point, so 200 twips becomes \fs20.
      // The reader multiplies by ten to get back.
      out += "\\f" + std::to_string(fontIndex(f)) + "\\fs" + std::to_string(f.twips / 10);
      out += f.bold ? "\\b" : "\\b0";
      out += f.italic ? "\\i" : "\\i0";
      out += f.underline ? "\\ul" : "\\ulnone";
      // Delimits the last control word; the reader consumes it, so it does not become text.
      out += ' ';
      last = &f;
    }
    if (cell.ch == '\r') {
      out += "\\par\n";
      paragraphOpen = false;
      continue;
    }
    Escape(&out, cell.ch);
  }
  out += "}\n";
  return out;
}

}  // namespace kelv::user
