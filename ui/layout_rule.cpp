// The layout solver and its application to a page's controls.
#include "ui/layout_rule.h"

#include <algorithm>

#include "ui/framework_window.h"
#include "win32/gdi_text.h"

namespace kelv {
namespace {

// Places a page's controls by solving the four edges of each one from rules that tie an edge to
// the page, to another control or to the opposite edge. PageLayout::Apply measures the template
// once, which turns special values into plain numbers, then on each call runs SolveLayout for the
// current client size and moves the controls in one batch. SolveLayout restarts from the stored
// distances, hides collapsible controls while space is short, and repeats passes until no more
// edges can be solved. The side numbers index the result and solved arrays, and opposite sides are
// two apart.
enum Side { kLeft = 0, kTop = 1, kRight = 2, kBottom = 3 };

LayoutEdge& EdgeOf(LayoutRule& rule, int side) {
  switch (side) {
    case kLeft:
      return rule.left;
    case kTop:
      return rule.top;
    case kRight:
      return rule.right;
    default:
      return rule.bottom;
  }
}

bool Horizontal(int side) {
  return side == kLeft || side == kRight;
}
int Opposite(int side) {
  return (side + 2) % 4;
}
// Distances from a right or bottom edge run inwards, towards smaller coordinates, so callers use
// this to choose the sign.
bool IsFar(int side) {
  return side == kRight || side == kBottom;
}

int32_t RectSide(const RECT& rect, int side) {
  switch (side) {
    case kLeft:
      return rect.left;
    case kTop:
      return rect.top;
    case kRight:
      return rect.right;
    default:
      return rect.bottom;
  }
}

// An edge whose distance is measured against its reference (attached or aligned, not
// centred).
bool HasDistance(const LayoutEdge& edge) {
  // The mode has to be checked as well, since for kEdgeExtent the reference is a size and may
  // happen to equal kReferenceCentre.
  return (edge.mode == kEdgeAttached || edge.mode == kEdgeAligned) &&
         edge.reference != kReferenceCentre;
}

// Ordinary values pass through unchanged; with a unit of 13, kHalfUnit gives 6 and kTwoUnits gives
// 26.
int32_t UnitValue(int32_t value, int32_t unit, int32_t fromTemplate) {
  switch (value) {
    case kFromTemplate:
      return fromTemplate;
    case kOneUnit:
      return unit;
    case kHalfUnit:
      return unit / 2;
    case kTwoUnits:
      return unit * 2;
    default:
      return value;
  }
}

bool IsSpecial(int32_t value) {
  // The special values occupy the top of the int32_t range and kTwoUnits is the lowest of them, so
  // one comparison finds them all.
  return value >= kTwoUnits;
}

// The distance an edge has to its reference in the template.
int32_t TemplateDistance(const LayoutRule& rule, const LayoutEdge& edge, int side,
                         const LayoutMeasure& measure) {
  const RECT* own = measure.Find(rule.controlId);
  if (!own) return 0;
  int32_t edgeAt = RectSide(*own, side);
  if (edge.reference == kReferencePage) {
    int32_t pageEdge = side == kLeft || side == kTop ? 0
                       : side == kRight              ? measure.templateWidth
                                                     : measure.templateHeight;
    // In a template 200 wide, a right edge at 190 has the distance 10, as does a left edge at 10.
    return IsFar(side) ? pageEdge - edgeAt : edgeAt - pageEdge;
  }
  const RECT* other = measure.Find(edge.reference);
  if (!other) return 0;
  // An attached left edge is measured from the other control's right edge, an aligned one from its
  // left edge: attached at 60 to a control ending at 50, the distance is 10.
  int32_t referenceAt = RectSide(*other, edge.mode == kEdgeAttached ? Opposite(side) : side);
  return IsFar(side) ? referenceAt - edgeAt : edgeAt - referenceAt;
}

struct Solver {
  std::span<LayoutRule> rules;
  const LayoutMeasure& measure;
  int32_t width;
  int32_t height;
  std::vector<bool> collapsedH;
  std::vector<bool> collapsedV;

  const LayoutRule* FindRule(int32_t id) const {
    for (const LayoutRule& rule : rules) {
      if (rule.controlId == id) return &rule;
    }
    return nullptr;
  }

  bool Collapsed(size_t index, int side) const {
    return Horizontal(side) ? collapsedH[index] : collapsedV[index];
  }

