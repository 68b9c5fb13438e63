// The resource script parser: directives, expressions, string tables, pictures and
// dialog templates.
#include "resources/compiler/script_parser.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>

#include "resources/compiler/script_lexer.h"
#include "resources/compiler/win32_constants.h"

namespace kelvrc {
namespace {

namespace fs = std::filesystem;

// Reads a script through a stack of open files and builds one Script, stopping at the first fault.
// Fill feeds Next and Peek: it acts on directives as it meets them, enters and leaves included
// files, and holds one token of lookahead. Run takes an id and a type and hands the statement to
// the matching Parse method, which checks for duplicates and appends the result. Expressions
// evaluates numbers and styles from either the script stream or a single #define line, using the
// symbol table that Define fills. A name must therefore be defined before the point where it is
// used.
bool KeywordIs(const Token& t, std::string_view keyword) {
  if (t.kind != TokenKind::kIdentifier || t.text.size() != keyword.size()) return false;
  for (size_t i = 0; i < keyword.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(t.text[i])) != keyword[i]) return false;
  }
  return true;
}

bool IsBegin(const Token& t) {
  return KeywordIs(t, "BEGIN") || t.IsPunct('{');
}
bool IsEnd(const Token& t) {
  return KeywordIs(t, "END") || t.IsPunct('}');
}

std::string Describe(const Token& t) {
  switch (t.kind) {
    case TokenKind::kEnd:
      return "end of file";
    case TokenKind::kString:
      return "string \"" + EscapeForSource(t.text) + "\"";
    case TokenKind::kDirective:
      return "#" + t.text;
    default:
      return "'" + t.text + "'";
  }
}

std::optional<std::string> ReadWholeFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A stream of tokens. The script stream follows #include and handles directives;
// a line stream reads the rest of one #define line.
class TokenSource {
 public:
  virtual ~TokenSource() = default;
  virtual Token Next() = 0;
  virtual const Token& Peek() = 0;
};

// A '#' that opens the line comes back from the lexer as a directive and is refused here; one
// further on already fails in the lexer, which wants it at a line start.
class LineTokens : public TokenSource {
 public:
  LineTokens(std::string text, const SourcePos& pos)
      : lexer_(std::move(text), pos.file, pos.line) {}
  Token Next() override { return Check(lexer_.Next()); }
  const Token& Peek() override { return Check(lexer_.Peek()); }

 private:
  static const Token& Check(const Token& t) {
    if (t.kind == TokenKind::kDirective) Fail(t.pos, "unexpected '#'");
    return t;
  }
  static Token Check(Token&& t) {
    Check(static_cast<const Token&>(t));
    return std::move(t);
  }
  Lexer lexer_;
};

struct Symbol {
  int64_t value;
  SourcePos pos;
};

// Numeric and style expressions over one token source.
class Expressions {
 public:
  explicit Expressions(const std::map<std::string, Symbol>& symbols) : symbols_(symbols) {}

  // expr := term ('|' term)* ; term := unary (('+' | '-' | '&') unary)*
  int64_t Number(TokenSource& in) {
    int64_t value = Term(in);
    while (in.Peek().IsPunct('|')) {
      in.Next();
      value |= Term(in);
    }
    return value;
  }

  // A style: terms joined by |, where a term may be NOT unary. Plain terms are
  // or-ed into the accumulator that starts at initial; NOT clears bits from it.
  uint32_t Style(TokenSource& in, uint32_t initial) {
    uint32_t value = initial;
    for (;;) {
      // NOT takes a single unary and acts on what is accumulated so far, so order matters: from
      // 0x50000000, NOT 0x10000000 leaves 0x40000000, while a later term can set the bit again.
      if (KeywordIs(in.Peek(), "NOT")) {
        in.Next();
        value &= ~static_cast<uint32_t>(Unary(in));
      } else {
        value |= static_cast<uint32_t>(Term(in));
      }
      if (!in.Peek().IsPunct('|')) return value;
      in.Next();
    }
  }

