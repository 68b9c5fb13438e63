// LayoutRule: the solver on measured rules, and a page that applies its rules at WM_SIZE.
#include "ui/layout_rule.h"

#include <gtest/gtest.h>

#include <vector>

#include "page_test_support.h"
#include "ui/option_page.h"

namespace kelv {
namespace {

// Measured inwards from the page's side of the same name: a right edge with distance 7 on a page
// 100 wide lies at 93.
LayoutEdge Page(int32_t distance) {
  return {kEdgeAttached, kReferencePage, distance, 0};
}
// Touches the facing side of the other control: a left edge counts from that control's right side,
// a top edge from its bottom.
LayoutEdge Attached(int32_t id, int32_t distance) {
  return {kEdgeAttached, id, distance, 0};
}
// Takes the same side of the other control, left from left or top from top, plus the distance.
LayoutEdge Aligned(int32_t id, int32_t distance) {
  return {kEdgeAligned, id, distance, 0};
}
// The size travels in the reference member, not in the distance. The edge is found from the
// opposite one, so a left of 4 and an extent of 40 give a right of 44.
LayoutEdge Extent(int32_t extent) {
  return {kEdgeExtent, extent, 0, 0};
}
// Here the width goes in the distance member, unlike Extent. The centring test gives it to the
// left and the right edge alike.
LayoutEdge Centre(int32_t extent) {
  return {kEdgeAttached, kReferenceCentre, extent, 0};
}

LayoutRule Rule(int32_t id, LayoutEdge left, LayoutEdge top, LayoutEdge right, LayoutEdge bottom,
                int32_t flags = 0, int32_t priority = 0, int32_t width = 0, int32_t height = 0) {
  // Zero initialisation clears the result and the visible flag too, so what a test reads there was
  // put there by the solver.
  LayoutRule rule{};
  rule.controlId = id;
  rule.collapsePriority = priority;
  rule.width = width;
  rule.height = height;
  rule.left = left;
  rule.top = top;
  rule.right = right;
  rule.bottom = bottom;
  rule.flags = flags;
  return rule;
}

RECT ResultOf(const LayoutRule& rule) {
  return RECT{rule.result[0], rule.result[1], rule.result[2], rule.result[3]};
}

// Takes the caller's line, because a failure raised in here would otherwise name only this helper.
void ExpectRect(const LayoutRule& rule, RECT expected, int line) {
  RECT got = ResultOf(rule);
  EXPECT_TRUE(got.left == expected.left && got.top == expected.top && got.right == expected.right &&
              got.bottom == expected.bottom)
      << "line " << line << ": rule " << rule.controlId << " at " << got.left << "," << got.top
      << "-" << got.right << "," << got.bottom;
}

// Enough for rules that give plain numbers. Values taken from the template, and the fallback for
// circular references, need a filled measure.
LayoutMeasure NoMeasure() {
  return LayoutMeasure{};
}

// Control ids 0 and 1 would read as the page and as centring, so rules use larger ids.
TEST(LayoutRuleTest, EdgesAttachedToThePageKeepTheirDistancesAtEverySize) {
  std::vector<LayoutRule> rules = {Rule(10, Page(5), Page(6), Page(7), Page(8))};
  // The same rules are solved again for each size, so a solution must come from the edges and not
  // from the previous result. At 20 x 20 the rectangle is 5, 6, 13, 12.
  for (SIZE size : {SIZE{100, 80}, SIZE{300, 40}, SIZE{20, 20}}) {
    SolveLayout(rules, size.cx, size.cy, NoMeasure());
    ExpectRect(rules[0], {5, 6, size.cx - 7, size.cy - 8}, __LINE__);
  }
}

TEST(LayoutRuleTest, ExtentAttachedAndAlignedEdgesFollowTheirReferences) {
  std::vector<LayoutRule> rules = {
      // a label of width 40 at the left, an edit attached to its right filling the rest
      Rule(101, Page(4), Page(4), Extent(40), Extent(14)),
      Rule(102, Attached(101, 3), Aligned(101, 0), Page(4), Extent(14)),
      // a box under both, aligned with the label's left and the edit's right
      Rule(103, Aligned(101, 0), Attached(102, 6), Aligned(102, 0), Page(4)),
  };
  // Rule 102 starts at 44 + 3 = 47 and ends at 200 - 4 = 196. Rule 103 starts below it at 18 + 6 =
  // 24 and ends at 100 - 4 = 96.
  SolveLayout(rules, 200, 100, NoMeasure());
  ExpectRect(rules[0], {4, 4, 44, 18}, __LINE__);
  ExpectRect(rules[1], {47, 4, 196, 18}, __LINE__);
  ExpectRect(rules[2], {4, 24, 196, 96}, __LINE__);
}

TEST(LayoutRuleTest, CentredControlsStayCentredAndNeverStartLeftOfZero) {
  std::vector<LayoutRule> rules = {Rule(101, Centre(60), Page(0), Centre(60), Extent(10))};
  // The left edge is (200 - 60) / 2 = 70.
  SolveLayout(rules, 200, 50, NoMeasure());
  ExpectRect(rules[0], {70, 0, 130, 10}, __LINE__);
  // Centring would give (40 - 60) / 2 = -10. The left edge is held to 0 and the control keeps its
  // full width of 60, so it runs past the page on the right.
  SolveLayout(rules, 40, 50, NoMeasure());
  ExpectRect(rules[0], {0, 0, 60, 10}, __LINE__);
}

TEST(LayoutRuleTest, NarrowPagesCollapseControlsByPriorityAndShowThemAgain) {
  // Three controls in a row, each 50 wide with 5 between: the two labels may collapse,
  // label 101 first (higher priority), the field never.
  constexpr int32_t kCount = kCountWidth;
  // Only widths are counted here. Priority 0 marks a control that stays, and among the others the
  // higher number goes first.
  std::vector<LayoutRule> rules = {
      Rule(101, Page(5), Page(0), Extent(50), Extent(10), kCount, 2, 50),
      Rule(102, Attached(101, 5), Page(0), Extent(50), Extent(10), kCount, 1, 50),
      Rule(103, Attached(102, 5), Page(0), Extent(50), Extent(10), kCount, 0, 50),
  };
  struct Step {
    int width;
    int visible[3];
    int32_t fieldLeft;
  };
  // The steps run in this order on one set of rules, so the last one proves that collapsed
  // controls return. At 150 the row without label 101 needs 5 + 50 + 5 + 50 = 110 and fits; at 90
  // it does not, so 102 goes too.
  const Step steps[] = {
      {200, {1, 1, 1}, 115},  // 165 needed: everything fits
      {150, {0, 1, 1}, 60},   // label 1 goes first, its place closes up
      {90, {0, 0, 1}, 5},     // then label 2
      {30, {0, 0, 1}, 5},     // the field stays; the container keeps its minimum
      {200, {1, 1, 1}, 115},  // growing shows them again
  };
  for (const Step& step : steps) {
    SIZE used = SolveLayout(rules, step.width, 20, NoMeasure());
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(rules[i].visible, step.visible[i]) << "width " << step.width << " rule " << i;
    }
    EXPECT_EQ(rules[2].result[0], step.fieldLeft) << "width " << step.width;
    // At width 30 the returned size is larger than the page that was asked for, since the field
    // cannot collapse.
    EXPECT_GE(used.cx, 55) << "width " << step.width;  // the field's 5 + 50
  }
}

TEST(LayoutRuleTest, CircularReferencesKeepTheTemplateRectangle) {
  LayoutMeasure measure;
  // These rectangles are the fallback: each rule waits for the other's right side, so neither left
  // edge can be worked out.
  measure.controls = {{101, RECT{10, 10, 40, 20}}, {102, RECT{50, 10, 80, 20}}};
  std::vector<LayoutRule> rules = {
      Rule(101, Attached(102, 0), Page(10), Extent(30), Extent(10)),
      Rule(102, Attached(101, 0), Page(10), Extent(30), Extent(10)),
  };
  SolveLayout(rules, 100, 100, measure);
  ExpectRect(rules[0], {10, 10, 40, 20}, __LINE__);
  ExpectRect(rules[1], {50, 10, 80, 20}, __LINE__);
}

TEST(LayoutRuleTest, SpecialValuesComeFromTheTemplate) {
  LayoutMeasure measure;
  measure.templateWidth = 160;
  measure.templateHeight = 100;
  measure.unit = 13;
  measure.controls = {{101, RECT{8, 6, 68, 26}}, {102, RECT{72, 6, 150, 26}}};
  std::vector<LayoutRule> rules = {
      Rule(101, Page(kFromTemplate), Page(kFromTemplate), Extent(kFromTemplate),
           Extent(kFromTemplate), kCountWidth, 0, kFromTemplate, kFromTemplate),
      Rule(102, Attached(101, kFromTemplate), Aligned(101, kHalfUnit), Page(kFromTemplate),
           Extent(kOneUnit)),
  };
  // Replaces the special values inside the rules by plain numbers, which the checks below read
  // before anything is solved.
  ResolveLayoutSpecials(rules, measure);
  EXPECT_EQ(rules[0].width, 60);
  EXPECT_EQ(rules[0].height, 20);
  EXPECT_EQ(rules[0].left.distance, 8);
  EXPECT_EQ(rules[0].top.distance, 6);
  // An extent taken from the template is the control's own width, 68 - 8, and is written to the
  // reference member.
  EXPECT_EQ(rules[0].right.reference, 60);
  EXPECT_EQ(rules[1].left.distance, 4);    // 72 - 68
  // The half is rounded down: 13 / 2 = 6.
  EXPECT_EQ(rules[1].top.distance, 6);     // half of 13
  EXPECT_EQ(rules[1].right.distance, 10);  // 160 - 150
  EXPECT_EQ(rules[1].bottom.reference, 13);
  SolveLayout(rules, 300, 100, measure);
  ExpectRect(rules[0], {8, 6, 68, 26}, __LINE__);
  // Left is 68 + 4 = 72, top is 6 + 6 = 12, right is 300 - 10 = 290 and bottom is 12 + 13 = 25.
  ExpectRect(rules[1], {72, 12, 290, 25}, __LINE__);
}

// --- a page with rules ----------------------------------------------------------------

constexpr int kLabel = 1001;
constexpr int kEdit = 1002;

// The edit counts with a width of 40 instead of its template width, so it may shrink that far
// before the label has to go. The label has priority 1 and collapses; the edit has 0 and stays.
const LayoutRule kPageRules[] = {
    Rule(kLabel, Page(kFromTemplate), Page(kFromTemplate), Extent(kFromTemplate),
         Extent(kFromTemplate), kCountWidth, 1, kFromTemplate, kFromTemplate),
    Rule(kEdit, Attached(kLabel, kFromTemplate), Aligned(kLabel, 0), Page(kFromTemplate),
         Extent(kFromTemplate), kCountWidth, 0, 40, kFromTemplate),
};

class LayoutPageTest : public test::PageTest {};

TEST_F(LayoutPageTest, PageAppliesItsRulesOnEverySize) {
  test::TemplateBuilder builder(100, 40);
  // In pixels: label 6,6-66,26 (4,4,40,16 units), edit 72,6-144,26; the template is 150 wide.
  builder.Control("STATIC", "Name:", kLabel, 4, 4, 40, 16, 0)
      .Control("EDIT", "", kEdit, 48, 4, 48, 16, WS_BORDER);
  test::CountingSite site;
  PageControls controls;
  controls.layout = kPageRules;
  auto* page = new OptionPage(PageRequest{0, &site, nullptr, 0}, controls);
  ASSERT_TRUE(page->CreateIndirect(parent_, builder.Build()));
  HWND window = page->window();
  // The size message is handled before SetWindowPos returns, so the children can be measured at
  // once. The flag makes the null window argument ignored.
  SetWindowPos(window, nullptr, 0, 0, 200, 60, SWP_NOZORDER);
  RECT label = ChildRect(GetDlgItem(window, kLabel));
  RECT edit = ChildRect(GetDlgItem(window, kEdit));
  EXPECT_EQ(label.left, 6);
  EXPECT_EQ(label.right, 66);
  EXPECT_EQ(edit.left, 72);
  EXPECT_EQ(edit.right, 200 - 6);  // the template's right margin: 150 - 144
  // This is true only while the parents are shown as well, so it also depends on the page being
  // visible.
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(window, kLabel)));
  // Too narrow for both: the label collapses and the edit moves to its place.
  SetWindowPos(window, nullptr, 0, 0, 80, 60, SWP_NOZORDER);
  // Label and edit need at least 6 + 60 + 6 + 40 = 112 pixels, more than the 80 given. Without the
  // label the edit needs 6 + 40 = 46.
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(window, kLabel)));
  EXPECT_EQ(ChildRect(GetDlgItem(window, kEdit)).left, 6);
  SetWindowPos(window, nullptr, 0, 0, 200, 60, SWP_NOZORDER);
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(window, kLabel)));
  EXPECT_EQ(ChildRect(GetDlgItem(window, kEdit)).left, 72);
  // The window goes first, then the test gives up its own hold on the page. The page is released
  // and not deleted.
  page->DestroyPageWindow();
  page->Release();
}

}  // namespace
}  // namespace kelv
