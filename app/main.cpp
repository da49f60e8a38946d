// The executable: its main only runs the program, and the process ends with the program's exit code without
// waiting for the background threads, which hold nothing that is not stored already.
#include <cstdio>
#include <cstdlib>

#include "app/shell/run.hpp"

int main(int argc, char** argv) {
  const int code = quv::app::run(std::vector<std::string>(argv, argv + argc));
  std::fflush(nullptr);
  std::_Exit(code);
}