 private:
  // The operators +, - and & share one level and group from the left, unlike in C: 6 & 3 + 1 is (6
  // & 3) + 1 = 3, where C gives 6 & 4 = 4.
  int64_t Term(TokenSource& in) {
    int64_t value = Unary(in);
    for (;;) {
      // t refers to the lookahead token; it must not be read once Next has been called.
      const Token& t = in.Peek();
      if (t.IsPunct('+')) {
        in.Next();
        value += Unary(in);
      } else if (t.IsPunct('-')) {
        in.Next();
        value -= Unary(in);
      } else if (t.IsPunct('&')) {
        in.Next();
        value &= Unary(in);
      } else {
        return value;
      }
    }
  }

  // A sign or ~ applies to the next operand only: -2 + 5 is 3. Parentheses go back to Number, so
  // they may hold | as well.
  int64_t Unary(TokenSource& in) {
    Token t = in.Next();
    if (t.IsPunct('-')) return -Unary(in);
    if (t.IsPunct('~')) return ~Unary(in);
    if (t.IsPunct('(')) {
      const int64_t value = Number(in);
      Token close = in.Next();
      if (!close.IsPunct(')')) Fail(close.pos, "expected ')', got " + Describe(close));
      return value;
    }
    if (t.kind == TokenKind::kNumber) return t.number;
    if (t.kind == TokenKind::kIdentifier) {
      if (KeywordIs(t, "NOT")) Fail(t.pos, "NOT is only allowed in a style");
      auto it = symbols_.find(t.text);
      if (it != symbols_.end()) return it->second.value;
      int64_t value = 0;
      if (FindPredefinedConstant(t.text, &value)) return value;
      Fail(t.pos, "unknown symbol '" + t.text + "'");
    }
    Fail(t.pos, "expected a number, got " + Describe(t));
  }

  const std::map<std::string, Symbol>& symbols_;
};

// Is itself the token source for expr_, so an expression in a statement may run over several lines
// or into an included file. Run hands script_ over by move, so one Parser serves one script.
class Parser : public TokenSource {
 public:
  explicit Parser(std::vector<std::string> includeDirs)
      : includeDirs_(std::move(includeDirs)), expr_(symbols_) {}

  Script Run(const std::string& path) {
    // The empty position marks the top script: Open then uses the path as given and skips the
    // include search.
    Open(path, SourcePos{});
    for (;;) {
      Token t = Next();
      if (t.kind == TokenKind::kEnd) break;
      // The top frame is the file t came from, since Fill leaves finished files before it stores a
      // token.
      if (frames_.back().headerOnly) {
        Fail(t.pos, "only # lines are read from a header; got " + Describe(t));
      }
      if (KeywordIs(t, "STRINGTABLE")) {
        ParseStringTable(t);
        continue;
      }
      const uint32_t id = ResourceId(t);
      Token type = Next();
      if (KeywordIs(type, "BITMAP")) {
        ParsePictureStatement(id, t.pos, PictureKind::kBitmap, &script_.bitmaps, "bitmap");
      } else if (KeywordIs(type, "CURSOR")) {
        ParsePictureStatement(id, t.pos, PictureKind::kCursor, &script_.cursors, "cursor");
      } else if (KeywordIs(type, "DIALOGEX") || KeywordIs(type, "DIALOG")) {
        ParseDialog(id, t.pos);
      } else {
        Fail(type.pos,
             "unknown resource type " + Describe(type) + " (expected BITMAP, CURSOR or DIALOGEX)");
      }
    }
    return std::move(script_);
  }

  // TokenSource over the include stack: directives are acted on here, and the end
  // of an included file continues with the file that included it.
  Token Next() override {
    Fill();
    Token t = std::move(*pending_);
    pending_.reset();
    return t;
  }
  const Token& Peek() override {
    Fill();
    return *pending_;
  }

