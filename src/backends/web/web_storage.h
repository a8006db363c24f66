#pragma once
#include <string>

namespace jade::web_storage {

// The data folder in a browser: an in-memory folder (Emscripten's IDBFS) whose files are kept in
// the page's IndexedDB. Link with -lidbfs.js and --pre-js web_storage.js, which mounts the folder
// before main() runs and loads what an earlier visit kept (main starts once that is done); from
// then on every file replaced, removed or written and closed in the folder is written back by one
// sync soon after (a burst of changes in one task is one sync; syncs never overlap, and changes
// made during one are written by one more after it), and everything is written back when the page
// is hidden or left. A save (temp file, rename) is thus in IndexedDB wholly or not at all: the
// sync is a single IndexedDB transaction, and it never runs between the two steps.
//
// Every sync ends, done or failed. One fails when the browser's storage is full or refused (also
// when IndexedDB could not be read at the start: the folder then lives in memory only, and every
// change fails); the failure is counted (Preferences::FailedSaves() includes it, so the player is
// told as of any failed save) and the next change tries again.
//
// One tab at a time owns the folder (a Web Lock named after it, held for the page's life): a
// second tab gets Busy and never writes to IndexedDB, so it cannot save over the first one's
// results.

enum class State {
  Loading,      // Mount called, the lock asked for and the folder being read
  Ready,        // the folder holds what was kept; changes are written back
  Unavailable,  // no IndexedDB (a private window, a file: page): the folder lives in memory only
};
enum class Lock {
  Pending,      // not decided yet (still Loading)
  Held,         // this tab owns the folder
  Busy,         // another tab owns it
  Unavailable,  // the browser has no Web Locks: nothing guards against a second tab
};

// For a program whose folder web_storage.js did not mount (it mounts Module.jadeDataFolder, else
// "/data"): mounts `folder` unless one is mounted; poll state() until it is no longer Loading.
void Mount(const std::string& folder);
State state();
Lock lock();
// The mounted folder; empty before.
std::string Folder();

// Asks for a sync of the folder now (coalesced as above); the file changes ask by themselves.
void RequestSync();
// Syncs written back and syncs that failed since Mount (a failure is also told on the console,
// once per cause).
int SyncsDone();
int SyncFailures();
// A sync is asked for or running.
bool Syncing();

}  // namespace jade::web_storage
