// libFuzzer harness of the RTF reader: any bytes parse to a status and runs whose text
// comes from the input, and the runs can be read back in order.
#include <cstdint>
#include <cstdlib>

#include "ui/rtf_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kelv::RtfReader reader;
  reader.OpenText(data, size);
  const int32_t status = reader.Parse();
  if (status != 0 && status != kelv::kRtfFailed) std::abort();
  size_t total = 0;
  int32_t restart = 1;
  kelv::TextRun run;
  while (reader.NextRun(&restart, &run) == 0) total += run.text.size();
  // Every character of a run is one byte of the input or one escape in it.
  if (total > size) std::abort();
  return 0;
}