 private:
  struct Frame {
    std::unique_ptr<Lexer> lexer;
    fs::path dir;
    std::string key;  // the file's canonical path, for #pragma once
    bool headerOnly;
  };

  // Leaves a token in pending_ that is never a directive. An end token gets through only from the
  // outermost file, since an included file's end just drops its frame.
  void Fill() {
    while (!pending_) {
      Token t = frames_.back().lexer->Next();
      if (t.kind == TokenKind::kEnd && frames_.size() > 1) {
        frames_.pop_back();
        continue;
      }
      if (t.kind == TokenKind::kDirective) {
        Directive(t);
        continue;
      }
      pending_ = std::move(t);
    }
  }

  // Looks beside the including file first, then in includeDirs in order, where the first hit wins.
  // When nothing is found, path still names the first place, and that is what the error shows.
  void Open(const std::string& name, const SourcePos& from) {
    fs::path path = name;
    if (!from.file.empty()) {
      path = (frames_.back().dir / name).lexically_normal();
      std::error_code ec;
      if (!fs::exists(path, ec)) {
        for (const std::string& dir : includeDirs_) {
          const fs::path candidate = (fs::path(dir) / name).lexically_normal();
          if (fs::exists(candidate, ec)) {
            path = candidate;
            break;
          }
        }
      }
    }
    const std::string shown = path.string();
    std::error_code ec;
    std::string key = fs::weakly_canonical(path, ec).string();
    if (ec) key = shown;
    if (onceFiles_.count(key)) return;
    // Ends a file that keeps including itself: the script plus 32 nested files are allowed.
    if (frames_.size() > 32) Fail(from, "#include nested too deeply");
    std::optional<std::string> text = ReadWholeFile(path);
    if (!text) Fail(from, "cannot read '" + shown + "'");
    script_.inputs.push_back(shown);
    const std::string ext = path.extension().string();
    frames_.push_back(Frame{std::make_unique<Lexer>(std::move(*text), shown), path.parent_path(),
                            std::move(key), ext == ".h" || ext == ".hpp"});
  }

  void Directive(const Token& t) {
    if (t.text == "include") {
      LineTokens line(t.rest, t.pos);
      Token name = line.Next();
      // Only the quoted form is accepted. The name is an ordinary string token, so escapes apply
      // and a backslash in a path must be doubled.
      if (name.kind != TokenKind::kString) Fail(t.pos, "expected #include \"file\"");
      Token extra = line.Next();
      if (extra.kind != TokenKind::kEnd) Fail(extra.pos, "unexpected " + Describe(extra));
      Open(name.text, t.pos);
    } else if (t.text == "define") {
      Define(t);
    } else if (t.text == "pragma") {
      LineTokens line(t.rest, t.pos);
      Token what = line.Next();
      if (what.Is(TokenKind::kIdentifier, "once")) {
        onceFiles_.insert(frames_.back().key);
      }
      // Other pragmas mean nothing to resources.
    } else {
      // Conditionals such as #ifndef end up here, so a header with include guards cannot be read.
      Fail(t.pos, "directive #" + t.text + " is not supported");
    }
  }

