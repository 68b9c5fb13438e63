// kelvane apply on flip, mirror, drop shadow, the gradients, move, size and rotate, with
// and without a selection, with colours, bands and fill choices given the readable way;
// and the errors a user gets for wrong ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>

#include "support/run_command.h"
#include "tests/canvas/filter_setup.h"

namespace kelv::host::module_filters {
namespace {

using test::CommandResult;
using test::RunCommand;
using test::TempDir;

constexpr int32_t kWidth = 40, kHeight = 30;

Pixel64 Opaque(uint8_t red, uint8_t green, uint8_t blue) {
  return Pixel64{Widen(blue), Widen(green), Widen(red), 65535};
}
constexpr Pixel64 kClear{0, 0, 0, 0};

// Four solid quadrants, so that interpolation inside each gives its colour exactly.
Image Quadrants() {
  Image image(kWidth, kHeight);
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      const bool right = x >= kWidth / 2, bottom = y >= kHeight / 2;
      image.at(x, y) = !right && !bottom  ? Opaque(200, 0, 0)
                       : right && !bottom ? Opaque(0, 200, 0)
                       : !right           ? Opaque(0, 0, 200)
                                          : Opaque(200, 200, 0);
    }
  }
  return image;
}

// What the test knows of a run: the picture it gave, the selection (everything when
// none was given) and the picture that came back.
struct Outcome {
  const Image& in;
  const Selection& selection;
  const Image& out;
};

using Check = std::function<void(const Outcome&)>;

struct CliCase {
  const char* name;
  std::vector<std::string> args;  // filter word and options
  const char* select;             // --select value, or null
  bool quadrants;                 // the quadrant picture instead of the varied one
  Check check;
};

void PrintTo(const CliCase& c, std::ostream* out) {
  *out << c.name;
}

// Pixels outside the selection must come back as they went in.
void ExpectUntouchedOutside(const Outcome& o) {
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      if (o.selection.at(x, y) == 0) {
        ASSERT_TRUE(Same(o.out.at(x, y), o.in.at(x, y))) << "outside at " << x << "," << y;
      }
    }
  }
}

// The reference computed in 16 bits and written as 8 bits, as the command writes.
void ExpectNarrowed(const Image& out, const Image& reference) {
  Image narrowed = reference;
  for (Pixel64& p : narrowed.pixels) {
    p = Pixel64{Widen(Narrow(p.blue)), Widen(Narrow(p.green)), Widen(Narrow(p.red)),
                Widen(Narrow(p.alpha))};
  }
  EXPECT_TRUE(SameImage(out, narrowed));
}

Check FlipCheck(bool rows) {
  return
      [rows](const Outcome& o) { ExpectNarrowed(o.out, FlipReference(o.in, o.selection, rows)); };
}

// Move by (3, 2): in the canvas frame y points up, so the content goes 3 right and 2
// down as seen, with a fill for the strip it uncovers on the left (and the top row):
// fill(x, y) gives what the fill makes there.
Check MoveCheck(std::function<Pixel64(const Outcome&, int32_t, int32_t)> fill) {
  return [fill](const Outcome& o) {
    ExpectUntouchedOutside(o);
    for (int32_t y = 0; y < kHeight; ++y) {
      for (int32_t x = 0; x < kWidth; ++x) {
        if (o.selection.at(x, y) == 0) continue;
        const bool uncovered = x < 3 || y == 0;
        if (!uncovered && y < 2) continue;  // the bitmap's edge row repeated
        const Pixel64 expected = uncovered ? fill(o, x, y) : o.in.at(x - 3, y - 2);
        ASSERT_TRUE(Same(o.out.at(x, y), expected))
            << x << "," << y << ": " << Text(o.out.at(x, y)) << " != " << Text(expected);
      }
    }
  };
}

