// The process's open descriptors, and keeping one from the processes it starts: the web engine hands its children
// every descriptor that is not marked close-on-exec.
#pragma once

#include <vector>

namespace quv::files {

// The descriptors open now, in ascending order, from /proc/self/fd (empty where it cannot be read). The listing's own
// descriptor is among them while it is read, so one may already be closed when the answer is used.
std::vector<int> open_descriptors();

// Marks `descriptor` close-on-exec; a descriptor that is not open is left alone.
void keep_from_children(int descriptor);

}  // namespace quv::files
