// Host objects that carry the shared canvas services (the canvas and the option page
// site) are laid out as a class with a virtual base is on the original system: word 0
// is the interface's table, the second pointer-sized word points at a table of 32-bit
// displacements, and the services part lies at the address of that word plus the
// table's second entry. Plug-ins reach it with ServicesOf() (server/host_interfaces.h).
// This template is the one place that builds such objects.
#pragma once

#include <cstddef>
#include <cstdint>

#include "server/host_interfaces.h"

namespace kelv::host {

template <class Interface>
class WithServices : public Interface {
 public:
  WithServices(const WithServices&) = delete;
  WithServices& operator=(const WithServices&) = delete;

 protected:
  // services: the services part of the most derived object (it may still be under
  // construction; only its address is taken).
  explicit WithServices(ICanvasServices* services) {
    auto* word = reinterpret_cast<uint8_t*>(&displacements_);
    table_[0] = -static_cast<int32_t>(sizeof(void*));  // back to the start of the object
    table_[1] = static_cast<int32_t>(reinterpret_cast<uint8_t*>(services) - word);
    displacements_ = table_;
  }
  ~WithServices() = default;

 private:
  const int32_t* displacements_;  // the second word
  int32_t table_[2];
};

}  // namespace kelv::host
