// The system's announcement that it shuts down or restarts, heard ahead of the signal that ends the program then.
#pragma once

namespace quv::app {

// Heard while this object lives.
class ShutdownWatch {
 public:
  virtual ~ShutdownWatch() = default;
};

}  // namespace quv::app
