// In a browser the data folder is guarded by the Web Lock web_storage takes while it mounts the
// folder: a second tab of the game finds it Busy.
#include "services/data_folder_lock.h"

#include "backends/web/web_storage.h"

namespace jade {

DataFolderLock::DataFolderLock(const std::filesystem::path& folder) {
  namespace ws = jade::web_storage;
  if (ws::Folder().empty() || std::filesystem::path(ws::Folder()) != folder) {
    error_ = folder.string() + ": not the browser's storage folder";
    return;
  }
  switch (ws::lock()) {
    case ws::Lock::Held: state_ = State::Held; break;
    case ws::Lock::Busy: state_ = State::Busy; break;
    case ws::Lock::Pending: error_ = folder.string() + ": storage still loading"; break;
    case ws::Lock::Unavailable: error_ = folder.string() + ": this browser has no Web Locks"; break;
  }
}

// The lock belongs to the page and ends with it.
DataFolderLock::~DataFolderLock() = default;

}  // namespace jade