  // Solves one edge if what it depends on is already solved. False means not yet, or not at all
  // when the reference has no rule or the mode is unknown; the caller simply tries again in its
  // next pass.
  bool TrySolve(size_t index, int side) {
    LayoutRule& rule = rules[index];
    const LayoutEdge& edge = EdgeOf(rule, side);
    int32_t value = 0;
    if (edge.mode == kEdgeExtent) {
      int opposite = Opposite(side);
      if (!rule.solved[opposite]) return false;
      // With the left edge solved at 10 and an extent of 80 the right edge lands at 90; a
      // collapsed control gets 10 and takes no room.
      int32_t extent = Collapsed(index, side) ? 0 : edge.reference;
      value = IsFar(side) ? rule.result[opposite] + extent : rule.result[opposite] - extent;
    } else if (edge.mode == kEdgeAttached || edge.mode == kEdgeAligned) {
      int32_t containerFar = Horizontal(side) ? width : height;
      if (edge.reference == kReferencePage) {
        value = IsFar(side) ? containerFar - edge.working : edge.working;
      } else if (edge.reference == kReferenceCentre) {
        int32_t extent = Collapsed(index, side) ? 0 : edge.distance;
        // An extent of 80 in a container of 200 gives 60 and 140. A control larger than the
        // container starts at 0 and runs over the far side.
        int32_t start = std::max<int32_t>(0, (containerFar - extent) / 2);
        value = IsFar(side) ? start + extent : start;
      } else {
        const LayoutRule* other = FindRule(edge.reference);
        if (!other) return false;
        int otherSide = edge.mode == kEdgeAttached ? Opposite(side) : side;
        if (!other->solved[otherSide]) return false;
        value = IsFar(side) ? other->result[otherSide] - edge.working
                            : other->result[otherSide] + edge.working;
      }
    } else {
      return false;
    }
    rule.result[side] = value;
    rule.solved[side] = 1;
    return true;
  }
};

}  // namespace

const RECT* LayoutMeasure::Find(int32_t id) const {
  for (const Control& control : controls) {
    if (control.id == id) return &control.rect;
  }
  return nullptr;
}

// Works in place and must run before SolveLayout, which would otherwise add the huge special
// values as real sizes.
void ResolveLayoutSpecials(std::span<LayoutRule> rules, const LayoutMeasure& measure) {
  for (LayoutRule& rule : rules) {
    const RECT* own = measure.Find(rule.controlId);
    int32_t ownWidth = own ? own->right - own->left : 0;
    int32_t ownHeight = own ? own->bottom - own->top : 0;
    rule.width = UnitValue(rule.width, measure.unit, ownWidth);
    rule.height = UnitValue(rule.height, measure.unit, ownHeight);
    for (int side = kLeft; side <= kBottom; ++side) {
      LayoutEdge& edge = EdgeOf(rule, side);
      int32_t ownExtent = Horizontal(side) ? ownWidth : ownHeight;
      // The extent case must come first: its reference is a size, and an extent of 1 would
      // otherwise be taken for kReferenceCentre.
      if (edge.mode == kEdgeExtent) {
        edge.reference = UnitValue(edge.reference, measure.unit, ownExtent);
      } else if (edge.reference == kReferenceCentre) {
        edge.distance = UnitValue(edge.distance, measure.unit, ownExtent);
      } else if (IsSpecial(edge.distance)) {
        edge.distance =
            UnitValue(edge.distance, measure.unit, TemplateDistance(rule, edge, side, measure));
      }
      edge.working = edge.distance;
    }
  }
}

SIZE SolveLayout(std::span<LayoutRule> rules, int32_t width, int32_t height,
                 const LayoutMeasure& measure) {
  // The never-collapsed rules give the container's minimum; all counted rules the size
  // at which nothing needs to collapse.
  int64_t requiredWidth = 0, requiredHeight = 0, minimumWidth = 0, minimumHeight = 0;
  for (LayoutRule& rule : rules) {
    for (int side = kLeft; side <= kBottom; ++side) {
      // Collapsing changes only the working copy, so restarting from distance lets a control come
      // back when the page grows again.
      EdgeOf(rule, side).working = EdgeOf(rule, side).distance;
      rule.solved[side] = 0;
      rule.result[side] = 0;
    }
    rule.visible = (rule.flags & kStartHidden) ? 0 : 1;
    int64_t across = rule.width + (HasDistance(rule.left) ? rule.left.distance : 0) +
                     (HasDistance(rule.right) ? rule.right.distance : 0);
    int64_t down = rule.height + (HasDistance(rule.top) ? rule.top.distance : 0) +
                   (HasDistance(rule.bottom) ? rule.bottom.distance : 0);
    if (rule.flags & kCountWidth) {
      requiredWidth += across;
      if (rule.collapsePriority == 0) minimumWidth += across;
    }
    if (rule.flags & kCountHeight) {
      requiredHeight += down;
      if (rule.collapsePriority == 0) minimumHeight += down;
    }
  }
  // The solver works on the caller's rules through the span. A client width of 200 with a minimum
  // of 250 is solved as 250, so controls may reach beyond the visible area.
  Solver solver{rules,
                measure,
                std::max<int32_t>(width, static_cast<int32_t>(minimumWidth)),
                std::max<int32_t>(height, static_cast<int32_t>(minimumHeight)),
                std::vector<bool>(rules.size(), false),
                std::vector<bool>(rules.size(), false)};

  // Collapse, highest priority first and in table order among equals.
  std::vector<size_t> order;
  for (size_t i = 0; i < rules.size(); ++i) {
    if (rules[i].collapsePriority != 0) order.push_back(i);
  }
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return rules[a].collapsePriority > rules[b].collapsePriority;
  });
  for (size_t index : order) {
    bool shortAcross = solver.width < requiredWidth;
    bool shortDown = solver.height < requiredHeight;
    // Stops as soon as both directions fit: at width 300 with 380 required, collapsing a rule that
    // counts for 100 leaves 280, and later rules stay visible.
    if (!shortAcross && !shortDown) break;
    LayoutRule& rule = rules[index];
    rule.visible = 0;
    // Only a direction that is short gives up its space; in the other one the hidden control keeps
    // its extent and distances, so edges tied to it stay in place.
    if (shortAcross) {
      solver.collapsedH[index] = true;
      if (rule.flags & kCountWidth) {
        // This subtracts the same sum that was added above, from distance rather than working, so
        // the total stays exact.
        requiredWidth -= rule.width + (HasDistance(rule.left) ? rule.left.distance : 0) +
                         (HasDistance(rule.right) ? rule.right.distance : 0);
      }
      if (HasDistance(rule.left)) rule.left.working = 0;
      if (HasDistance(rule.right)) rule.right.working = 0;
    }
    if (shortDown) {
      solver.collapsedV[index] = true;
      if (rule.flags & kCountHeight) {
        requiredHeight -= rule.height + (HasDistance(rule.top) ? rule.top.distance : 0) +
                          (HasDistance(rule.bottom) ? rule.bottom.distance : 0);
      }
      if (HasDistance(rule.top)) rule.top.working = 0;
      if (HasDistance(rule.bottom)) rule.bottom.working = 0;
    }
  }

  // Passes until every edge is solved or a pass solves nothing more.
  static constexpr int kPassOrder[] = {kBottom, kTop, kRight, kLeft, kRight, kBottom};
  bool progress = true;
  // The loop ends even for circular or unknown references: solved edges stay solved, and a pass
  // that adds none leaves progress false.
  while (progress) {
    progress = false;
    bool allSolved = true;
    for (size_t i = 0; i < rules.size(); ++i) {
      // Right and bottom are tried twice because they may be extents of left and top: right fails,
      // left is solved, and the second try at right succeeds within the same pass.
      for (int side : kPassOrder) {
        if (!rules[i].solved[side] && solver.TrySolve(i, side)) progress = true;
      }
      for (int side = kLeft; side <= kBottom; ++side)
        allSolved = allSolved && rules[i].solved[side];
    }
    if (allSolved) break;
  }
  for (LayoutRule& rule : rules) {
    const RECT* own = measure.Find(rule.controlId);
    for (int side = kLeft; side <= kBottom; ++side) {
      if (!rule.solved[side]) rule.result[side] = own ? RectSide(*own, side) : 0;
    }
  }
  return SIZE{solver.width, solver.height};
}