  void Define(const Token& t) {
    // A function-like macro has its '(' right after the name, with no space.
    size_t i = 0;
    while (i < t.rest.size() && std::isspace(static_cast<unsigned char>(t.rest[i]))) ++i;
    // Looks at the raw text because tokens do not show spacing: NAME(1) is refused as a macro,
    // NAME (1) defines 1.
    size_t j = i;
    while (j < t.rest.size() &&
           (std::isalnum(static_cast<unsigned char>(t.rest[j])) || t.rest[j] == '_')) {
      ++j;
    }
    if (j < t.rest.size() && t.rest[j] == '(')
      Fail(t.pos, "macros with arguments are not supported");
    LineTokens line(t.rest, t.pos);
    Token name = line.Next();
    if (name.kind != TokenKind::kIdentifier) Fail(t.pos, "expected #define NAME value");
    if (line.Peek().kind == TokenKind::kEnd) {
      Fail(t.pos, "#define " + name.text + " needs a value");
    }
    // The value is computed now, not substituted as text. With A as 1 and B as A + 1, -B is -2,
    // where C would give 0.
    const int64_t value = expr_.Number(line);
    Token extra = line.Next();
    if (extra.kind != TokenKind::kEnd) Fail(extra.pos, "unexpected " + Describe(extra));
    // Defining a name again with the same value is allowed, so a header may be read twice. A
    // predefined constant follows the same rule below.
    auto it = symbols_.find(name.text);
    if (it != symbols_.end() && it->second.value != value) {
      Fail(t.pos, name.text + " redefined; it was " + std::to_string(it->second.value) + " at " +
                      it->second.pos.file + ":" + std::to_string(it->second.pos.line));
    }
    int64_t predefined = 0;
    if (FindPredefinedConstant(name.text, &predefined) && predefined != value) {
      Fail(t.pos, name.text + " is predefined as " + std::to_string(predefined));
    }
    symbols_.emplace(name.text, Symbol{value, t.pos});
  }

  // --- pieces of statements ---------------------------------------------------

  Token Expect(std::string_view what, bool (*test)(const Token&)) {
    Token t = Next();
    if (!test(t)) Fail(t.pos, "expected " + std::string(what) + ", got " + Describe(t));
    return t;
  }
  void Comma() {
    Expect("','", [](const Token& t) { return t.IsPunct(','); });
  }
  std::string String(std::string_view what) {
    Token t = Next();
    if (t.kind != TokenKind::kString) {
      Fail(t.pos, "expected " + std::string(what) + " in quotes, got " + Describe(t));
    }
    return t.text;
  }
  bool OptionalComma() {
    if (!Peek().IsPunct(',')) return false;
    Next();
    return true;
  }

  int64_t RangedNumber(std::string_view what, int64_t low, int64_t high) {
    // Taken before the expression is read, so the message points to its start. Both bounds are
    // part of the range.
    const SourcePos pos = Peek().pos;
    const int64_t value = expr_.Number(*this);
    if (value < low || value > high) {
      Fail(pos, std::string(what) + " " + std::to_string(value) + " is outside " +
                    std::to_string(low) + ".." + std::to_string(high));
    }
    return value;
  }

  // A resource's own id: a number or a #define'd name, 1..65535.
  uint32_t ResourceId(const Token& t) {
    // Accepts a single token, not an expression, and looks only at #define'd names; predefined
    // constants are not tried.
    int64_t value = 0;
    if (t.kind == TokenKind::kNumber) {
      value = t.number;
    } else if (t.kind == TokenKind::kIdentifier) {
      auto it = symbols_.find(t.text);
      if (it == symbols_.end()) Fail(t.pos, "unknown symbol '" + t.text + "'");
      value = it->second.value;
    } else {
      Fail(t.pos, "expected a resource statement, got " + Describe(t));
    }
    if (value < 1 || value > 0xFFFF) {
      Fail(t.pos, "resource id " + std::to_string(value) + " is outside 1..65535");
    }
    return static_cast<uint32_t>(value);
  }

  // Uses the file being read at this moment, so call it before another token is fetched: that
  // could open or leave a file. includeDirs is not searched.
  std::string ResolveInput(const std::string& name) const {
    return (frames_.back().dir / name).lexically_normal().string();
  }

