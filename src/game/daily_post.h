#pragma once
// Posting finished daily deals to the best-times server (docs/scores-api.md). A finished deal is
// first written to the queue in the data folder, so it survives a closed game and a dead network;
// the sender, a frame task on the HTTP client, posts the oldest entry and waits for the answer
// across frames, never holding one up. 201 delivers an entry, 400, 413 and 422 refuse it for good
// (it is dropped, not retried); anything else (no network, 5xx, 429) keeps it and the sender
// tries again later, each time waiting longer, and at once when kicked (start, main menu).
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/frame_task.h"
#include "game/daily_results.h"
#include "services/http.h"

namespace jade {

struct DailyTopEntry {
  int rank = 0;
  std::string name;
  std::int64_t timeMs = 0;
  bool operator==(const DailyTopEntry&) const = default;
};

// What the finish dialog can tell of a deal finished in this run.
struct DailyStanding {
  enum class State {
    None,     // nothing finished for that date (or no server set)
    Sending,  // on its way; the dialog shows "…"
    Later,    // the server did not answer: kept, to be sent later
    Ranked,   // the server's answer came
    Refused,  // the server refused the replay
  };
  State state = State::None;
  int rank = 0;
  std::int64_t timeMs = 0;
  bool newBest = false;
  std::vector<DailyTopEntry> top;  // the day's top ten, once it came (after the rank)
};

// The body of a post: {"date","player","name","steps":[...]} as the server reads it.
std::string DailyReplayJson(DailyDate date, std::span<const ReplayEvent> events, std::string_view playerId,
                            std::string_view name);
// The 201 answer's rank, time and new_best; none when it is not such an answer.
std::optional<DailyStanding> ReadPostAnswer(std::string_view json);
// The top list's entries, best first; none when the body is not such a list.
std::optional<std::vector<DailyTopEntry>> ReadTopAnswer(std::string_view json);

// The waiting posts: one file each, written atomically, named so that the oldest sorts first.
// Bounded in count and bytes: a new entry that would pass either drops the oldest, with a line
// in the log.
class DailyPostQueue {
 public:
  static constexpr std::size_t kMaxEntries = 32;
  static constexpr std::size_t kMaxBytes = 2u << 20;

  explicit DailyPostQueue(std::filesystem::path folder) : folder_(std::move(folder)) {}
  const std::filesystem::path& folder() const { return folder_; }
  // False when the file could not be written (logged); the queue is then as it was.
  bool Add(DailyDate date, std::string_view body);
  // Oldest first; only the queue's own entries (no temp files, nothing else).
  std::vector<std::filesystem::path> Entries() const;
  // The date an entry is for, from its name.
  static std::optional<DailyDate> DateOf(const std::filesystem::path& entry);
  void Remove(const std::filesystem::path& entry);

 private:
  std::filesystem::path folder_;
  std::uint32_t counter_ = 0;
};

class DailyPoster {
 public:
  static constexpr float kFirstBackoffSeconds = 5;
  static constexpr float kMaxBackoffSeconds = 600;

  // `server` is the server's base address ("http://host:port"), never empty.
  DailyPoster(std::string server, std::filesystem::path queueFolder);
  ~DailyPoster();
  DailyPoster(const DailyPoster&) = delete;
  DailyPoster& operator=(const DailyPoster&) = delete;

  // Queues the replay under the player's id and name and sends it as soon as it can.
  void Finished(DailyDate date, std::span<const ReplayEvent> replay);
  // Tries the queue now, whatever the backoff said (the start, the return to the main menu).
  void Kick();
  DailyStanding Standing(DailyDate date) const;
  bool Sending() const;
  DailyPostQueue& queue() { return queue_; }
  const std::string& server() const { return server_; }

  // The app's poster: made from --scores-server or $JADE_SCORES_SERVER (the flag wins), none
  // when neither is set (then nothing is queued or sent). Installing one makes it where finished
  // daily deals go (DailyResults) and kicks it; null takes it away.
  static void Install(std::unique_ptr<DailyPoster> poster);
  static DailyPoster* Get();
  // The server address the command line and the environment give; empty when none.
  static std::string ServerFrom(std::string_view flag);

 private:
  FrameTask Send();
  void StartSending();

  std::string server_;
  DailyPostQueue queue_;
  std::map<std::string, DailyStanding> standings_;  // by date, for the deals finished in this run
  float backoff_ = kFirstBackoffSeconds;
  bool inFlight_ = false;  // a request of the sender has not answered yet
  TaskRunner tasks_;
  TaskHandle sending_;
};

}  // namespace jade
