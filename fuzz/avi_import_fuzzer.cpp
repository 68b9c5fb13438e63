// libFuzzer harness of the AVI import filter (through the platform's movie reader).
#include "fuzz/import_fuzz.h"
#include "server/class_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return kelv::fuzz::RunImporter(&kelv::CreateAVIImport, data, size, 4);
}
