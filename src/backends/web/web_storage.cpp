#include "backends/web/web_storage.h"

#include <emscripten.h>

#include <algorithm>

// The state lives on the JavaScript side (globalThis.jadeStorage), where the file-system hooks and
// the page's events are; the page and its tests read it from there too.

// The JavaScript half is web_storage.js (linked with --pre-js), which mounts the folder before
// main() runs; this is for a program that names another folder or runs without that.
EM_JS(void, jade_storage_mount, (const char* folder), {
  if (typeof jadeStorageMount === "function") return jadeStorageMount(UTF8ToString(folder), null);
  if (globalThis.jadeStorage) return;
  console.error("Storage: web_storage.js is not linked (--pre-js); results last until the page is closed");
  // Nothing is kept: every change is a save that failed.
  var s = {folder : UTF8ToString(folder), state : 2, lock : 3, syncs : 0, failures : 0, problem : "not linked"};
  s.request = function() { s.failures++; };
  s.now = function(){};
  globalThis.jadeStorage = s;
});

EM_JS(int, jade_storage_folder, (char* out, int size), {
  var s = globalThis.jadeStorage;
  if (!s) return 0;
  stringToUTF8(s.folder, out, size);
  return 1;
});

EM_JS(int, jade_storage_field, (int which), {
  var s = globalThis.jadeStorage;
  if (!s) return -1;
  switch (which) {
    case 0: return s.state;
    case 1: return s.lock;
    case 2: return s.syncs;
    case 3: return s.failures;
    case 4: return (s.pending || s.running) ? 1 : 0;
  }
  return -1;
});

EM_JS(void, jade_storage_request, (), {
  if (globalThis.jadeStorage) globalThis.jadeStorage.request();
});

namespace jade::web_storage {

void Mount(const std::string& folder) { jade_storage_mount(folder.c_str()); }

State state() {
  switch (jade_storage_field(0)) {
    case 1: return State::Ready;
    case 2: return State::Unavailable;
    default: return State::Loading;
  }
}

Lock lock() {
  switch (jade_storage_field(1)) {
    case 1: return Lock::Held;
    case 2: return Lock::Busy;
    case 3: return Lock::Unavailable;
    default: return Lock::Pending;
  }
}

std::string Folder() {
  char folder[1024];
  return jade_storage_folder(folder, sizeof folder) ? std::string(folder) : std::string();
}
void RequestSync() { jade_storage_request(); }
int SyncsDone() { return std::max(0, jade_storage_field(2)); }
int SyncFailures() { return std::max(0, jade_storage_field(3)); }
bool Syncing() { return jade_storage_field(4) == 1; }

}  // namespace jade::web_storage