// Every colour channel of a row the same, and rows not darker going up (the gradients
// run along the canvas y, which points up).
void ExpectVerticalRamp(const Outcome& o, int32_t top, int32_t bottom, int32_t left,
                        int32_t right) {
  for (int32_t y = top; y < bottom; ++y) {
    for (int32_t x = left; x < right; ++x) {
      const Pixel64& p = o.out.at(x, y);
      ASSERT_EQ(p.red, p.green) << x << "," << y;
      ASSERT_EQ(p.red, p.blue) << x << "," << y;
      ASSERT_TRUE(Same(p, o.out.at(left, y))) << x << "," << y;
      if (y > top) {
        ASSERT_LE(p.red, o.out.at(x, y - 1).red) << x << "," << y;
      }
    }
  }
}

const CliCase kCliCases[] = {
    {"FlipWhole", {"BMPFlipCF"}, nullptr, false, FlipCheck(true)},
    {"FlipEllipse", {"BMPFlipCF"}, "ellipse:4,3,30,22", false, FlipCheck(true)},
    {"MirrorWhole", {"BMPMirrorCF"}, nullptr, false, FlipCheck(false)},
    {"MirrorRect", {"BMPMirrorCF"}, "rect:10,5,25,20", false, FlipCheck(false)},
    // With everything selected the picture is in front of its whole shadow.
    {"ShadowWhole",
     {"BMPShadowCF", "--set", "2=2"},
     nullptr,
     false,
     [](const Outcome& o) { EXPECT_TRUE(SameImage(o.out, o.in)); }},
    {"ShadowUnderEllipse",
     {"BMPShadowCF", "--set", "0=4", "--set", "1=-3", "--set", "2=2", "--set", "3=#10204080"},
     "ellipse:6,4,24,18",
     false,
     [](const Outcome& o) {
       // Four right and three up as seen (the canvas y points up); the colour's alpha
       // is 0x80.
       const Pixel64 colour{Widen(0x40), Widen(0x20), Widen(0x10), Widen(0x80)};
       ExpectNarrowed(o.out, ShadowReference(o.in, o.selection, 4, 3, 2, colour));
     }},
    {"ShadowPageValuesUnderRect",
     {"BMPShadowCF"},
     "rect:8,14,20,12",
     false,
     [](const Outcome& o) {
       // Ten right and ten down as seen, blur 5, a half-transparent dark grey.
       ExpectNarrowed(o.out, ShadowReference(o.in, o.selection, 10, -10, 5,
                                             Pixel64{16384, 16384, 16384, 32768}));
     }},
    {"MoveWholeTransparent",
     {"BMPMoveCF", "--set", "0=3", "--set", "1=2"},
     nullptr,
     false,
     MoveCheck([](const Outcome&, int32_t, int32_t) { return kClear; })},
    {"MoveRectKeep",
     {"BMPMoveCF", "--set", "0=3", "--set", "1=2", "--fill", "keep"},
     "rect:0,4,20,20",
     false,
     MoveCheck([](const Outcome& o, int32_t x, int32_t y) { return o.in.at(x, y); })},
    {"MoveWholeColour",
     {"BMPMoveCF", "--set", "0=3", "--set", "1=2", "--fill", "color,#ff000080"},
     nullptr,
     false,
     MoveCheck([](const Outcome&, int32_t, int32_t) {
       return Pixel64{0, 0, 65535, Widen(0x80)};
     })},
    {"MoveEllipseReplace",
     {"BMPMoveCF", "--set", "0=3", "--set", "1=2", "--fill", "replace", "--replace-color",
      "00ff00"},
     "ellipse:0,2,36,26",
     false,
     MoveCheck([](const Outcome&, int32_t, int32_t) { return Opaque(0, 255, 0); })},
    {"SizeHalfWithColour",
     {"BMPSizeCF", "--set", "0=50", "--set", "1=50", "--fill", "color,#ff00ff"},
     nullptr,
     false,
     [](const Outcome& o) {
       // About the centre (20, 15) of the canvas frame (y up, canvas row y is picture
       // row 29 - y): output (x, y) shows source (2x - 20, 2y - 15); the fill shows
       // where that falls outside the picture.
       for (int32_t y = 0; y < kHeight; ++y) {
         const int32_t row = FlipRow(y, kHeight);
         for (int32_t x = 0; x < kWidth; ++x) {
           const bool outside = x <= 9 || x >= 31 || y <= 7 || y >= 23;
           if (outside) {
             ASSERT_TRUE(Same(o.out.at(x, row), Opaque(255, 0, 255))) << x << "," << y;
           } else if (x <= 29 && y <= 22) {
             ASSERT_TRUE(Same(o.out.at(x, row), o.in.at(2 * x - 20, FlipRow(2 * y - 15, kHeight))))
                 << x << "," << y;
           }
         }
       }
     }},
    {"SizeDoubleInRect",
     {"BMPSizeCF"},
     "rect:10,10,20,10",
     true,
     [](const Outcome& o) {
       ExpectUntouchedOutside(o);
       // 200 % about (20, 15): the quadrants' meeting point stays; each quadrant grows.
       EXPECT_TRUE(Same(o.out.at(12, 11), Opaque(200, 0, 0)));
       EXPECT_TRUE(Same(o.out.at(27, 11), Opaque(0, 200, 0)));
       EXPECT_TRUE(Same(o.out.at(12, 18), Opaque(0, 0, 200)));
       EXPECT_TRUE(Same(o.out.at(27, 18), Opaque(200, 200, 0)));
     }},
    {"RotateHalfTurn",
     {"BMPRotateCF", "--set", "0=180"},
     nullptr,
     true,
     [](const Outcome& o) {
       // Each quadrant's inside takes the opposite quadrant's colour.
       EXPECT_TRUE(Same(o.out.at(5, 5), Opaque(200, 200, 0)));
       EXPECT_TRUE(Same(o.out.at(34, 5), Opaque(0, 0, 200)));
       EXPECT_TRUE(Same(o.out.at(5, 24), Opaque(0, 200, 0)));
       EXPECT_TRUE(Same(o.out.at(34, 24), Opaque(200, 0, 0)));
     }},
    {"RotateEllipseZoomed",
     {"BMPRotateCF", "--set", "0=90", "--set", "1=50", "--fill", "replace", "--replace-color",
      "0000ff"},
     "ellipse:5,0,30,30",
     true,
     [](const Outcome& o) {
       ExpectUntouchedOutside(o);
       // A quarter turn at half size about (20, 15) of the canvas frame: output
       // (20 + dx, 15 + dy) shows source (20 + 2 dy, 15 - 2 dx) with y pointing up, a
       // counter-clockwise turn as seen: the top right quadrant comes to the top left.
       EXPECT_TRUE(Same(o.out.at(17, 13), Opaque(0, 200, 0)));
       EXPECT_TRUE(Same(o.out.at(23, 13), Opaque(200, 200, 0)));
       EXPECT_TRUE(Same(o.out.at(17, 17), Opaque(200, 0, 0)));
       EXPECT_TRUE(Same(o.out.at(23, 17), Opaque(0, 0, 200)));
       // Near the top the source lies off the picture: the replace colour.
       ASSERT_EQ(o.selection.at(20, 1), 255);
       EXPECT_TRUE(Same(o.out.at(20, 1), Opaque(0, 0, 255))) << Text(o.out.at(20, 1));
     }},
    {"LinearTwoBandsWhole",
     {"BMPLinearGradCF", "--band", "1=#000000", "--band", "2=#ffffff"},
     nullptr,
     false,
     [](const Outcome& o) {
       // The first band at the bottom (canvas y 0), the last at the top.
       ExpectVerticalRamp(o, 0, kHeight, 0, kWidth);
       EXPECT_TRUE(Same(o.out.at(0, kHeight - 1), Opaque(0, 0, 0)));
       EXPECT_TRUE(Same(o.out.at(0, 0), Opaque(255, 255, 255)));
     }},
    {"LinearFourBandsInRect",
     {"BMPLinearGradCF", "--band", "1=#000000", "--band", "4=#ffffff", "--set", "6=#404040",
      "--set", "10=#a0a0a0"},
     "rect:5,2,30,26",
     false,
     [](const Outcome& o) {
       ExpectUntouchedOutside(o);
       ExpectVerticalRamp(o, 2, 28, 5, 35);
       EXPECT_TRUE(Same(o.out.at(5, 27), Opaque(0, 0, 0)));
       EXPECT_TRUE(Same(o.out.at(34, 2), Opaque(255, 255, 255)));
     }},
    {"EllipticalWhole",
     {"BMPEllipticalGradCF", "--band", "1=#ffffff", "--band", "2=#000000"},
     nullptr,
     false,
     [](const Outcome& o) {
       // The centre of the bounds, canvas (20, 15) or picture row 14, has band 1's
       // colour, the far corners the last band's.
       EXPECT_TRUE(Same(o.out.at(20, 14), Opaque(255, 255, 255)));
       EXPECT_TRUE(Same(o.out.at(0, 0), Opaque(0, 0, 0)));
       EXPECT_TRUE(Same(o.out.at(kWidth - 1, kHeight - 1), Opaque(0, 0, 0)));
       EXPECT_GT(o.out.at(20, 14).red, o.out.at(24, 14).red);
     }},
    {"EllipticalHalfTransparentInEllipse",
     {"BMPEllipticalGradCF", "--band", "1=#ff000080", "--band", "2=#ff000080"},
     "ellipse:0,0,40,30",
     false,
     [](const Outcome& o) {
       ExpectUntouchedOutside(o);
       // Half-transparent red paint over the picture where fully selected.
       const Pixel64 paint{0, 0, 65535, Widen(0x80)};
       const Pixel64 expected = PaintOver(o.in.at(20, 15), paint, paint.alpha, 65535 - paint.alpha);
       EXPECT_TRUE(Same(o.out.at(20, 15),
                        Pixel64{Widen(Narrow(expected.blue)), Widen(Narrow(expected.green)),
                                Widen(Narrow(expected.red)), 65535}))
           << Text(o.out.at(20, 15));
     }},
};

