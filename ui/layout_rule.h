// LayoutRule: how a page moves and resizes a control when the page is resized, and the
// solver that places the controls of a rule set in a container.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "win32/user.h"

namespace kelv {

// Edge modes.
constexpr int32_t kEdgeExtent = 1;    // follows the opposite edge at the given extent
constexpr int32_t kEdgeAttached = 2;  // attached to the reference's facing edge
constexpr int32_t kEdgeAligned = 3;   // aligned with the reference's same edge

// References of attached and aligned edges; any other value is a control id.
constexpr int32_t kReferencePage = 0;
constexpr int32_t kReferenceCentre = 1;  // centred; the distance holds the control's extent

// Special size and distance values, replaced when the layout is set up.
constexpr int32_t kFromTemplate = 0x7FFFFFFF;  // as the dialog template gives it
constexpr int32_t kOneUnit = 0x7FFFFFFE;       // the height of the default GUI font
constexpr int32_t kHalfUnit = 0x7FFFFFFD;
constexpr int32_t kTwoUnits = 0x7FFFFFFC;

// Rule flags.
constexpr int32_t kCountWidth = 0x1;   // the width counts toward the minimum width
constexpr int32_t kCountHeight = 0x2;  // the height counts toward the minimum height
constexpr int32_t kStartHidden = 0x4;
constexpr int32_t kKeepVisibility = 0x8;  // the layout never shows or hides the control

struct LayoutEdge {
  int32_t mode;
  int32_t reference;  // the extent for kEdgeExtent
  int32_t distance;
  int32_t working;  // the distance in use; collapsing a control sets it to 0
};

// One rule, 31 32-bit integers. Pages keep constant tables of rules with the working
// fields (result to visible) zero.
struct LayoutRule {
  int32_t controlId;
  int32_t collapsePriority;  // 0 never collapsed; otherwise highest collapses first
  int32_t width;
  int32_t height;
  LayoutEdge left;
  LayoutEdge top;
  LayoutEdge right;
  LayoutEdge bottom;
  int32_t flags;
  int32_t result[4];  // left, top, right, bottom
  int32_t solved[4];
  uint32_t window;  // the control's window, found at set-up
  int32_t visible;
};
static_assert(sizeof(LayoutRule) == 31 * 4);

// What set-up measured: the template's client size, the unit, and the template
// rectangle of every control a rule names or refers to.
struct LayoutMeasure {
  int32_t templateWidth = 0;
  int32_t templateHeight = 0;
  int32_t unit = 13;
  struct Control {
    int32_t id;
    RECT rect;
  };
  std::vector<Control> controls;
  const RECT* Find(int32_t id) const;
};

// Replaces the special sizes and distances of rules by their measured values.
void ResolveLayoutSpecials(std::span<LayoutRule> rules, const LayoutMeasure& measure);

// Places the rules' controls for a client area of width x height: the container grows to
// the minimum size of the never-collapsed rules, collapsible controls are hidden while it
// is too small, then the edges are solved. Edges that cannot be solved keep the template
// rectangle's. Returns the container size used.
SIZE SolveLayout(std::span<LayoutRule> rules, int32_t width, int32_t height,
                 const LayoutMeasure& measure);

// The layout of one page: its rules, measured the first time it is applied.
class PageLayout {
 public:
  PageLayout() = default;
  explicit PageLayout(std::span<const LayoutRule> rules) : rules_(rules.begin(), rules.end()) {}

  bool empty() const { return rules_.empty(); }
  bool measured() const { return measured_; }
  std::span<LayoutRule> rules() { return rules_; }

  // Measures (first time only: templateSize is the size of the page's template) and
  // moves the controls of page to fit its client rectangle in one deferred batch.
  void Apply(HWND page, SIZE templateSize);

 private:
  void Measure(HWND page, SIZE templateSize);

  std::vector<LayoutRule> rules_;
  LayoutMeasure measure_;
  bool measured_ = false;
};

}  // namespace kelv
