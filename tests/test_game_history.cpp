#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "audio/event_manager.h"
#include "board/saved_game.h"
#include "game/play_stats.h"
#include "support/scoped_env.h"
#include "support/game_fixture.h"
#include "engine/log.h"
#include "engine/time.h"

namespace jade::testing {
namespace {

constexpr float W = 0.82f;

int LiveTileNodes(const std::vector<NodePtr>& nodes) {
  int count = 0;
  for (const NodePtr& n : nodes) count += (n->name == "Tile" && !n->destroyed()) + LiveTileNodes(n->children());
  return count;
}

class GameHistoryTest : public GameFixture {
 protected:
  ~GameHistoryTest() override { FixShuffleSeeds(std::nullopt); }
  GameHistoryTest() {
    // The same deals every run: a random deal can end the game early or need a re-deal, and the
    // tests below walk fixed plans.
    FixShuffleSeeds(11);
    Preferences::SetInt("Rate", -1);  // no prompt in the way
    // Two rows of six, each free only at its ends, and two tiles on the layer above.
    WriteTiles("Hist", {{0, 0, 0, "dot_1"}, {W, 0, 0, "dot_2"}, {2 * W, 0, 0, "dot_3"}, {3 * W, 0, 0, "dot_3"},
                        {4 * W, 0, 0, "dot_2"}, {5 * W, 0, 0, "dot_1"}, {0, 1.6f, 0, "wind_1"}, {W, 1.6f, 0, "wind_2"},
                        {2 * W, 1.6f, 0, "bamboo_1"}, {3 * W, 1.6f, 0, "bamboo_1"}, {4 * W, 1.6f, 0, "wind_2"},
                        {5 * W, 1.6f, 0, "wind_1"}, {2.5f * W, 0, 1, "simbol_1"}, {2.5f * W, 1.6f, 1, "simbol_1"}});
  }

