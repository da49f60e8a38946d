// The executable: its main only runs the program, and the process ends with the program's exit code without
// waiting for the background threads, which hold nothing that is not stored already.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/shell/run.hpp"
#include "quv-core/files/descriptors.hpp"

namespace {

// What the program was started with beyond standard input, output and error (a terminal's or a test runner's open
// files) is not for the processes it starts in turn: the web engine hands its children every descriptor it did not
// mark.
void keep_inherited_descriptors_here() {
  for (const int descriptor : quv::files::open_descriptors()) {
    if (descriptor > 2) quv::files::keep_from_children(descriptor);
  }
}

}  // namespace

int main(int argc, char** argv) {
  keep_inherited_descriptors_here();
  const int code = quv::app::run(std::vector<std::string>(argv, argv + argc));
  std::fflush(nullptr);
  std::_Exit(code);
}
