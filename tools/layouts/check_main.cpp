// jade_layout_check: proves layout files playable with the game's own rule code.
//
//   jade_layout_check [--no-order] [--expect N] <layout.xml ...>
//
// For each file: tile count, layers, extent, camera fit, and a verdict with one clearing order
// (pairs of tile indices in file order). Files that hold the same shape fail too. Exit status 1
// when any file fails.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "layouts/layout_check.h"

namespace fs = std::filesystem;
using namespace jade;

int main(int argc, char** argv) {
  bool withOrder = true;
  int expect = -1;
  std::vector<fs::path> files;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--no-order") {
      withOrder = false;
    } else if (arg == "--expect" && i + 1 < argc) {
      expect = std::atoi(argv[++i]);
    } else if (arg.rfind("--", 0) == 0) {
      std::fprintf(stderr, "usage: %s [--no-order] [--expect N] <layout.xml ...>\n", argv[0]);
      return 2;
    } else {
      files.emplace_back(arg);
    }
  }
  if (files.empty()) {
    std::fprintf(stderr, "usage: %s [--no-order] [--expect N] <layout.xml ...>\n", argv[0]);
    return 2;
  }

  const auto start = std::chrono::steady_clock::now();
  int failed = 0;
  std::map<std::string, std::string> shapes;  // shape key -> first file with it
  for (const fs::path& file : files) {
    LayoutCheckReport report;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      report.name = file.string();
      report.failures.push_back("cannot open the file");
    } else {
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      report = CheckLayout(file.filename().string(), text);
    }
    if (!report.shapeKey.empty()) {
      auto [it, added] = shapes.emplace(report.shapeKey, report.name);
      if (!added) report.failures.push_back("the same shape as " + it->second);
    }
    if (!report.ok()) ++failed;
    std::fputs(FormatReport(report, withOrder).c_str(), stdout);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%zu layouts, %d failed, checked in %.3f s\n", files.size(), failed, seconds);
  if (expect >= 0 && static_cast<int>(files.size()) != expect) {
    std::printf("expected %d layouts, got %zu\n", expect, files.size());
    return 1;
  }
  return failed == 0 ? 0 : 1;
}
