// RtfReader: turns the text tool's RTF into TextRun records (text with one font, size and
// style), recognising a fixed table of control words and ignoring the rest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kelv {

// One stretch of text with unchanged character properties. A paragraph end is a line
// feed (10) in the text.
struct TextRun {
  std::string text;    // bytes of the text's code page
  char face[32] = {};  // from the font table; empty when the font number has no entry
  int32_t size = 0;    // points: the half-point size divided by 2, toward zero
  int32_t bold = 0;
  int32_t underline = 0;
  int32_t italic = 0;
};

// Framework status of a failed parse or of the end of the runs.
constexpr int32_t kRtfFailed = 0x40002;

class RtfReader {
 public:
  // Reads from memory; the bytes must outlive Parse.
  void OpenText(const uint8_t* bytes, size_t length);
  // Empties the font table and the runs, then reads the whole input. Returns 0, or
  // kRtfFailed for an unbalanced brace, a bad hexadecimal digit, an input that ends inside
  // a control word or a group, or groups nested too deep; the runs read so far remain.
  int32_t Parse();
  // A nonzero *restart rewinds to the first run and is cleared; then copies the run at
  // the read position and advances (0), or returns kRtfFailed when no run is left.
  int32_t NextRun(int32_t* restart, TextRun* out);

  const std::vector<TextRun>& Runs() const { return runs_; }

  // The deepest group nesting accepted; a deeper group fails the parse.
  static constexpr int kMaxDepth = 10000;
  // Font numbers that get a font table entry (others give an empty face).
  static constexpr int32_t kMaxFontNumber = 65535;

  enum class Input : uint8_t { kNormal, kBinary, kHex };
  enum class Destination : uint8_t { kNormal, kSkipped, kFontTable };

  // Everything a group saves and restores.
  struct State {
    uint8_t bold = 0;
    uint8_t italic = 0;
    uint8_t underline = 0;
    int32_t font = 0;
    int32_t fontSize = 24;  // half-points
    int32_t colour = 0;
    int32_t red = 0;
    int32_t green = 0;
    int32_t blue = 0;
    // Paragraph, section and document properties: kept and restored, used by nothing.
    int32_t paragraph[4] = {};
    int32_t section[5] = {};
    int32_t document[9] = {};
    Destination destination = Destination::kNormal;
    Input input = Input::kNormal;
  };

 private:
  static constexpr int kEnd = -1;

  int Read();
  void Unread();
  bool ReadControlWord();
  bool HandleControl(const char* name, bool hasParameter, int32_t parameter);
  void HandleCharacter(uint8_t c);
  bool PushGroup();
  bool PopGroup();

  const uint8_t* bytes_ = nullptr;
  size_t length_ = 0;
  size_t position_ = 0;
  bool endReported_ = false;

  State state_;
  std::vector<State> saved_;
  int32_t binaryCount_ = 0;
  int32_t lastParameter_ = 0;
  int hexDigits_ = 0;
  int hexValue_ = 0;
  bool skipUnknown_ = false;
  bool changed_ = false;
  std::vector<std::string> fontTable_;
  std::vector<TextRun> runs_;
  size_t readPosition_ = 0;
};

}  // namespace kelv
