#pragma once
#include <fstream>
#include <string>

namespace jade::testing {

// The process's read calls so far (the kernel's count, whatever did the reading), or -1 when
// /proc/self/io cannot be read.
inline long ReadCalls() {
  std::ifstream io("/proc/self/io");
  std::string key;
  long value = 0;
  while (io >> key >> value)
    if (key == "syscr:") return value;
  return -1;
}

}  // namespace jade::testing
