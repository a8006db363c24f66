#pragma once
// A scratch folder for fuzz targets that go through real files, made on first use and removed at
// exit: tmpfs when there is one, since every save syncs and a disk would make each run slow.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <stdlib.h>

namespace jade::fuzz {

inline std::filesystem::path& FolderRef() {
  static std::filesystem::path dir;
  return dir;
}

inline void RemoveFolder() {
  std::error_code ec;
  std::filesystem::remove_all(FolderRef(), ec);
}

// The folder, named after `what`; `first` runs once, after it is made.
template <class First>
const std::filesystem::path& Folder(const char* what, First first) {
  if (FolderRef().empty()) {
    namespace fs = std::filesystem;
    fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / (std::string("jade-fuzz-") + what + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) std::abort();
    FolderRef() = pattern;
    std::atexit(RemoveFolder);
    first(FolderRef());
  }
  return FolderRef();
}

}  // namespace jade::fuzz
