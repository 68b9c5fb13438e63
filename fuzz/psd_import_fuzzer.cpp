// libFuzzer harness of the PSD import filter.
#include "fuzz/import_fuzz.h"
#include "server/class_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return kelv::fuzz::RunImporter(&kelv::CreatePSDImport, data, size);
}
