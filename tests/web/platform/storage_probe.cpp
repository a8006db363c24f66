// The data folder on the browser's storage, one step of a test per page load (the driver,
// run_platform.mjs, reloads the page between steps). The step and its argument come as argv:
//   save TEXT      save TEXT as the file the way every save does, wait until it is kept, "SAVED"
//   read           "FILE <text>" or "FILE (none)", then "TEMP <n>" (cut-off saves left) and "LOCK x"
//   half TEXT      write a save's temp file and stop before the rename: "HALF" (the driver closes
//                  the page then)
//   burst          save numbered versions, one per frame, "VERSION n" each, until the driver kills
//                  the page
//   hold           mount and stay: "LOCK x"
//   replace        saves over the file and removes it the ways the game does, reading it back after
//                  each step: "STEP <what> <read back>" each, "REPLACED" once the end is kept (the
//                  file then holds "replace last")
#include <emscripten.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "services/atomic_file.h"
#include "services/data_folder_lock.h"
#include "backends/web/web_storage.h"

namespace {

namespace ws = jade::web_storage;
const std::filesystem::path kFolder = "/data";
const std::filesystem::path kFile = kFolder / "record.txt";

std::string step, argument;
int burstVersion = 0;
bool started = false;

const char* LockName() {
  jade::DataFolderLock lock(kFolder);
  switch (lock.state()) {
    case jade::DataFolderLock::State::Held: return "held";
    case jade::DataFolderLock::State::Busy: return "busy";
    default: return "unavailable";
  }
}

// A version whose every line names it, with a checksum at the end: a torn or mixed file shows.
std::string Version(int n) {
  std::string text;
  for (int line = 0; line < 2000; ++line) text += "version " + std::to_string(n) + " line " + std::to_string(line) + "\n";
  return text + "sum " + jade::atomic_file::Hex8(jade::atomic_file::Fnv1a(text)) + "\n";
}

// "version N" when the text is exactly one of the versions Version() makes, else "torn".
std::string WholeVersion(const std::string& text) {
  const std::string prefix = "version ";
  if (text.rfind(prefix, 0) != 0) return "torn";
  const int n = std::atoi(text.c_str() + prefix.size());
  return n > 0 && text == Version(n) ? "version " + std::to_string(n) : "torn";
}

int TempFiles() {
  int n = 0;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(kFolder, ec))
    if (e.path().filename().string().rfind("record.txt.tmp-", 0) == 0) ++n;
  return n;
}

void Save(const std::string& text) {
  if (auto failure = jade::atomic_file::Write(kFile, text))
    std::printf("FAIL save: %s errno %d\n", failure->what.c_str(), failure->err);
}

std::string ReadBack() {
  jade::atomic_file::ReadResult r = jade::atomic_file::Read(kFile, 1 << 20);
  std::string out = r.status == jade::atomic_file::ReadResult::Status::Ok ? r.text : "(none)";
  std::error_code ec;
  if (std::filesystem::exists(kFile, ec) != (out != "(none)")) out += " (exists disagrees)";
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(kFolder, ec))
    if (e.path().filename() == kFile.filename()) ++entries;
  if (entries != (out == "(none)" ? 0 : 1)) out += " (" + std::to_string(entries) + " entries listed)";
  return out;
}

// Every step is a save (temp file, rename over the file) or a removal, as the saved game and the
// preferences do them; a removal must leave no older version behind.
void Replace() {
  const auto removeFile = [] {
    std::error_code ec;
    std::filesystem::remove(kFile, ec);
  };
  const std::pair<const char*, std::function<void()>> steps[] = {
      {"save-1", [] { Save("replace 1"); }},
      {"save-2", [] { Save("replace 2"); }},
      {"remove", removeFile},
      {"save-3", [] { Save("replace 3"); }},
      {"save-4", [] { Save("replace 4"); }},
      {"save-5", [] { Save("replace 5"); }},
      {"remove", removeFile},
      {"remove-again", removeFile},
      {"save-6", [] { Save("replace 6"); }},
      {"aside", [] { jade::atomic_file::MoveAside(kFile); }},
      {"save-7", [] { Save("replace 7"); }},
      {"save-last", [] { Save("replace last"); }},
  };
  for (const auto& [what, run] : steps) {
    run();
    std::printf("STEP %s %s\n", what, ReadBack().c_str());
  }
}

void Step() {
  if (ws::state() == ws::State::Loading) return;
  if (!started) {
    started = true;
    if (ws::state() != ws::State::Ready) std::printf("FAIL storage not ready\n");
    if (step == "save") {
      Save(argument);
    } else if (step == "read") {
      jade::atomic_file::ReadResult r = jade::atomic_file::Read(kFile, 1 << 20);
      const int before = TempFiles();
      jade::atomic_file::RemoveStaleTempFiles(kFile);
      const bool ok = r.status == jade::atomic_file::ReadResult::Status::Ok;
      std::printf("FILE %s\n", !ok ? "(none)" : r.text.size() < 200 ? r.text.c_str() : "(a version)");
      if (ok && r.text.size() >= 200) std::printf("CHECK %s\n", WholeVersion(r.text).c_str());
      std::printf("TEMP %d %d\n", before, TempFiles());
      std::printf("LOCK %s\n", LockName());
      std::printf("SYNCED\n");  // the cleanup above reaches the store by the driver's next check
      emscripten_cancel_main_loop();
      return;
    } else if (step == "half") {
      // What atomic_file::Write does up to the rename.
      std::string temp = (kFolder / "record.txt.tmp-").string() + std::to_string(::getpid()) + "-XXXXXX";
      const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
      if (fd < 0 || ::write(fd, argument.data(), argument.size()) != static_cast<ssize_t>(argument.size()))
        std::printf("FAIL temp file\n");
      ::close(fd);
      std::printf("HALF\n");
      emscripten_cancel_main_loop();
      return;
    } else if (step == "replace") {
      Replace();
    } else if (step == "hold") {
      std::printf("LOCK %s\n", LockName());
      emscripten_cancel_main_loop();
      return;
    }
  }
  if (step == "save" || step == "replace") {
    if (ws::SyncsDone() >= 1 && !ws::Syncing()) {
      std::printf(ws::SyncFailures() ? "FAIL sync failed\n" : step == "save" ? "SAVED\n" : "REPLACED\n");
      emscripten_cancel_main_loop();
    }
  } else if (step == "burst") {
    Save(Version(++burstVersion));
    std::printf("VERSION %d synced %d\n", burstVersion, ws::SyncsDone());
  }
}

}  // namespace

int main(int argc, char** argv) {
  step = argc > 1 ? argv[1] : "read";
  argument = argc > 2 ? argv[2] : "";
  ws::Mount(kFolder.string());
  emscripten_set_main_loop(Step, 0, 0);
  return 0;
}
