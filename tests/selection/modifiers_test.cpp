// Feather, expand and contract against references written from their definitions, the
// documented edge cases, bad input, cancellation and progress.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "selection/feather.h"
#include "selection/selection_modifier.h"
#include "tests/selection/modifier_driver.h"

namespace kelv::test {
namespace {

// Selections to work on, 40 x 30, each with something the modifiers treat differently.
host::Selection Shape(const std::string& name) {
  host::Selection s(40, 30);
  if (name == "disc") {
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x)
        if ((x - 18) * (x - 18) + (y - 14) * (y - 14) < 64) s.set(x, y, 255);
  } else if (name == "soft") {
    // Grey values in a ramp, and a hole.
    for (int y = 6; y < 22; ++y)
      for (int x = 5; x < 33; ++x) s.set(x, y, static_cast<uint8_t>(x * 7 + y));
    // The ramp runs from 5 * 7 + 6 = 41 to 32 * 7 + 21 = 245, so no value wraps in a byte. This
    // pixel would otherwise be 117.
    s.set(15, 12, 0);
  } else if (name == "border") {
    // Touching the mask's edges, so the work reaches past them.
    for (int y = 0; y < 7; ++y)
      for (int x = 30; x < 40; ++x) s.set(x, y, 200);
    // The lone corner pixel stretches the shape's extent over the whole mask, although most of it
    // is empty.
    s.set(0, 29, 255);
  } else if (name == "strip") {
    for (int y = 3; y < 27; ++y)
      for (int x = 10; x < 13; ++x) s.set(x, y, 255);
  }
  // An unknown name falls through every branch and gives an empty selection, so a new shape needs
  // its own branch above.
  return s;
}

// One run of each reference test: the name picks a branch of Shape, and the amount is the radius
// passed to both the modifier and the reference.
struct Case {
  const char* shape;
  int32_t amount;
};

// Amount 0 must change nothing, as the disc is then its centre alone and the kernel a single
// weight. The large amounts outgrow the shapes: the disc fills rows 7 to 21, so a radius of 12
// reaches above row 0.
const Case kCases[] = {{"disc", 0},  {"disc", 1},   {"disc", 3},   {"soft", 2},
                       {"soft", 5},  {"border", 1}, {"border", 4}, {"strip", 1},
                       {"strip", 2}, {"disc", 12},  {"soft", 9},   {"border", 15}};

class ModifierReference : public testing::TestWithParam<Case> {};

// Builds names such as "disc12". gtest needs them unique within the suite, so the same shape and
// amount must not be listed twice in kCases.
std::string CaseName(const testing::TestParamInfo<Case>& info) {
  return std::string(info.param.shape) + std::to_string(info.param.amount);
}

TEST_P(ModifierReference, ExpandIsTheDilationByTheDisc) {
  host::Selection selection = Shape(GetParam().shape);
  // The reference is computed before Apply, which changes this same selection in place.
  const Mask want = Morph(ReadMask(selection), GetParam().amount, true);
  Modifier expand(CreateSELExpand);
  ASSERT_TRUE(expand);
  ASSERT_EQ(expand.SetAmount(GetParam().amount), S_OK);
  ASSERT_EQ(expand->Apply(&selection), S_OK);
  EXPECT_TRUE(SameMask(ReadMask(selection), want));
}

TEST_P(ModifierReference, ContractIsTheErosionByTheDisc) {
  host::Selection selection = Shape(GetParam().shape);
  // Pixels beyond the mask count as 0, so coverage at an edge is eroded too. In "border" with
  // amount 1, (39, 0) has (40, 0) as a neighbour and drops from 200 to 0.
  const Mask want = Morph(ReadMask(selection), GetParam().amount, false);
  Modifier contract(CreateSELContract);
  ASSERT_TRUE(contract);
  ASSERT_EQ(contract.SetAmount(GetParam().amount), S_OK);
  ASSERT_EQ(contract->Apply(&selection), S_OK);
  EXPECT_TRUE(SameMask(ReadMask(selection), want));
}

TEST_P(ModifierReference, FeatherIsTheSeparableIntegerBlur) {
  host::Selection selection = Shape(GetParam().shape);
  RECT bounds;
  // The reference blurs only around these bounds, so they are taken before Apply can widen the
  // covered area.
  ASSERT_EQ(selection.GetBounds(&bounds), S_OK);
  const Mask want = Feather(ReadMask(selection), bounds, GetParam().amount);
  Modifier feather(CreateSELFeather);
  ASSERT_TRUE(feather);
  ASSERT_EQ(feather.SetAmount(GetParam().amount), S_OK);
  ASSERT_EQ(feather->Apply(&selection), S_OK);
  EXPECT_TRUE(SameMask(ReadMask(selection), want));
}

INSTANTIATE_TEST_SUITE_P(Shapes, ModifierReference, testing::ValuesIn(kCases), CaseName);

TEST(FeatherKernel, DocumentedWeights) {
  EXPECT_EQ(FeatherKernel(0), (std::vector<int32_t>{47}));  // leaves the mask as it is
  // For r = 1, G is 1.5. Entry 0 gives 255 exp(-1.69) = 47.05, cut to 47; entries 1 and 2 lie 0.5
  // on either side of G and both give 211. The kernel is therefore not symmetric about its middle
  // entry.
  EXPECT_EQ(FeatherKernel(1), (std::vector<int32_t>{47, 211, 211}));
  EXPECT_EQ(FeatherKernel(2).size(), 5u);
}

TEST(Disc, RadiusOneIsACrossAndRadiusTwoTakesTheDiagonals) {
  // Entries (i + r) * (2r + 1) + (j + r).
  EXPECT_EQ(MakeDisc(0), (std::vector<uint8_t>{255}));
  EXPECT_EQ(MakeDisc(1), (std::vector<uint8_t>{0, 255, 0, 255, 255, 255, 0, 255, 0}));
  const std::vector<uint8_t> two = MakeDisc(2);
  EXPECT_EQ(two[1 * 5 + 1], 255);  // (-1, -1): sqrt 2 - 0.1 < 2
  EXPECT_EQ(two[0 * 5 + 1], 0);    // (-2, -1): sqrt 5 - 0.1 >= 2
  EXPECT_EQ(two[0 * 5 + 2], 255);  // (-2, 0)
}

TEST(Expand, OnePixelGrowsIntoTheDisc) {
  for (int32_t r : {1, 2}) {
    host::Selection selection(20, 20);
    // The pixel is far enough from the edges that neither disc is cut off, so the counts are those
    // of whole discs.
    selection.set(10, 10, 255);
    Modifier expand(CreateSELExpand);
    ASSERT_EQ(expand.SetAmount(r), S_OK);
    ASSERT_EQ(expand->Apply(&selection), S_OK);
    int covered = 0;
    for (uint8_t v : selection.mask()) covered += v == 255;
    // Radius 2: the centre, (+-1, 0), (0, +-1), (+-1, +-1), (+-2, 0) and (0, +-2).
    EXPECT_EQ(covered, r == 1 ? 5 : 13) << "radius " << r;
  }
}

TEST(Contract, AStripNarrowerThanTheDiscGoes) {
  host::Selection selection = Shape("strip");  // 3 wide: 2r + 1 > 3 from r = 2
  Modifier contract(CreateSELContract);
  // Even from the middle column, x = 11, radius 2 reaches x = 9 and x = 13, which are both 0, so
  // no pixel of the strip survives.
  ASSERT_EQ(contract.SetAmount(2), S_OK);
  ASSERT_EQ(contract->Apply(&selection), S_OK);
  for (uint8_t v : selection.mask()) ASSERT_EQ(v, 0);
}

TEST(Modifiers, AnEmptySelectionStaysEmpty) {
  for (CreateFunction create : {CreateSELFeather, CreateSELExpand, CreateSELContract}) {
    host::Selection selection(16, 9);
    Modifier modifier(create);
    ASSERT_EQ(modifier.SetAmount(3), S_OK);
    // Having nothing selected is a success, unlike a failing GetBounds, whose error is returned.
    EXPECT_EQ(modifier->Apply(&selection), S_OK);
    for (uint8_t v : selection.mask()) ASSERT_EQ(v, 0);
  }
}

TEST(Modifiers, AmountsBeyondTheLimitAreHeldToIt) {
  // Without a stored limit the limit is 100: an amount of 5000 works as 100.
  host::Selection a(12, 12), b(12, 12);
  a.set(6, 6, 255);
  b.set(6, 6, 255);
  Modifier big(CreateSELExpand), limit(CreateSELExpand);
  // The record's own maximum is raised along with the amount, so 5000 lies inside the range that
  // the record states.
  ASSERT_EQ(big.SetAmount(5000, 5000), S_OK);
  ASSERT_EQ(limit.SetAmount(100), S_OK);
  ASSERT_EQ(big->Apply(&a), S_OK);
  ASSERT_EQ(limit->Apply(&b), S_OK);
  EXPECT_EQ(a.mask(), b.mask());
  // A negative amount works as 0: nothing changes.
  host::Selection c = Shape("soft");
  // The ramp and its hole make even a blur of radius 1 visible in the comparison.
  const std::vector<uint8_t> before = c.mask();
  Modifier negative(CreateSELFeather);
  ASSERT_EQ(negative.SetAmount(-4), S_OK);
  ASSERT_EQ(negative->Apply(&c), S_OK);
  EXPECT_EQ(c.mask(), before);
}

TEST(Modifiers, NullSelectionAndFailingBounds) {
  // A selection whose bounds cannot be read. Only reads and writes of the mask are counted, so
  // calls to the other methods do not affect the check.
  struct NoBounds final : ISelectionMask {
    HRESULT STDMETHODCALLTYPE IsActive() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SelectionReserved1() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetMask(PixelRequest*) override {
      ++calls;
      return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PutMask(PixelRequest*, int32_t) override {
      ++calls;
      return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SelectionReserved4() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetBounds(RECT*) override { return E_FAIL; }
    HRESULT STDMETHODCALLTYPE Progress(float) override { return S_OK; }
    int calls = 0;
  };
  for (CreateFunction create : {CreateSELFeather, CreateSELExpand, CreateSELContract}) {
    Modifier modifier(create);
    NoBounds selection;
    // The error from GetBounds must come back unchanged and before any mask access. No amount is
    // set here, so Apply also has to cope with a modifier that never received settings.
    EXPECT_EQ(modifier->Apply(&selection), E_FAIL);
    EXPECT_EQ(selection.calls, 0) << "nothing read or written";
    EXPECT_EQ(modifier->Apply(nullptr), E_POINTER);
  }
}

TEST(Feather, ProgressRisesAndCancellingLeavesTheMask) {
  host::Selection selection = Shape("disc");
  const std::vector<uint8_t> before = selection.mask();
  std::vector<float> seen;
  selection.SetProgressHandler([&](float f) {
    seen.push_back(f);
    // Returning false cancels. The size is tested after the push, so the tenth report is the one
    // refused.
    return seen.size() < 10;
  });
  Modifier feather(CreateSELFeather);
  ASSERT_EQ(feather.SetAmount(4), S_OK);
  EXPECT_EQ(feather->Apply(&selection), E_ABORT);
  EXPECT_EQ(selection.mask(), before) << "the mask is only written at the end";
  // Exactly ten reports means that none followed the refusal.
  ASSERT_EQ(seen.size(), 10u);
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]);
  // Uncancelled: both passes report, ending below 1.
  seen.clear();
  selection.SetProgressHandler([&](float f) {
    seen.push_back(f);
    return true;
  });
  // The same modifier and selection serve again: the amount of 4 is still set, and the cancelled
  // run left the mask as it was.
  ASSERT_EQ(feather->Apply(&selection), S_OK);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), 0.0f);
  // The last report falls in the upper half of the range but short of 1, so a caller must take
  // completion from Apply's result and not wait for 1.0.
  EXPECT_GE(seen.back(), 0.5f);
  EXPECT_LT(seen.back(), 1.0f);
}

}  // namespace
}  // namespace kelv::test
