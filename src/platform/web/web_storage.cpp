#include "platform/web/web_storage.h"

#include <emscripten.h>

#include <algorithm>

// The state lives on the JavaScript side (globalThis.jadeStorage), where the file-system hooks and
// the page's events are; the page and its tests read it from there too.
// Its fields: state 0 Loading, 1 Ready, 2 Unavailable; lock 0 Pending, 1 Held, 2 Busy, 3 Unavailable.

EM_JS(void, jade_storage_mount, (const char* folderText), {
  if (globalThis.jadeStorage) return;
  var folder = UTF8ToString(folderText);
  while (folder.length > 1 && folder.charAt(folder.length - 1) === "/") folder = folder.slice(0, -1);
  var s = {folder : folder, state : 0, lock : 0, pending : false, running : false, again : false,
           syncs : 0, failures : 0};
  globalThis.jadeStorage = s;
  FS.mkdirTree(folder);
  var inside = function(path) { return typeof path === "string" && path.indexOf(folder + "/") === 0; };

  var run = function() {
    s.pending = false;
    if (s.running) {
      s.again = true;
      return;
    }
    s.running = true;
    try {
      FS.syncfs(false, function(error) {
        s.running = false;
        if (error) {
          s.failures++;
          console.error("Storage: cannot write the data folder to IndexedDB: " + error);
        } else {
          s.syncs++;
        }
        if (s.again) {
          s.again = false;
          run();
        }
      });
    } catch (e) {
      s.running = false;
      s.failures++;
      console.error("Storage: cannot write the data folder to IndexedDB: " + e);
    }
  };
  // Writes only once loaded, and never from a tab that does not own the folder.
  var writable = function() { return s.state === 1 && s.lock !== 2; };
  s.request = function() {
    if (!writable() || s.pending) return;
    s.pending = true;
    setTimeout(run, 0);  // after the task that changed the files: a save is whole by then
  };
  s.now = function() {
    if (writable()) run();
  };

  if (typeof indexedDB === "undefined" || !indexedDB) {
    s.state = 2;
    s.lock = 3;
    console.warn("Storage: no IndexedDB in this browser; results last until the page is closed");
    return;
  }
  FS.mount(IDBFS, {}, folder);

  // The points where a file in the folder changes for good: a rename (every save ends with one),
  // a removal, and the close of a file written in place (appended logs).
  var rename = FS.rename;
  FS.rename = function(from, to) {
    rename(from, to);
    if (inside(to) || inside(from)) s.request();
  };
  var unlink = FS.unlink;
  FS.unlink = function(path) {
    unlink(path);
    if (inside(path)) s.request();
  };
  var close = FS.close;
  FS.close = function(stream) {
    var written = stream && (stream.flags & 3) !== 0 && inside(stream.path);
    close(stream);
    if (written) s.request();
  };
  // A hidden page may be closed or discarded without any further event.
  addEventListener("pagehide", function() { s.now(); });
  document.addEventListener("visibilitychange", function() {
    if (document.visibilityState === "hidden") s.now();
  });

  var load = function() {
    try {
      FS.syncfs(true, function(error) {
        if (error) console.error("Storage: cannot read the data folder from IndexedDB: " + error);
        s.state = error ? 2 : 1;
      });
    } catch (e) {
      console.error("Storage: cannot read the data folder from IndexedDB: " + e);
      s.state = 2;
    }
  };
  if (typeof navigator === "undefined" || !navigator.locks) {
    s.lock = 3;
    load();
    return;
  }
  navigator.locks
      .request("jade-data:" + folder, {ifAvailable : true}, function(granted) {
        s.lock = granted ? 1 : 2;
        load();
        // Held until the page goes away.
        return granted ? new Promise(function() {}) : undefined;
      })
      .catch(function(e) {
        s.lock = 3;
        if (s.state === 0) load();
      });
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

namespace {
std::string& MountedFolder() {
  static std::string folder;
  return folder;
}
}  // namespace

void Mount(const std::string& folder) {
  if (!MountedFolder().empty()) return;
  MountedFolder() = folder;
  jade_storage_mount(folder.c_str());
}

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

std::string Folder() { return MountedFolder(); }
void RequestSync() { jade_storage_request(); }
int SyncsDone() { return std::max(0, jade_storage_field(2)); }
int SyncFailures() { return std::max(0, jade_storage_field(3)); }
bool Syncing() { return jade_storage_field(4) == 1; }

}  // namespace jade::web_storage
