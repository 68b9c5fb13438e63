// The progress callback the codec cores report through; a negative result cancels.
#pragma once

#include "win32/types.h"

namespace kelv {

struct ProgressReporter {
  HRESULT (*report)(void* context, float fraction) = nullptr;
  void* context = nullptr;
  HRESULT operator()(float fraction) const { return report ? report(context, fraction) : S_OK; }
};

}  // namespace kelv