class ApplyCli : public testing::TestWithParam<CliCase> {
 protected:
  CommandResult Run(std::vector<std::string> args) {
    args.insert(args.begin(), "apply");
    return RunCommand(KELV_KELVANE_PATH, args, {"KELVANE_REGISTRY=" + dir_.file("registry.db")});
  }
  std::string Write(const Image& image, const std::string& name) {
    std::string error;
    EXPECT_TRUE(WritePngImage(dir_.file(name), image, error)) << error;
    return dir_.file(name);
  }
  TempDir dir_;
};

TEST_P(ApplyCli, RunsTheFilterAsTheSettingsSay) {
  const CliCase& c = GetParam();
  const Image in = c.quadrants ? Quadrants() : Picture(kWidth, kHeight, true);
  std::vector<std::string> args = {c.args[0], Write(in, "in.png"), dir_.file("out.png")};
  args.insert(args.end(), c.args.begin() + 1, c.args.end());
  Selection selection = Selection::Everything(kWidth, kHeight);
  if (c.select) {
    args.push_back("--select");
    args.push_back(c.select);
    std::string error;
    ASSERT_TRUE(ParseSelection(c.select, kWidth, kHeight, selection, error)) << error;
  }
  const CommandResult r = Run(args);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("applied ", 0), 0u) << r.out;
  EXPECT_EQ(r.err.find("kelvane:"), std::string::npos) << r.err;
  Image out;
  std::string error;
  ASSERT_TRUE(ReadPngImage(dir_.file("out.png"), out, error)) << error;
  ASSERT_EQ(out.width, kWidth);
  ASSERT_EQ(out.height, kHeight);
  c.check(Outcome{in, selection, out});
}

