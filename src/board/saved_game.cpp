#include "board/saved_game.h"

#include <algorithm>

#include "services/atomic_file.h"
#include "engine/log.h"

namespace jade {

namespace {

bool SafeName(std::string_view name) {
  return !name.empty() && name.size() <= 64 && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}
}  // namespace

std::optional<std::filesystem::path> SavedGameFile(const std::filesystem::path& folder, std::string_view layout) {
  if (folder.empty() || !SafeName(layout)) return std::nullopt;
  return folder / ("game-" + std::string(layout) + ".txt");
}

bool HasSavedGame(const std::filesystem::path& folder, std::string_view layout) {
  auto file = SavedGameFile(folder, layout);
  std::error_code ec;
  return file && std::filesystem::is_regular_file(*file, ec);
}

std::optional<std::uint32_t> SavedGameDeal(const std::filesystem::path& folder, std::string_view layout) {
  auto file = SavedGameFile(folder, layout);
  if (!file) return std::nullopt;
  atomic_file::ReadResult read = atomic_file::Read(*file, kMaxSavedGameBytes);
  if (read.status != atomic_file::ReadResult::Status::Ok) return std::nullopt;
  std::string problem;
  std::optional<GameRecord> record = ParseRecord(read.text, problem);
  if (!record || record->layout != layout) return std::nullopt;
  return record->deal;
}

std::optional<GameRecord> LoadSavedGame(const std::filesystem::path& folder, std::string_view layout,
                                        const LayoutPlaces& places) {
  auto file = SavedGameFile(folder, layout);
  if (!file) return std::nullopt;
  atomic_file::RemoveStaleTempFiles(*file);  // left by a save that was cut off; the file is intact
  using Status = atomic_file::ReadResult::Status;
  atomic_file::ReadResult read = atomic_file::Read(*file, kMaxSavedGameBytes);
  if (read.status == Status::Missing) return std::nullopt;
  const std::string name = "Saved game " + file->string();
  if (read.status == Status::NotRegular) {
    Log::Write(name + " is not a regular file (" + read.problem + "), left in place; a new deal");
    return std::nullopt;
  }
  std::string problem = read.problem;
  std::optional<GameRecord> record;
  if (read.status == Status::Ok) {
    record = ParseRecord(read.text, problem);
    if (record && record->layout != layout) {
      problem = "it is a game of " + record->layout;
      record.reset();
    }
    if (record)
      if (auto unfit = CheckRecord(*record, places)) {
        problem = *unfit;
        record.reset();
      }
  }
  if (record) return record;
  auto aside = atomic_file::MoveAside(*file);
  Log::Write(name + " does not fit the layout " + std::string(layout) + " (" + problem + "), " +
             (aside ? "set aside as " + aside->string() : std::string("could not be set aside")) + "; a new deal");
  return std::nullopt;
}

}  // namespace jade