  // Everything that makes the board what it is: the board list in its order, each tile's face,
  // layer, place and drawing order, and the faces the box shows.
  std::string Board() {
    std::string s;
    for (const TilePtr& t : state().tiles())
      s += t->type + "@" + std::to_string(t->layer) + "(" + std::to_string(t->normal_position.x) + "," +
           std::to_string(t->normal_position.y) + ")" + std::to_string(t->renderer->sortingOrder) + " ";
    s += "| box:";
    for (const TilePtr& t : state().collected()) s += " " + t->type + (t->node->destroyed() ? "(gone)" : "");
    return s;
  }
  // The tints, once everything has settled: the fog of each tile in board order.
  std::string Tints() {
    std::string s;
    for (const TilePtr& t : state().tiles()) s += t->color() == Color::White() ? 'w' : t->color() == rules::kFogColor ? 'g' : '?';
    return s;
  }
  // Every tile lies at its place, the box's tiles in the box, and no other tile node is left.
  void ExpectSettled(const std::string& where) {
    for (const TilePtr& t : state().tiles()) {
      EXPECT_EQ(t->node->position(), t->normal_position) << where << ": " << t->type;
      EXPECT_FLOAT_EQ(t->node->lossyScale().x, 1) << where;
      EXPECT_FALSE(t->node->destroyed()) << where;
    }
    for (const TilePtr& t : state().collected()) EXPECT_EQ(t->node->parent(), game->box) << where;
    EXPECT_EQ(LiveTileNodes(app.engine().roots()),
              static_cast<int>(state().tiles().size() + state().collected().size()))
        << where;
    EXPECT_EQ(state().first(), nullptr) << where;
  }
  // A pair when the board has one, else a shuffle.
  void Move(char kind) {
    TileList pair = game->SearchOpenPair();
    if (kind == 'p' && !pair.empty()) {
      PressTile(pair[0]);
      PressTile(pair[1]);
    } else {
      game->OnShuffle();
    }
  }
  std::filesystem::path SavedFile(const std::string& layout = "Hist") { return dir / ("game-" + layout + ".txt"); }
  std::string ReadFile(const std::filesystem::path& f) {
    std::ifstream in(f);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Quitting: the scene goes (its last save with it) and the store is read again from disk.
  void Quit() {
    app.engine().LoadSceneNow("MainScene");
    Preferences::Close();
    Preferences::Open(dir / "prefs.txt");
  }
};

TEST_F(GameHistoryTest, UndoAndRedoWalkThroughExactlyTheEarlierBoards) {
  StartGame("Hist");
  std::vector<std::string> boards{Board()}, tints{Tints()};
  const std::string plan = "ppspsppsp";
  for (char c : plan) {
    Move(c);
    app.RunFor(1.5f);
    boards.push_back(Board());
    tints.push_back(Tints());
  }
  ASSERT_EQ(game->MovesMade(), plan.size());
  ASSERT_TRUE(game->CanUndo());
  EXPECT_FALSE(game->CanRedo());

  for (size_t i = plan.size(); i > 0; --i) {
    const std::string where = "undo to " + std::to_string(i - 1);
    const uint64_t version = game->boardVersion();
    game->OnUndo();
    // The board list is the earlier one at once, and the frame after the key shows it moving.
    EXPECT_EQ(Board().substr(0, Board().find('|')), boards[i - 1].substr(0, boards[i - 1].find('|'))) << where;
    EXPECT_GT(game->boardVersion(), version) << where;
    app.Step();
    app.Step();
    int moved = 0;
    for (const TilePtr& t : state().tiles())
      moved += t->node->position() != t->normal_position;
    // (A shuffle of a few tiles may have drawn the places they had.)
    if (boards[i].substr(0, boards[i].find('|')) != boards[i - 1].substr(0, boards[i - 1].find('|'))) {
      EXPECT_GT(moved, 0) << where << ": tiles on their way";
    }
    app.RunFor(1.0f);
    EXPECT_EQ(Board(), boards[i - 1]) << where;
    EXPECT_EQ(Tints(), tints[i - 1]) << where;
    ExpectSettled(where);
    EXPECT_EQ(game->MovesMade(), i - 1);
  }
  EXPECT_FALSE(game->CanUndo());
  SoundLog sounds;
  game->OnUndo();
  EXPECT_EQ(sounds.Count("touch"), 1) << "a press with nothing to undo still sounds";
  EXPECT_EQ(Board(), boards[0]);

  for (size_t i = 1; i <= plan.size(); ++i) {
    const std::string where = "redo to " + std::to_string(i);
    game->OnRedo();
    app.RunFor(1.5f);
    EXPECT_EQ(Board(), boards[i]) << where;
    EXPECT_EQ(Tints(), tints[i]) << where;
    ExpectSettled(where);
  }
  EXPECT_FALSE(game->CanRedo());

  // UndoTo takes several back at once and lands on the same board as one undo at a time.
  game->UndoTo(3);
  app.RunFor(1.0f);
  EXPECT_EQ(game->MovesMade(), 3u);
  EXPECT_EQ(Board(), boards[3]);
  ExpectSettled("undo to 3 at once");
  game->UndoTo(5);  // more than are made: nothing
  EXPECT_EQ(game->MovesMade(), 3u);

  // A new move drops the redo list.
  Move('p');
  app.RunFor(1.5f);
  EXPECT_EQ(game->MovesMade(), 4u);
  EXPECT_FALSE(game->CanRedo());
}

TEST_F(GameHistoryTest, PressesAndUndoWhileTilesFlyNeverCorruptTheBoard) {
  StartGame("Hist");
  const std::string dealt = Board();

  // Undone in the frame the pair left, long before it lands: nothing of it reaches the box.
  Move('p');
  game->OnUndo();
  app.RunFor(2);
  EXPECT_EQ(Board(), dealt);
  ExpectSettled("undone at once");

  // Two pairs in flight, the second undone: the first lands and stays in the box.
  Move('p');
  app.RunFor(1.5f);
  const std::string afterOne = Board();
  Move('p');
  app.RunFor(0.2f);
  Move('p');
  app.RunFor(0.1f);
  game->OnUndo();
  app.RunFor(2);
  EXPECT_EQ(game->MovesMade(), 2u);

  // Undo, redo, undo again while the tiles are on their way back and forth.
  game->OnUndo();
  app.RunFrames(3);
  game->OnRedo();
  app.RunFrames(5);
  game->OnUndo();
  app.RunFor(2);
  EXPECT_EQ(Board(), afterOne);
  ExpectSettled("back and forth");

  // A shuffle undone while its tiles fly to their new places; it stays on the redo list.
  game->OnShuffle();
  ASSERT_TRUE(state().shuffling());
  const std::string shuffled = Board();
  app.RunFrames(5);
  game->OnUndo();
  EXPECT_FALSE(state().shuffling());
  app.RunFor(2);
  EXPECT_EQ(Board(), afterOne);
  ExpectSettled("shuffle undone in flight");

  game->OnRedo();
  app.RunFor(2);
  EXPECT_EQ(Board(), shuffled);
  game->OnUndo();
  app.RunFor(2);
  EXPECT_EQ(Board(), afterOne);

  // A tile pressed while it flies back is taken as where it belongs; its partner with it.
  TileList pair = game->SearchOpenPair();
  ASSERT_EQ(pair.size(), 2u);
  PressTile(pair[0]);
  PressTile(pair[1]);
  app.RunFor(2);
  game->OnUndo();
  app.RunFrames(8);
  ASSERT_NE(pair[0]->node->position(), pair[0]->normal_position) << "still flying";
  PressTile(pair[0]);
  EXPECT_EQ(state().first(), pair[0]);
  PressTile(pair[1]);
  app.RunFor(2);
  EXPECT_EQ(state().tiles().size(), 10u);
  EXPECT_FALSE(game->CanRedo()) << "a new move";
  ExpectSettled("pressed in flight");
}

TEST_F(GameHistoryTest, TheLastPairUndoneBeforeItLandsEndsNothingAFinishedGameHasNothingToUndo) {
  WriteTiles("Two", {{0, 0, 0, "dot_1"}, {3, 0, 0, "dot_1"}});
  StartGame("Two");
  Move('p');
  ASSERT_TRUE(state().tiles().empty());
  app.RunFor(0.5f);
  game->OnUndo();
  app.RunFor(2);
  EXPECT_FALSE(game->finish);
  EXPECT_EQ(state().tiles().size(), 2u);
  ExpectSettled("undone before landing");
  game->FlushSaves();
  EXPECT_TRUE(std::filesystem::exists(SavedFile("Two")));

  Move('p');
  app.RunFor(2);
  ASSERT_TRUE(game->finish);
  EXPECT_FALSE(game->CanUndo());
  EXPECT_FALSE(game->CanRedo());
  game->OnUndo();
  game->UndoTo(0);
  EXPECT_TRUE(state().tiles().empty());
  app.RunFor(0.5f);
  game->FlushSaves();
  EXPECT_FALSE(std::filesystem::exists(SavedFile("Two"))) << "finishing clears the saved game";
  EXPECT_EQ(Preferences::GetInt("TwoPLD", 0), 1);
}

TEST_F(GameHistoryTest, TheHistoryWaitsWhileTheBoardIsFrozen) {
  struct Case {
    const char* name;
    std::function<void()> freeze, thaw;
  } cases[] = {
      {"time scale 0", [] { Time::SetTimeScale(0); }, [] { Time::SetTimeScale(1); }},
      {"paused", [this] { game->OnPause(); }, [this] { game->OnPause(); }},
      {"sound panel", [this] { game->OnSound(); }, [this] { game->OnSound(); }},
      {"rate prompt",
       [this] {
         game->finish = true;
         game->rateDialog->SetActive(true);
       },
       [this] {
         game->finish = false;
         game->rateDialog->SetActive(false);
       }},
  };
  StartGame("Hist");
  Move('p');
  app.RunFor(1.5f);
  Move('p');
  app.RunFor(1.5f);
  game->OnUndo();
  app.RunFor(1);
  ASSERT_TRUE(game->CanUndo() && game->CanRedo());
  const std::string board = Board();
  for (const Case& c : cases) {
    c.freeze();
    SoundLog sounds;
    game->OnUndo();
    game->OnRedo();
    game->OnRestart();
    game->UndoTo(0);
    game->OnNewDeal();
    EXPECT_EQ(sounds.Count("touch"), 0) << c.name;
    EXPECT_EQ(game->MovesMade(), 1u) << c.name;
    EXPECT_EQ(Board(), board) << c.name;
    c.thaw();
    app.RunFor(0.5f);
  }
  EXPECT_EQ(app.engine().activeScene(), "GameScene");
}

TEST_F(GameHistoryTest, RestartIsOneStepAndANewDealStartsAGameWithNoHistory) {
  StartGame("Hist");
  const std::string dealt = Board();
  for (char c : std::string("psp")) {
    Move(c);
    app.RunFor(1.5f);
  }
  const std::string played = Board();
  SoundLog sounds;
  game->OnRestart();
  EXPECT_EQ(sounds.Count("touch"), 1);
  app.RunFor(1.5f);
  EXPECT_EQ(Board(), dealt.substr(0, dealt.find('|')) + "| box:") << "the first position, the box empty";
  ExpectSettled("restarted");
  EXPECT_EQ(game->MovesMade(), 4u);
  game->OnRestart();  // already there: no step
  EXPECT_EQ(game->MovesMade(), 4u);
  game->OnUndo();
  app.RunFor(1.5f);
  EXPECT_EQ(Board(), played) << "the restart taken back as a whole";
  ExpectSettled("restart undone");
  game->OnRedo();
  app.RunFor(1.5f);
  EXPECT_EQ(Board(), dealt.substr(0, dealt.find('|')) + "| box:");

  // A new deal: asks nothing, leaves through the fade, and the next game has nothing to undo.
  game->FlushSaves();
  ASSERT_TRUE(std::filesystem::exists(SavedFile()));
  game->OnNewDeal();
  game->OnNewDeal();  // one deal only
  app.RunFor(2.3f);
  EXPECT_EQ(state().tiles().size(), 14u);
  EXPECT_EQ(game->MovesMade(), 0u);
  EXPECT_FALSE(game->CanUndo());
  EXPECT_FALSE(game->CanRedo());
  game->FlushSaves();
  EXPECT_FALSE(std::filesystem::exists(SavedFile()));
  EXPECT_FALSE(HasSavedGame(Preferences::File().parent_path(), "Hist"));
}

TEST_F(GameHistoryTest, AQuitGameComesBackExactlyWithItsRedoListTimerAndFog) {
  StartGame("Hist");
  std::vector<std::string> boards{Board()};
  for (char c : std::string("ppsp")) {
    Move(c);
    app.RunFor(1.5f);
    boards.push_back(Board());
  }
  game->OnUndo();
  app.RunFor(1);
  game->OnFogging();
  app.RunFor(0.7f);
  const float timer = state().timer();
  const std::string tints = Tints();
  ASSERT_EQ(Board(), boards[3]);
  Quit();
  EXPECT_TRUE(HasSavedGame(Preferences::File().parent_path(), "Hist"));

  CapturingLogSink log;
  StartGame("Hist");
  EXPECT_TRUE(log.ContainsSubstring("Resumed the saved game on Hist: 3 steps made, 1 to redo"));
  EXPECT_EQ(Board(), boards[3]);
  EXPECT_EQ(Tints(), tints);
  EXPECT_FALSE(state().fogging());
  EXPECT_GE(state().timer(), timer);
  EXPECT_LT(state().timer(), timer + 2.1f) << "the time of the deal-in only";
  ExpectSettled("resumed");
  EXPECT_EQ(game->MovesMade(), 3u);
  ASSERT_TRUE(game->CanRedo());
  game->OnRedo();
  app.RunFor(1.5f);
  EXPECT_EQ(Board(), boards[4]);
  for (size_t i = 4; i > 0; --i) {
    game->OnUndo();
    app.RunFor(1);
    EXPECT_EQ(Board(), boards[i - 1]) << "undo after the resume, to " << i - 1;
  }
  ExpectSettled("undone after the resume");

  // A layout with no game in progress deals anew.
  WriteTiles("Other", {{0, 0, 0, "dot_1"}, {3, 0, 0, "dot_1"}});
  StartGame("Other");
  EXPECT_EQ(game->MovesMade(), 0u);
  EXPECT_FALSE(HasSavedGame(Preferences::File().parent_path(), "Other")) << "nothing is saved before the first move";
}

TEST_F(GameHistoryTest, ASavedGameThatNoLongerFitsItsLayoutIsSetAsideAndTheLayoutDealtAnew) {
  struct Case {
    const char* name;
    std::function<void()> spoil;
    const char* reason;
  } cases[] = {
      {"a tile moved", [this] {
         WriteTiles("Row", {{0, 0, 0, "dot_1"}, {W, 0, 0, "dot_2"}, {2 * W, 0, 0, "dot_2"}, {3.5f * W, 0, 0, "dot_1"}});
       }, "the layout's tiles changed"},
      {"faces changed", [this] {
         WriteTiles("Row", {{0, 0, 0, "dot_5"}, {W, 0, 0, "dot_2"}, {2 * W, 0, 0, "dot_2"}, {3 * W, 0, 0, "dot_5"}});
       }, "the layout's tiles changed"},
      {"cut short", [this] {
         std::string text = ReadFile(SavedFile("Row"));
         std::ofstream(SavedFile("Row")) << text.substr(0, text.rfind("end "));
       }, "truncated"},
      {"edited", [this] {
         std::string text = ReadFile(SavedFile("Row"));
         text.replace(text.find("layout Row"), 10, "layout Ror");
         std::ofstream(SavedFile("Row")) << text;
       }, "checksum"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteTiles("Row", {{0, 0, 0, "dot_1"}, {W, 0, 0, "dot_2"}, {2 * W, 0, 0, "dot_2"}, {3 * W, 0, 0, "dot_1"}});
    StartGame("Row");
    Move('p');
    app.RunFor(1.5f);
    Quit();
    c.spoil();
    CapturingLogSink log;
    StartGame("Row");
    std::vector<std::filesystem::path> aside;
    for (const auto& e : std::filesystem::directory_iterator(dir))
      if (e.path().filename().string().rfind("game-Row.txt.corrupt-", 0) == 0) aside.push_back(e.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(log.ContainsSubstring("Saved game " + SavedFile("Row").string() + " does not fit the layout Row (" +
                                      c.reason))
        << (log.Lines().empty() ? "" : log.Lines()[0]);
    EXPECT_TRUE(log.ContainsSubstring("set aside as " + aside[0].string()));
    EXPECT_EQ(state().tiles().size(), 4u) << "a new deal, all on the board";
    EXPECT_EQ(game->MovesMade(), 0u);
    EXPECT_FALSE(std::filesystem::exists(SavedFile("Row")));
    std::filesystem::remove(aside[0]);
  }

  // Something that is not a file is left alone, and the next save takes its place.
  ASSERT_EQ(::mkfifo(SavedFile("Row").c_str(), 0600), 0);
  CapturingLogSink log;
  StartGame("Row");
  EXPECT_TRUE(log.ContainsSubstring("is not a regular file (a FIFO), left in place"));
  Move('p');
  Quit();
  EXPECT_TRUE(std::filesystem::is_regular_file(SavedFile("Row")));
}

// Three pairs made, then a fourth that cannot be made (its tiles are gone) and a restart, with the
// steps made pointing at the bad one: the file must be refused whole, not resumed at "4 steps
// made" on a board with three pairs off.
TEST_F(GameHistoryTest, ASavedGameWithABadStepBeforeARestartIsSetAsideNotResumedHalfApplied) {
  StartGame("Hist");
  for (int i = 0; i < 3; ++i) {
    Move('p');
    app.RunFor(1.5f);
  }
  Quit();
  std::string error;
  auto record = ParseRecord(ReadFile(SavedFile()), error);
  ASSERT_TRUE(record) << error;
  ASSERT_EQ(record->steps.size(), 3u);
  record->steps.push_back(record->steps[0]);
  GameStep restart;
  restart.kind = GameStep::Kind::Restart;
  record->steps.push_back(restart);
  record->done = 4;
  std::ofstream(SavedFile(), std::ios::binary) << SerializeRecord(*record);

  CapturingLogSink log;
  StartGame("Hist");
  EXPECT_FALSE(log.ContainsSubstring("Resumed the saved game"));
  EXPECT_TRUE(log.ContainsSubstring("does not fit the layout Hist (step 4: a pair of tiles not both on the board)"));
  EXPECT_EQ(state().tiles().size(), 14u) << "a new deal";
  EXPECT_EQ(game->MovesMade(), 0u);
  EXPECT_TRUE(std::filesystem::exists(SavedFile().string() + ".corrupt-1"));
}

// Shuffles pile up in the history (each one is the whole board list) and the player can make them
// without end: shuffle, undo, redo and shuffle again, several a frame, with restarts and pairs
// between, on a board of as many tiles as a layout may have. Whatever the history grows to, every
// save must be one the next start reads, and it resumes the position left.
TEST_F(GameHistoryTest, ALongSessionOfShufflesAndRestartsIsAlwaysSavedSoThatItResumes) {
  std::string xml = "<set layers=\"2\">";
  for (int layer = 0, id = 0; layer < 2; ++layer) {
    xml += "<layer id=\"" + std::to_string(layer) + "\">";
    for (int row = 0; row < 12; ++row)
      for (int col = 0; col < 24; ++col, ++id)
        xml += "<tile x=\"" + std::to_string(col * W + layer * W / 2) + "\" y=\"" + std::to_string(row + layer * 0.5f) +
               "\" s=\"" + std::to_string(id) + "\" type=\"" + std::string(kFaceNames[static_cast<size_t>(id / 2) % 34]) +
               "\"/>";
    xml += "</layer>";
  }
  WriteLayout("Big", xml + "</set>");
  StartGame("Big");
  ASSERT_EQ(state().tiles().size(), static_cast<size_t>(kMaxLayoutTiles));
  std::uintmax_t largest = 0;
  // 600 shuffles of up to 576 tiles: the history would hold a quarter more than the file may.
  for (int frame = 0; frame < 75; ++frame) {
    // A shuffle and a restart (which ends the shuffle's flight), or a shuffle taken back and made
    // again, so that the next shuffle piles on it.
    for (int i = 0; i < 8; ++i) {
      game->OnShuffle();
      if (frame % 10 < 8) {
        game->OnRestart();
      } else {
        game->OnUndo();
        game->OnRedo();
      }
    }
    if (frame % 10 == 9) Move('p');
    app.Step();
    if (frame % 10 == 0) {
      game->FlushSaves();
      largest = std::max(largest, std::filesystem::file_size(SavedFile("Big")));
    }
  }
  Move('p');
  app.RunFor(1.5f);
  const std::string board = Board();
  const size_t moves = game->MovesMade();
  game->OnUndo();
  app.RunFor(1.5f);
  const std::string before = Board();
  game->OnRedo();
  app.RunFor(1.5f);
  ASSERT_TRUE(Board() == board);
  Quit();
  largest = std::max(largest, std::filesystem::file_size(SavedFile("Big")));
  EXPECT_LE(largest, kMaxSavedGameBytes);

  CapturingLogSink log;
  StartGame("Big");
  EXPECT_TRUE(log.ContainsSubstring("Resumed the saved game on Big")) << (log.Lines().empty() ? "" : log.Lines()[0]);
  EXPECT_TRUE(Board() == board) << "the position left";
  EXPECT_EQ(game->MovesMade(), moves);
  ExpectSettled("resumed");
  game->OnUndo();
  app.RunFor(1.5f);
  EXPECT_TRUE(Board() == before) << "the position before it";
  // Undo reaches back as far as the file kept the steps, and no further.
  std::string error;
  auto saved = ParseRecord(ReadFile(SavedFile("Big")), error);
  ASSERT_TRUE(saved && saved->start) << error << ": the oldest steps were dropped";
  const size_t oldest = saved->start->steps;
  game->UndoTo(oldest - 1);
  EXPECT_EQ(game->MovesMade(), moves - 1) << "out of reach";
  game->UndoTo(oldest);
  app.RunFor(1.5f);
  EXPECT_EQ(game->MovesMade(), oldest);
  EXPECT_FALSE(game->CanUndo());
  EXPECT_EQ(state().tiles().size(), saved->start->position.board.size());
  ExpectSettled("undone as far as kept");
}

TEST_F(GameHistoryTest, ASaveThatCannotBeWrittenIsLoggedAndThePlayGoesOn) {
  std::filesystem::create_directories(SavedFile());  // a folder where the file belongs
  CapturingLogSink log;
  StartGame("Hist");
  EXPECT_TRUE(log.ContainsSubstring("is not a regular file (a folder), left in place; a new deal"));
  Move('p');
  app.RunFor(1.5f);
  game->OnUndo();
  app.RunFor(1);
  Quit();
  EXPECT_TRUE(log.ContainsSubstring("Saved game: cannot save " + SavedFile().string() + ": rename"));
  EXPECT_TRUE(std::filesystem::is_directory(SavedFile()));
}

TEST_F(GameHistoryTest, TheAttractModeNeverReadsWritesOrClearsTheSavedGame) {
  WriteTiles("Two", {{0, 0, 0, "dot_1"}, {3, 0, 0, "dot_1"}, {0, 2, 0, "dot_2"}, {3, 2, 0, "dot_2"}});
  StartGame("Two");
  Move('p');
  app.RunFor(1.5f);
  Quit();
  const std::string saved = ReadFile(SavedFile("Two"));
  ASSERT_FALSE(saved.empty());

  app.engine().RegisterScene("GameScene", [this](Engine& e) {
    game = Build(e);
    game->attractMode = true;
  });
  StartGame("Two");
  EXPECT_EQ(state().tiles().size(), 4u) << "its own deal";
  PlayToTheEnd();
  ASSERT_TRUE(game->finish);
  Quit();
  EXPECT_EQ(ReadFile(SavedFile("Two")), saved);
}

// The real kill: a child process plays, undoes, redoes and shuffles as fast as it can, saving
// after every move, and is killed with SIGKILL at a random instant. The game that comes back is
// the last move it reported or the one before (whose save may still have been on its way), and
// never a damaged file.
TEST_F(GameHistoryTest, AGameKilledAtAnyInstantResumesItsLastOrItsPreviousMove) {
  // The board list and the last pair removed (an earlier pair may still be on its way out of the
  // box), the moves made and whether there is one to redo.
  auto digest = [this] {
    std::string d = Board();
    d = d.substr(0, d.find('|'));
    const TileList& box = state().collected();
    for (size_t i = box.size() < 2 ? 0 : box.size() - 2; i < box.size(); ++i) d += " " + box[i]->type;
    return d + " moves " + std::to_string(game->MovesMade()) + (game->CanRedo() ? " redo" : "");
  };
  std::mt19937 rng(11);
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    app.engine().LoadSceneNow("MainScene");  // no save of this process under way at the fork
    int pipeFd[2];
    ASSERT_EQ(::pipe(pipeFd), 0);
    const unsigned seed = rng();
    pid_t pid = ::fork();
    if (pid == 0) {
      ::close(pipeFd[0]);
      std::mt19937 moves(seed);
      StartGame("Hist");
      auto report = [&] {
        const std::string d = digest();
        const uint32_t size = static_cast<uint32_t>(d.size());
        if (::write(pipeFd[1], &size, sizeof size) != sizeof size ||
            ::write(pipeFd[1], d.data(), d.size()) != static_cast<ssize_t>(d.size()))
          ::_exit(1);
      };
      report();  // where it starts: the file as it is
      // Never down to the last pairs: a finished game clears its file. The first move always
      // saves something.
      for (bool firstMove = true;; firstMove = false) {
        const unsigned r = firstMove ? (state().tiles().size() > 4 ? 0 : 99) : moves() % 100;
        if (r < 45 && state().tiles().size() > 4)
          Move('p');
        else if (r < 65)
          game->OnUndo();
        else if (r < 85)
          game->OnRedo();
        else if (r < 95)
          game->OnShuffle();
        else
          game->OnRestart();
        app.RunFrames(1 + static_cast<int>(moves() % 3));
        report();
      }
    }
    ::close(pipeFd[1]);
    std::vector<std::string> reported;
    auto readOne = [&] {
      uint32_t size = 0;
      if (::read(pipeFd[0], &size, sizeof size) != sizeof size) return false;
      std::string d(size, '\0');
      size_t got = 0;
      while (got < size) {
        ssize_t n = ::read(pipeFd[0], d.data() + got, size - got);
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
      }
      reported.push_back(std::move(d));
      return true;
    };
    ASSERT_TRUE(readOne() && readOne()) << "the child ended before its first move";
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % 40000));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    while (readOne()) {
    }
    ::close(pipeFd[0]);
    // A move that changed nothing (an undo with nothing to undo) saved nothing either.
    reported.erase(std::unique(reported.begin(), reported.end()), reported.end());

    CapturingLogSink log;
    // As the app starts again: the preferences (which a restart with a pair off saves, counting the
    // game given up) and then the play screen.
    Preferences::Close();
    Preferences::Open(dir / "prefs.txt");
    StartGame("Hist");
    EXPECT_FALSE(log.ContainsSubstring("does not fit")) << log.Lines()[0];
    const std::string back = digest();
    const size_t n = reported.size();
    EXPECT_TRUE(back == reported[n - 1] || (n >= 2 && back == reported[n - 2]))
        << "after " << n << " moves:\n  resumed " << back << "\n  last    " << reported[n - 1];
    for (const auto& e : std::filesystem::directory_iterator(dir))
      EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << "a cut-off save was cleared";
  }
}

// A game counts as played when it ends: cleared, or set aside by a new deal or a restart with a
// pair off the board. Leaving the screen ends nothing (the game is saved and resumed), and a deal
// set aside untouched was never played.
TEST_F(GameHistoryTest, AGameCountsAsPlayedWhenItIsClearedOrGivenUp) {
  ScopedEnv env;
  env.Set("JADE_TODAY", "2027-01-03");
  auto played = [] { return PlayStats::Of("Hist").played; };
  StartGame("Hist");
  game->OnNewDeal();  // untouched
  app.RunFor(2.3f);
  EXPECT_EQ(played(), 0);

  Move('p');
  app.RunFor(1.5f);
  Quit();
  EXPECT_EQ(played(), 0) << "left, not ended";
  StartGame("Hist");
  ASSERT_EQ(game->MovesMade(), 1u) << "resumed";
  game->OnRestart();
  EXPECT_EQ(played(), 1) << "restarted with a pair off";
  app.RunFor(1.5f);
  game->OnNewDeal();  // the restarted board has every tile again
  app.RunFor(2.3f);
  EXPECT_EQ(played(), 1);
  Move('s');
  app.RunFor(1.5f);
  game->OnNewDeal();  // a shuffle alone takes nothing off
  app.RunFor(2.3f);
  EXPECT_EQ(played(), 1);

  Move('p');
  app.RunFor(1.5f);
  game->OnNewDeal();
  app.RunFor(2.3f);
  EXPECT_EQ(played(), 2);

  PlayToTheEnd();
  ASSERT_TRUE(game->finish);
  game->OnNewDeal();  // after the end: counted once, as cleared
  app.RunFor(2.3f);
  Quit();  // and it is on disk
  LayoutStats s = PlayStats::Of("Hist");
  EXPECT_EQ(s.played, 3);
  EXPECT_EQ(s.cleared, 1);
  ASSERT_EQ(s.best.size(), 1u);
  EXPECT_EQ(s.best[0].seconds, Preferences::GetFloat("HistBST", 0));
  EXPECT_EQ(s.best[0].day, (DailyDate{2027, 1, 3}));
  EXPECT_EQ(PlayStats::Days({2027, 1, 3}).current, 1);
}

TEST_F(GameHistoryTest, TheAttractModeCountsNothing) {
  ScopedEnv env;
  env.Set("JADE_TODAY", "2027-01-03");
  Preferences::SetInt("HistPLD", 2);
  Preferences::SetFloat("HistBST", 500);
  Preferences::SetString("shape", "Hist");
  const std::vector<std::string> keys = Preferences::Keys();
  app.engine().RegisterScene("GameScene", [this](Engine& e) {
    game = Build(e);
    game->attractMode = true;
  });
  StartGame("Hist");
  Move('p');
  app.RunFor(1.5f);
  game->OnRestart();
  app.RunFor(1.5f);
  Move('p');
  app.RunFor(1.5f);
  game->OnNewDeal();
  app.RunFor(2.3f);
  PlayToTheEnd();
  ASSERT_TRUE(game->finish);
  EXPECT_EQ(Preferences::Keys(), keys);
  const LayoutStats s = PlayStats::Of("Hist");
  EXPECT_EQ(s.played, 2);
  EXPECT_EQ(s.cleared, 2);
  EXPECT_EQ(s.best, (std::vector<BestTime>{{500, std::nullopt}}));
  EXPECT_EQ(PlayStats::Days({2027, 1, 3}).current, 0);
}

}  // namespace
}  // namespace jade::testing