INSTANTIATE_TEST_SUITE_P(Cases, ApplyCli, testing::ValuesIn(kCliCases),
                         [](const testing::TestParamInfo<CliCase>& info) {
                           return std::string(info.param.name);
                         });

class ApplyCliErrors : public ApplyCli {};

TEST_F(ApplyCliErrors, WrongBandsFillsAndColoursAreRefusedClearly) {
  const std::string in = Write(Picture(8, 6, true), "in.png");
  const std::string out = dir_.file("out.png");
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"BMPLinearGradCF", in, out, "--band", "0=#ff0000"},
       "Linear Gradient: --band: the bands are numbered 1 to 16, not 0"},
      {{"BMPLinearGradCF", in, out, "--band", "17=#ff0000"}, "numbered 1 to 16, not 17"},
      {{"BMPLinearGradCF", in, out, "--band", "2=red"},
       "--band 2: a colour is RRGGBB or RRGGBBAA in hexadecimal, not 'red'"},
      {{"BMPLinearGradCF", in, out, "--band", "first"}, "--band takes K=#RRGGBB[AA]"},
      {{"BMPLinearGradCF", in, out, "--band"}, "--band needs a value"},
      {{"BMPMoveCF", in, out, "--band", "1=#ff0000"},
       "Move: --band: the plug-in has no colour bands (only the gradients have)"},
      {{"BMPMoveCF", in, out, "--fill", "tile"},
       "Move: --fill: the fill choice offers transparent (0), keep (1), color (2), replace (3), "
       "wrap (4), not tile (5)"},
      {{"BMPRotateCF", in, out, "--fill", "wrap"},
       "the fill choice offers transparent (0), keep (1), color (2), replace (3), tile (5), "
       "not wrap (4)"},
      {{"BMPSizeCF", in, out, "--fill", "sideways"}, "--fill takes MODE[,#RRGGBB[AA]]"},
      {{"BMPSizeCF", in, out, "--fill", "color,#12345"}, "--fill: a colour is RRGGBB"},
      {{"BMPFlipCF", in, out, "--fill", "keep"}, "Flip: --fill: it has no fill choice"},
      {{"BMPShadowCF", in, out, "--fill", "keep"}, "Drop Shadow: --fill: it has no fill choice"},
      {{"BMPShadowCF", in, out, "--set", "5=#ff0000"},
       "Drop Shadow: setting 'blue' (5) starts no colour: a colour takes four settings"},
      {{"BMPShadowCF", in, out, "--set", "1=#ff0000"},
       "setting 'vertical' (1) starts no colour: setting 'blur' (2) is not a whole number"},
      {{"BMPMoveCF", in, out, "--set", "0=#ff0000"},
       "setting 'horizontal' (0) takes a whole number from -4000 to 4000, not '65535' (the red of "
       "#ff0000ff)"},
      {{"BMPShadowCF", in, out, "--set", "3=#ff00zz"}, "setting 'red' (3): a colour is RRGGBB"},
      {{"BMPLinearGradCF", in, out, "--set", "64=#ffffff"},
       "setting 'angle' (66) is not a whole number"},
      {{"BMPRotateCF", in, out, "--set", "0=-5"},
       "setting 'angle' (0) takes a number from 0 to 7200, not '-5'"},
  };
  for (const Case& c : cases) {
    const CommandResult r = Run(c.args);
    const std::string shown = c.args.back();
    EXPECT_EQ(r.status, 1) << shown << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << shown << ": " << r.err;
    // One line of error (a leak checker may add its own report after it).
    const std::string first = r.err.substr(0, r.err.find('\n'));
    EXPECT_EQ(first.rfind("kelvane: ", 0), 0u) << r.err;
    EXPECT_NE(first.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("kelvane:", first.size()), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
}

TEST_F(ApplyCliErrors, HelpExplainsTheReadableSettings) {
  const CommandResult r = Run({"--help"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The text is filled to the terminal's width: line breaks and indents fall anywhere.
  std::string text;
  for (char c : r.out) {
    if (!std::isspace(static_cast<unsigned char>(c)))
      text += c;
    else if (!text.empty() && text.back() != ' ')
      text += ' ';
  }
  for (const char* expected :
       {"--set INDEX=#RRGGBB[AA]", "--band K=#RRGGBB[AA]", "--fill MODE[,#RRGGBB[AA]]",
        "transparent (0), keep (1), color (2), replace (3), wrap (4)", "--replace-color"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected;
  }
  const CommandResult usage = Run({"BMPFlipCF"});
  EXPECT_EQ(usage.status, 1);
  // The usage line fits 80 columns and says where the options are explained.
  EXPECT_NE(usage.err.find("kelvane help apply"), std::string::npos) << usage.err;
  EXPECT_LE(usage.err.find('\n'), 80u) << usage.err;
}

}  // namespace
}  // namespace kelv::host::module_filters
