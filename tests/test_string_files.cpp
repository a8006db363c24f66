// The shipped string files, read by the real loader: every id the screens ask for must be there
// in every language.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "engine/log.h"
#include "game/game_keys.h"
#include "services/os.h"
#include "engine/resources.h"
#include "text/strings.h"

namespace jade {
namespace {

using L = Os::SystemLanguage;

const char* const kCatalogue[] = {
    "play",     "tiles",          "themes",    "back",     "games_played",
    "sound_volume", "music_volume", "congratulation", "your_time", "best_time",
    "continue", "replay",         "rate",      "not_now",  "rate_messge",
    "layout_error",
    "save_failed",
    "tiles_left", "moves_left", "board_stuck", "undo_to_clearable",
    "deal_number", "deal_kind", "deal_kind_layout", "deal_kind_fresh", "deal_entry", "deal_entry_hint",
    "stats", "stats_days", "stats_days_best", "stats_in_a_row", "stats_layout", "stats_played", "stats_cleared",
    "stats_best", "stats_none",
    "daily_name", "name_title", "name_ok", "name_cancel",
    "confirm_new_deal", "confirm_restart", "confirm_yes", "confirm_cancel",
    "help_title", "help_rules", "help_keys", "help_actions", "help_close", "key_space", "key_escape",
};

class StringsShippedTest : public ::testing::TestWithParam<std::pair<L, const char*>> {
 protected:
  void SetUp() override {
    oldRoot_ = Resources::Root();
    Resources::SetRoot(JADE_SOURCE_ASSETS);
    Strings::Reset();
  }
  void TearDown() override {
    Strings::Reset();
    Os::SetSystemLanguageOverride(std::nullopt);
    Resources::SetRoot(oldRoot_);
  }
  std::filesystem::path oldRoot_;
};

TEST_P(StringsShippedTest, DefinesEveryCatalogueId) {
  auto [language, code] = GetParam();
  ASSERT_TRUE(Resources::LoadText(std::string("XML/Strings/") + code).has_value())
      << "no string file for " << code;
  Os::SetSystemLanguageOverride(language);
  CapturingLogSink log;
  Strings::Init();
  EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
  for (const char* id : kCatalogue) {
    std::string text = Strings::Get(id);
    EXPECT_NE(text, "Missing string (" + std::string(id) + ")") << code << " lacks " << id;
    EXPECT_FALSE(text.empty()) << code << " " << id;
  }
  // The store's name is appended with no separator, so the message must end in a blank
  // (an ordinary or a no-break space).
  std::string rate = Strings::Get("rate_messge");
  bool endsInBlank = (!rate.empty() && rate.back() == ' ') ||
                     (rate.size() >= 2 && rate.compare(rate.size() - 2, 2, "\xc2\xa0") == 0);
  EXPECT_TRUE(endsInBlank) << code << ": \"" << rate << "\"";
  // The notice of a failed save is one line on a strip of 880 units at 28 px.
  std::string notice = Strings::Get("save_failed");
  auto characters = std::count_if(notice.begin(), notice.end(), [](char c) { return (c & 0xC0) != 0x80; });
  EXPECT_LE(characters, 44) << code << ": \"" << notice << "\"";
}

// The help card's column of keys names every key the play screen acts on, in the player's words
// where a key's name is one: a key added to the handler without a line here fails.
TEST_P(StringsShippedTest, TheHelpCardNamesEveryKey) {
  auto [language, code] = GetParam();
  Os::SetSystemLanguageOverride(language);
  Strings::Init();
  std::set<std::string> named;
  std::string word;
  for (char c : Strings::Get("help_keys") + "\n") {
    if (c == '\n' || c == ' ' || c == ',' || c == '(' || c == ')') {
      if (!word.empty()) named.insert(word);
      word.clear();
    } else {
      word += c;
    }
  }
  for (const GameKeyName& key : GameKeyNames()) {
    const std::string name = key.stringId ? Strings::Get(key.stringId) : key.text;
    EXPECT_TRUE(named.count(name)) << code << ": the help card does not name " << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Strings, StringsShippedTest,
                         ::testing::Values(std::pair{L::English, "EN"}, std::pair{L::Russian, "RU"},
                                           std::pair{L::Spanish, "SP"}, std::pair{L::French, "FR"},
                                           std::pair{L::Italian, "IT"}),
                         [](const auto& info) { return std::string(info.param.second); });

}  // namespace
}  // namespace jade
