// A browser page runs one copy of the game per tab and has no file locks: the folder is ours.
#include "platform/data_folder_lock.h"

namespace jade {

DataFolderLock::DataFolderLock(const std::filesystem::path&) : state_(State::Held) {}

DataFolderLock::~DataFolderLock() = default;

}  // namespace jade
