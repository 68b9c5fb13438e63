// The RTF reader: its control word table, the input states and the group stack.
#include "ui/rtf_reader.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace kelv {

namespace {

// Turns RTF bytes into a list of text runs, each with one set of formats, in a single pass.
// OpenText sets the input; Parse then sends control words through ReadControlWord and
// HandleControl, which change the current state, and other bytes to HandleCharacter, which adds
// them to a run or a font name or drops them. Braces save and restore the whole state, so formats
// and destinations end with their group. The changed_ flag makes the next text byte start a new
// run, and NextRun hands the finished runs out.
enum class Kind : uint8_t { kCharacter, kDestination, kProperty, kSpecial };

// Property targets of the table's property words.
enum Property : int32_t {
  kBold,
  kItalic,
  kUnderline,
  kFont,
  kFontSize,
  kPlain,
  kColour,
  kRed,
  kGreen,
  kBlue,
  // The three bases split the numbers into ranges: paragraph from 10, section from 14, document
  // from 19. Single properties must stay below kParagraph, because HandleControl finds the array
  // by comparing against the bases. For example, margl is 21 and lands in document[2].
  kParagraph,                 // + 0 left indent, 1 right indent, 2 first-line indent, 3 alignment
  kSection = kParagraph + 4,  // + 0 columns, 1 break, 2 and 3 number position, 4 number format
  kDocument = kSection + 5,   // + 0..5 paper and margins, 6 first page, 7 facing, 8 landscape
};

// Destinations other than the font table are all skipped; specials by index.
constexpr int32_t kFontTableDestination = 1;
constexpr int32_t kSkippedDestination = 0;
constexpr int32_t kBinary = 0;
constexpr int32_t kHexByte = 1;
constexpr int32_t kSkipUnknown = 2;

// The meaning of index depends on kind: a character code, a destination, a Property number or a
// special.
struct ControlWord {
  const char* name;
  // Used when the word has no parameter: \b alone turns bold on through the 1 here, while \b0
  // supplies its own 0.
  int32_t defaultValue;
  bool alwaysDefault;  // the default applies even when a parameter is given
  Kind kind;
  int32_t index;
};

// Searched in order, first match wins. The two empty names match no control word.
constexpr ControlWord kControlWords[] = {
    {"b", 1, false, Kind::kProperty, kBold},
    {"ul", 1, false, Kind::kProperty, kUnderline},
    {"i", 1, false, Kind::kProperty, kItalic},
    {"li", 0, false, Kind::kProperty, kParagraph + 0},
    {"ri", 0, false, Kind::kProperty, kParagraph + 1},
    {"fi", 0, false, Kind::kProperty, kParagraph + 2},
    {"cols", 1, false, Kind::kProperty, kSection + 0},
    {"sbknone", 0, true, Kind::kProperty, kSection + 1},
    {"sbkcol", 1, true, Kind::kProperty, kSection + 1},
    {"sbkeven", 2, true, Kind::kProperty, kSection + 1},
    {"sbkodd", 3, true, Kind::kProperty, kSection + 1},
    {"sbkpage", 4, true, Kind::kProperty, kSection + 1},
    {"pgnx", 0, false, Kind::kProperty, kSection + 2},
    {"pgny", 0, false, Kind::kProperty, kSection + 3},
    {"pgndec", 0, true, Kind::kProperty, kSection + 4},
    {"pgnucrm", 1, true, Kind::kProperty, kSection + 4},
    {"pgnlcrm", 2, true, Kind::kProperty, kSection + 4},
    {"pgnucltr", 3, true, Kind::kProperty, kSection + 4},
    {"pgnlcltr", 4, true, Kind::kProperty, kSection + 4},
    {"qc", 2, true, Kind::kProperty, kParagraph + 3},
    {"ql", 0, true, Kind::kProperty, kParagraph + 3},
    {"qr", 1, true, Kind::kProperty, kParagraph + 3},
    {"qj", 3, true, Kind::kProperty, kParagraph + 3},
    {"paperw", 12240, false, Kind::kProperty, kDocument + 0},
    {"paperh", 15480, false, Kind::kProperty, kDocument + 1},
    {"margl", 1800, false, Kind::kProperty, kDocument + 2},
    {"margr", 1800, false, Kind::kProperty, kDocument + 3},
    {"margt", 1440, false, Kind::kProperty, kDocument + 4},
    {"margb", 1440, false, Kind::kProperty, kDocument + 5},
    {"pgnstart", 1, true, Kind::kProperty, kDocument + 6},
    {"facingp", 1, true, Kind::kProperty, kDocument + 7},
    {"landscape", 1, true, Kind::kProperty, kDocument + 8},
    {"par", 10, false, Kind::kCharacter, 10},
    {"tab", 0, false, Kind::kCharacter, 9},
    {"ldblquote", 0, false, Kind::kCharacter, '"'},
    {"rdblquote", 0, false, Kind::kCharacter, '"'},
    {"bin", 0, false, Kind::kSpecial, kBinary},
    {"author", 0, false, Kind::kDestination, kSkippedDestination},
    {"buptim", 0, false, Kind::kDestination, kSkippedDestination},
    {"colortbl", 0, false, Kind::kDestination, kSkippedDestination},
    {"comment", 0, false, Kind::kDestination, kSkippedDestination},
    {"creatim", 0, false, Kind::kDestination, kSkippedDestination},
    {"doccomm", 0, false, Kind::kDestination, kSkippedDestination},
    {"fonttbl", 0, false, Kind::kDestination, kFontTableDestination},
    {"footer", 0, false, Kind::kDestination, kSkippedDestination},
    {"footerf", 0, false, Kind::kDestination, kSkippedDestination},
    {"footerl", 0, false, Kind::kDestination, kSkippedDestination},
    {"footerr", 0, false, Kind::kDestination, kSkippedDestination},
    {"footnote", 0, false, Kind::kDestination, kSkippedDestination},
    {"ftncn", 0, false, Kind::kDestination, kSkippedDestination},
    {"ftnsep", 0, false, Kind::kDestination, kSkippedDestination},
    {"ftnsepc", 0, false, Kind::kDestination, kSkippedDestination},
    {"header", 0, false, Kind::kDestination, kSkippedDestination},
    {"headerf", 0, false, Kind::kDestination, kSkippedDestination},
    {"headerl", 0, false, Kind::kDestination, kSkippedDestination},
    {"headerr", 0, false, Kind::kDestination, kSkippedDestination},
    {"info", 0, false, Kind::kDestination, kSkippedDestination},
    {"keywords", 0, false, Kind::kDestination, kSkippedDestination},
    {"operator", 0, false, Kind::kDestination, kSkippedDestination},
    {"pict", 0, false, Kind::kDestination, kSkippedDestination},
    {"printim", 0, false, Kind::kDestination, kSkippedDestination},
    {"private1", 0, false, Kind::kDestination, kSkippedDestination},
    {"revtim", 0, false, Kind::kDestination, kSkippedDestination},
    {"rxe", 0, false, Kind::kDestination, kSkippedDestination},
    {"stylesheet", 0, false, Kind::kDestination, kSkippedDestination},
    {"subject", 0, false, Kind::kDestination, kSkippedDestination},
    {"tc", 0, false, Kind::kDestination, kSkippedDestination},
    {"title", 0, false, Kind::kDestination, kSkippedDestination},
    {"txe", 0, false, Kind::kDestination, kSkippedDestination},
    {"xe", 0, false, Kind::kDestination, kSkippedDestination},
    {"{", 0, false, Kind::kCharacter, '{'},
    {"}", 0, false, Kind::kCharacter, '}'},
    {"\\", 0, false, Kind::kCharacter, '\\'},
    {"'", 0, false, Kind::kSpecial, kHexByte},
    {"*", 0, false, Kind::kSpecial, kSkipUnknown},
    {"f", 0, false, Kind::kProperty, kFont},
    {"fs", 0, false, Kind::kProperty, kFontSize},
    {"plain", 0, false, Kind::kProperty, kPlain},
    {"cf", 0, false, Kind::kProperty, kColour},
    {"red", 0, false, Kind::kProperty, kRed},
    {"green", 0, false, Kind::kProperty, kGreen},
    {"blue", 0, false, Kind::kProperty, kBlue},
    {"", 0, false, Kind::kCharacter, 0},
    {"", 0, false, Kind::kCharacter, 0},
    // Underline off, as other writers emit it.
    {"ulnone", 0, true, Kind::kProperty, kUnderline},
};

// The match is exact and case-sensitive. A name that ReadControlWord cleared for being too long is
// turned away at once.
const ControlWord* Find(const char* name) {
  if (name[0] == 0) return nullptr;
  for (const ControlWord& word : kControlWords) {
    if (std::strcmp(word.name, name) == 0) return &word;
  }
  return nullptr;
}

bool IsLetter(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(int c) {
  return c >= '0' && c <= '9';
}

// Returns -1 for anything but a hex digit, which makes Parse fail.
int HexDigit(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr int kMaxNameLetters = 31;
constexpr int kMaxDigits = 19;
// Fits int32_t with either sign, so negating a saturated value cannot overflow.
constexpr int64_t kParameterLimit = 0x7FFFFFFF;

}  // namespace

// Keeps only the pointer, so the bytes must stay valid until Parse has returned. Parse does not
// rewind the input, so each parse needs its own call of this. A null pointer counts as empty
// input.
void RtfReader::OpenText(const uint8_t* bytes, size_t length) {
  bytes_ = bytes;
  length_ = bytes ? length : 0;
  position_ = 0;
  endReported_ = false;
}

int RtfReader::Read() {
  if (position_ >= length_) {
    // Remembered for Unread, because reaching the end does not advance the position.
    endReported_ = true;
    return kEnd;
  }
  return bytes_[position_++];
}

void RtfReader::Unread() {
  // If the input ends in \par, the read after the r reports the end. Stepping back then would
  // bring the r up again as text.
  if (endReported_ || position_ == 0) return;
  --position_;
}

// Returns 0 for complete input and kRtfFailed otherwise. Results of an earlier parse are cleared
// first; runs collected before a failure stay available to NextRun.
int32_t RtfReader::Parse() {
  fontTable_.clear();
  runs_.clear();
  readPosition_ = 0;
  state_ = State{};
  saved_.clear();
  binaryCount_ = 0;
  lastParameter_ = 0;
  hexDigits_ = 0;
  hexValue_ = 0;
  skipUnknown_ = false;
  changed_ = false;
  try {
    for (;;) {
      int c = Read();
      // Input that ends inside an open group is a failure.
      if (c == kEnd) return saved_.empty() ? 0 : kRtfFailed;
      // Tested before everything else, because braces, backslashes and line ends are plain data
      // inside a binary block.
      if (state_.input == Input::kBinary) {
        HandleCharacter(static_cast<uint8_t>(c));
        continue;
      }
      // Line ends in the source only wrap it. Those of the text come from \par.
      if (c == '\r' || c == '\n') continue;
      if (c == '\\') {
        if (!ReadControlWord()) return kRtfFailed;
        continue;
      }
      if (c == '{') {
        if (!PushGroup()) return kRtfFailed;
        continue;
      }
      if (c == '}') {
        if (!PopGroup()) return kRtfFailed;
        continue;
      }
      if (state_.input == Input::kHex) {
        int digit = HexDigit(c);
        if (digit < 0) return kRtfFailed;
        // The first digit is the high one: \'e9 gives 14, then 14 * 16 + 9 = 233.
        hexValue_ = hexValue_ * 16 + digit;
        if (++hexDigits_ == 2) {
          // The pair is used up here: a group closed after it brings back the state of a
          // \' that came before the group, which then reads a pair of its own.
          const int value = hexValue_;
          hexDigits_ = 0;
          hexValue_ = 0;
          state_.input = Input::kNormal;
          HandleCharacter(static_cast<uint8_t>(value));
        }
        continue;
      }
      HandleCharacter(static_cast<uint8_t>(c));
    }
  } catch (const std::bad_alloc&) {
    // Running out of memory is reported like malformed input, so that exception does not reach the
    // caller.
    return kRtfFailed;
  }
}

// Called with the backslash already read. False means the input ended right after the backslash or
// after a minus sign.
bool RtfReader::ReadControlWord() {
  int c = Read();
  if (c == kEnd) return false;
  char name[kMaxNameLetters + 1] = {};
  // Controls such as \{ or \* are one character long and take neither a parameter nor a delimiting
  // space.
  if (!IsLetter(c)) {
    name[0] = static_cast<char>(c);
    return HandleControl(name, false, 0);
  }
  // Letters past the 31st are read but dropped: such a word matches nothing.
  int letters = 0;
  while (IsLetter(c)) {
    if (letters < kMaxNameLetters) name[letters] = static_cast<char>(c);
    ++letters;
    c = Read();
  }
  if (letters > kMaxNameLetters) name[0] = 0;
  bool negative = false;
  if (c == '-') {
    negative = true;
    c = Read();
    if (c == kEnd) return false;
  }
  bool hasParameter = false;
  // Wider than the result, so that a value at the limit can take another digit before it is cut
  // back: 2147483647 * 10 + 9 still fits.
  int64_t value = 0;
  int digits = 0;
  while (IsDigit(c)) {
    // Digits past the 19th are read but add nothing; the value saturates.
    if (digits < kMaxDigits) value = std::min<int64_t>(value * 10 + (c - '0'), kParameterLimit);
    ++digits;
    hasParameter = true;
    c = Read();
  }
  if (hasParameter) lastParameter_ = static_cast<int32_t>(value);
  // One space after a control word belongs to the word and is dropped. Any other character is put
  // back for Parse, so a second space counts as text.
  if (c != ' ') Unread();
  int32_t parameter = static_cast<int32_t>(negative ? -value : value);
  return HandleControl(name, hasParameter, parameter);
}

bool RtfReader::HandleControl(const char* name, bool hasParameter, int32_t parameter) {
  const ControlWord* word = Find(name);
  if (!word) {
    // In {\*\foo text} the \* sets the flag and the unknown foo then skips the rest of the group;
    // PopGroup brings the old destination back. Without \* only the unknown word itself is ignored
    // and the text after it is kept.
    if (skipUnknown_) state_.destination = Destination::kSkipped;
    skipUnknown_ = false;
    return true;
  }
  // A \* covers just the next control word, whether that one is known or not.
  skipUnknown_ = false;
  bool skipped = state_.destination == Destination::kSkipped;
  switch (word->kind) {
    case Kind::kCharacter:
      // Needs no test for skipping, since HandleCharacter drops the byte there itself. \par adds
      // byte 10, \tab byte 9.
      HandleCharacter(static_cast<uint8_t>(word->index));
      break;
    case Kind::kDestination:
      // A destination inside a skipped group must not end the skipping, so a font table nested
      // there is passed over too.
      if (!skipped) {
        state_.destination =
            word->index == kFontTableDestination ? Destination::kFontTable : Destination::kSkipped;
      }
      break;
    case Kind::kProperty: {
      if (skipped) break;
      // A given parameter wins unless the word is marked alwaysDefault, as \qc is: it yields 2
      // whatever number follows.
      int32_t value = (hasParameter && !word->alwaysDefault) ? parameter : word->defaultValue;
      int32_t index = word->index;
      switch (index) {
        case kBold:
          state_.bold = value != 0;
          break;
        case kItalic:
          state_.italic = value != 0;
          break;
        case kUnderline:
          state_.underline = value != 0;
          break;
        case kFont:
          state_.font = value;
          break;
        case kFontSize:
          state_.fontSize = value;
          break;
        case kPlain:
          state_.bold = state_.italic = state_.underline = 0;
          state_.colour = 0;
          break;
        case kColour:
          state_.colour = value;
          break;
        case kRed:
          state_.red = value;
          break;
        case kGreen:
          state_.green = value;
          break;
        case kBlue:
          state_.blue = value;
          break;
        default:
          if (index >= kDocument)
            state_.document[index - kDocument] = value;
          else if (index >= kSection)
            state_.section[index - kSection] = value;
          else
            state_.paragraph[index - kParagraph] = value;
          return true;  // kept only: no new run
      }
      // Set even when the value stays the same, so neighbouring runs can have equal formats.
      changed_ = true;
      break;
    }
    case Kind::kSpecial:
      // Handled in skipped groups as well. Otherwise a brace among the binary bytes would be taken
      // for the start or end of a group.
      if (word->index == kBinary) {
        // The count is at least one byte; bytes are taken one at a time, so a huge count
        // only runs to the end of the input.
        binaryCount_ = std::max<int32_t>(lastParameter_, 1);
        state_.input = Input::kBinary;
      } else if (skipped) {
        // The two digits after \' are then read as ordinary characters and dropped with the rest
        // of the group.
        break;
      } else if (word->index == kHexByte) {
        state_.input = Input::kHex;
        hexDigits_ = 0;
        hexValue_ = 0;
      } else {
        skipUnknown_ = true;
      }
      break;
  }
  return true;
}

void RtfReader::HandleCharacter(uint8_t c) {
  if (state_.input == Input::kBinary) {
    // Counted before the byte is stored: with a count of 1 this byte is still taken and the next
    // one is read normally.
    if (--binaryCount_ <= 0) state_.input = Input::kNormal;
  }
  switch (state_.destination) {
    case Destination::kNormal: {
      // A run is made only when a byte of text arrives, so a series of format words without text
      // leaves no empty runs behind.
      if (changed_ || runs_.empty()) {
        TextRun run;
        // A font number outside the table leaves the run's face at its initial value.
        if (state_.font >= 0 && static_cast<size_t>(state_.font) < fontTable_.size()) {
          const std::string& face = fontTable_[static_cast<size_t>(state_.font)];
          std::memcpy(run.face, face.data(), std::min<size_t>(face.size(), sizeof run.face - 1));
        }
        // The \fs parameter is in half points: 24 gives 12, and 25 also gives 12.
        run.size = state_.fontSize / 2;
        run.bold = state_.bold;
        run.underline = state_.underline;
        run.italic = state_.italic;
        runs_.push_back(std::move(run));
        changed_ = false;
      }
      runs_.back().text.push_back(static_cast<char>(c));
      break;
    }
    case Destination::kFontTable: {
      // Inside the font table, \f picks the entry that the following name goes to. The upper bound
      // keeps a large number from growing the table without limit.
      if (state_.font < 0 || state_.font > kMaxFontNumber) break;
      size_t entry = static_cast<size_t>(state_.font);
      // Grown four entries at a time.
      if (fontTable_.size() <= entry) fontTable_.resize((entry / 4 + 1) * 4);
      // Taken after the resize, which can move the strings.
      std::string& face = fontTable_[entry];
      // The semicolon that closes a name is left out, and bytes past the size of a run's face are
      // dropped.
      if (c != ';' && face.size() < sizeof(TextRun::face) - 1) face.push_back(static_cast<char>(c));
      break;
    }
    case Destination::kSkipped:
      break;
  }
}

bool RtfReader::PushGroup() {
  // Limits how much memory nested braces can take.
  if (saved_.size() >= static_cast<size_t>(kMaxDepth)) return false;
  saved_.push_back(state_);
  // The saved copy keeps the old input state, so a \' still waiting for digits resumes after the
  // group.
  state_.input = Input::kNormal;
  return true;
}

bool RtfReader::PopGroup() {
  // A closing brace without an opening one is a failure.
  if (saved_.empty()) return false;
  state_ = saved_.back();
  saved_.pop_back();
  // The restored formats may differ from those of the last run, so the next text byte starts a new
  // one.
  changed_ = true;
  return true;
}

// Copies the runs out in order. A non-zero *restart goes back to the first run and is then
// cleared, so the same variable can be passed on every call of a loop.
int32_t RtfReader::NextRun(int32_t* restart, TextRun* out) {
  if (restart && *restart) {
    readPosition_ = 0;
    *restart = 0;
  }
  // The same code marks the end of the list and a null out; neither advances the position.
  if (readPosition_ >= runs_.size() || !out) return kRtfFailed;
  *out = runs_[readPosition_++];
  return 0;
}

}  // namespace kelv