  void ParseStringTable(const Token& keyword) {
    Expect("BEGIN", IsBegin);
    std::map<uint32_t, SourcePos> seen;
    // Earlier tables are loaded first, since a string id must be unique in the whole script, not
    // just in its table.
    for (const StringResource& s : script_.strings) seen.emplace(s.id, s.pos);
    for (;;) {
      const Token& t = Peek();
      if (IsEnd(t)) {
        Next();
        return;
      }
      if (t.kind == TokenKind::kEnd) {
        Fail(t.pos, "STRINGTABLE from line " + std::to_string(keyword.pos.line) + " has no END");
      }
      // Copied because t refers to the lookahead token, which RangedNumber consumes.
      const SourcePos pos = t.pos;
      const auto id = static_cast<uint32_t>(RangedNumber("string id", 0, 0xFFFF));
      OptionalComma();
      std::string text = String("the string's text");
      auto [it, fresh] = seen.emplace(id, pos);
      if (!fresh) {
        Fail(pos, "string " + std::to_string(id) + " already defined at " + it->second.file + ":" +
                      std::to_string(it->second.line));
      }
      script_.strings.push_back(StringResource{id, std::move(text), pos});
    }
  }

  void ParsePictureStatement(uint32_t id, const SourcePos& pos, PictureKind kind,
                             std::vector<PictureResource>* list, std::string_view what) {
    // Bitmaps and cursors are kept in separate lists, so a bitmap and a cursor may share an id.
    for (const PictureResource& p : *list) {
      if (p.id == id) {
        Fail(pos, std::string(what) + " " + std::to_string(id) + " already defined at " +
                      p.pos.file + ":" + std::to_string(p.pos.line));
      }
    }
    const std::string name = String("the picture file");
    const std::string file = ResolveInput(name);
    std::optional<std::string> text = ReadWholeFile(file);
    if (!text) Fail(pos, "cannot read '" + file + "'");
    script_.inputs.push_back(file);
    list->push_back(PictureResource{id, file, ParsePicture(*text, file, kind), pos});
  }

  // Positions may be negative, extents may not; either range fits int16_t, so the cast loses
  // nothing.
  int16_t Coordinate(std::string_view what, bool extent) {
    return static_cast<int16_t>(RangedNumber(what, extent ? 0 : -32768, 32767));
  }

  void ParseDialog(uint32_t id, const SourcePos& pos) {
    for (const DialogResource& d : script_.dialogs) {
      if (d.id == id) {
        Fail(pos, "dialog " + std::to_string(id) + " already defined at " + d.pos.file + ":" +
                      std::to_string(d.pos.line));
      }
    }
    DialogResource dialog;
    dialog.id = id;
    dialog.pos = pos;
    dialog.x = Coordinate("x", false);
    Comma();
    dialog.y = Coordinate("y", false);
    Comma();
    dialog.cx = Coordinate("width", true);
    Comma();
    dialog.cy = Coordinate("height", true);
    if (OptionalComma()) expr_.Number(*this);  // help id: not kept
    // Left empty until a STYLE statement is read, so an explicit STYLE 0 differs from none at all,
    // which takes kDefaultDialogStyle.
    std::optional<uint32_t> style;
    bool hasFont = false;
    for (;;) {
      const Token& t = Peek();
      // The statements may come in any order, and a repeated one replaces the earlier value. The
      // end of the file is caught below as an unknown statement.
      if (IsBegin(t)) break;
      Token option = Next();
      if (KeywordIs(option, "STYLE")) {
        style = expr_.Style(*this, 0);
      } else if (KeywordIs(option, "EXSTYLE")) {
        dialog.exStyle = expr_.Style(*this, 0);
      } else if (KeywordIs(option, "CAPTION")) {
        dialog.caption = String("the caption");
      } else if (KeywordIs(option, "FONT")) {
        dialog.pointSize = static_cast<uint16_t>(RangedNumber("font size", 1, 0xFFFF));
        Comma();
        dialog.fontName = String("the font name");
        // Weight, italic flag and character set may follow; a page does not use them.
        for (int extra = 0; extra < 3 && OptionalComma(); ++extra) expr_.Number(*this);
        hasFont = true;
      } else {
        Fail(option.pos, "unknown dialog statement " + Describe(option) +
                             " (expected STYLE, EXSTYLE, CAPTION, FONT or BEGIN)");
      }
    }
    Next();  // BEGIN
    // The font flag is added after the choice of style, so a FONT statement sets it even when
    // STYLE leaves it out.
    dialog.style = style.value_or(kDefaultDialogStyle) | (hasFont ? kDsSetFont : 0);
    for (;;) {
      const Token& t = Peek();
      if (IsEnd(t)) {
        Next();
        break;
      }
      if (t.kind == TokenKind::kEnd) {
        Fail(t.pos, "dialog " + std::to_string(id) + " from line " + std::to_string(pos.line) +
                        " has no END");
      }
      dialog.controls.push_back(ParseControl(Next()));
    }
    script_.dialogs.push_back(std::move(dialog));
  }