// Has to run before any control is moved, because the children's current rectangles are recorded
// as their template positions.
void PageLayout::Measure(HWND page, SIZE templateSize) {
  measure_.templateWidth = templateSize.cx;
  measure_.templateHeight = templateSize.cy;
  HDC dc = GetDC(page);
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICA metrics{};
  // If the font metrics cannot be read, the unit keeps its default of 13.
  if (GetTextMetricsA(dc, &metrics) && metrics.tmHeight > 0) measure_.unit = metrics.tmHeight;
  SelectObject(dc, old);
  ReleaseDC(page, dc);
  for (HWND child = GetWindow(page, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    // Children without a rule are recorded too, since a special distance may be measured against
    // them.
    measure_.controls.push_back({GetDlgCtrlID(child), ChildRect(child)});
  }
  ResolveLayoutSpecials(rules_, measure_);
  // A rule whose control is not on the page should get a zero handle here, and Apply then skips
  // it.
  for (LayoutRule& rule : rules_) rule.window = HandleToULong(GetDlgItem(page, rule.controlId));
  measured_ = true;
}

void PageLayout::Apply(HWND page, SIZE templateSize) {
  if (rules_.empty() || !page) return;
  if (!measured_) Measure(page, templateSize);
  RECT client{};
  GetClientRect(page, &client);
  SolveLayout(rules_, client.right - client.left, client.bottom - client.top, measure_);
  HDWP batch = BeginDeferWindowPos(static_cast<int>(rules_.size()));
  for (const LayoutRule& rule : rules_) {
    HWND control = HandleFromULong<HWND>(rule.window);
    // DeferWindowPos returns null when it fails, and the batch is then abandoned: the remaining
    // rules are skipped and EndDeferWindowPos is not called.
    if (!control || !batch) continue;
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    if (!(rule.flags & kKeepVisibility)) flags |= rule.visible ? SWP_SHOWWINDOW : SWP_HIDEWINDOW;
    batch = DeferWindowPos(batch, control, nullptr, rule.result[0], rule.result[1],
                           rule.result[2] - rule.result[0], rule.result[3] - rule.result[1], flags);
  }
  if (batch) EndDeferWindowPos(batch);
}

}  // namespace kelv