  // CONTROL names its class and gives the style before the rectangle; the other statements take
  // class and default style from FindControlStatement and may give a style after the rectangle.
  ControlResource ParseControl(const Token& keyword) {
    ControlResource c;
    c.pos = keyword.pos;
    constexpr uint32_t kChildVisible = kWsChild | kWsVisible;
    auto controlId = [&] {
      // Going through int32_t turns -1 into 0xFFFFFFFF, while 65535 stays 0xFFFF, so the two
      // remain distinct.
      c.id = static_cast<uint32_t>(static_cast<int32_t>(RangedNumber("control id", -1, 0xFFFF)));
    };
    auto rectangle = [&] {
      c.x = Coordinate("x", false);
      Comma();
      c.y = Coordinate("y", false);
      Comma();
      c.cx = Coordinate("width", true);
      Comma();
      c.cy = Coordinate("height", true);
    };
    if (KeywordIs(keyword, "CONTROL")) {
      c.text = String("the control's text");
      Comma();
      controlId();
      Comma();
      Token cls = Next();
      if (cls.kind == TokenKind::kString && !cls.text.empty()) {
        c.className = std::string(CanonicalClassName(cls.text));
      } else if (cls.kind == TokenKind::kIdentifier && PredefinedClass(cls.text)) {
        c.className = PredefinedClass(cls.text);
      } else {
        Fail(cls.pos,
             "expected a window class (a name in quotes or BUTTON, STATIC, EDIT, COMBOBOX, "
             "LISTBOX, SCROLLBAR), got " +
                 Describe(cls));
      }
      Comma();
      // Starting from the child and visible bits lets NOT WS_VISIBLE give a hidden control.
      c.style = expr_.Style(*this, kChildVisible);
      Comma();
      rectangle();
      if (OptionalComma()) c.exStyle = expr_.Style(*this, 0);
      return c;
    }
    const ControlStatement* statement = FindControlStatement(keyword.text);
    // The kind is checked too, since a quoted string could hold the same text as a statement name.
    if (!statement || keyword.kind != TokenKind::kIdentifier) {
      Fail(keyword.pos, "unknown control statement " + Describe(keyword));
    }
    c.className = std::string(statement->className);
    if (statement->hasText) {
      c.text = String("the control's text");
      Comma();
    }
    controlId();
    Comma();
    rectangle();
    c.style = kChildVisible | statement->defaultStyle;
    if (OptionalComma()) {
      // With 0x50000000 as base and a default of 0x00010000, a written style of 1 gives 0x50000001
      // when it replaces the default and 0x50010001 when it adds to it.
      c.style = expr_.Style(*this, statement->styleReplacesDefault ? kChildVisible : c.style);
      if (OptionalComma()) c.exStyle = expr_.Style(*this, 0);
    }
    return c;
  }

  std::vector<std::string> includeDirs_;
  // The file being read is at the back. The outermost frame is not popped, so back() is valid once
  // Run has opened the script.
  std::vector<Frame> frames_;
  std::set<std::string> onceFiles_;
  std::map<std::string, Symbol> symbols_;
  std::optional<Token> pending_;
  Expressions expr_;
  Script script_;
};

}  // namespace

Script ParseScript(const std::string& path, const std::vector<std::string>& includeDirs) {
  Parser parser(includeDirs);
  return parser.Run(path);
}

}  // namespace kelvrc
