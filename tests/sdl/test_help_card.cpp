// The help card of the real play screen in the draw list of the headless engine: at every window
// size and in every language it lies inside the window, and each of its texts, rendered with the
// fonts and the wrapping the SDL backend draws with, fits its box; the two columns of keys and what they do never
// wrap, so their lines stay side by side.
#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "game/game_scene.h"
#include "engine/engine.h"
#include "services/os.h"
#include "services/preferences.h"
#include "engine/resources.h"
#include "backends/headless/headless_app.h"
#include "scenes/scenes.h"
#include "text/strings.h"

namespace jade {
namespace {

namespace fs = std::filesystem;
using L = Os::SystemLanguage;

// An unset JADE_FONT_DIR and an empty one both fall back to the DejaVu folder. The path is not
// checked here; a missing font shows up as the failed assertion after TTF_OpenFont.
std::string FontFile(bool bold) {
  const char* dir = std::getenv("JADE_FONT_DIR");
  return std::string(dir && *dir ? dir : "/usr/share/fonts/truetype/dejavu") +
         (bold ? "/DejaVuSans-Bold.ttf" : "/DejaVuSans.ttf");
}

// Climbs the parent links from n, so root counts as being within itself. A null n gives false,
// which is why the test can read item.source->name once an item has passed this filter.
bool Within(const Node* n, const Node* root) {
  for (; n; n = n->parent())
    if (n == root) return true;
  return false;
}

// Blank lines in the middle count, but a final newline adds none: "a\n\nb" gives three lines,
// "a\n" gives one and an empty text gives none.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(HelpCard, InsideTheWindowAndEveryTextFitsInEveryLanguage) {
  // The process id keeps test processes that run side by side out of each other's preferences.
  const fs::path prefs = fs::temp_directory_path() / ("jade_help_prefs_" + std::to_string(getpid()));
  Resources::SetRoot(JADE_TEST_ASSETS);
  Preferences::Open(prefs / "preferences.txt");
  ASSERT_EQ(TTF_Init(), 0);

  struct Size {
    int w, h;
  };
  const Size sizes[] = {{480, 800}, {480, 320}, {640, 480}, {1280, 800}, {1080, 1920}, {2560, 1440}};
  const std::pair<L, const char*> languages[] = {
      {L::English, "EN"}, {L::Russian, "RU"}, {L::Spanish, "SP"}, {L::French, "FR"}, {L::Italian, "IT"}};
  for (auto [language, code] : languages) {
    // The override has to be in place before the reset, so that texts looked up afterwards can
    // follow the new language.
    Os::SetSystemLanguageOverride(language);
    Strings::Reset();
    for (Size size : sizes) {
      const std::string where = std::string(code) + " " + std::to_string(size.w) + "x" + std::to_string(size.h);
      // Written before each app is built, so every size and language starts from the same stored
      // state.
      Preferences::SetString("shape", "Shape0");
      Preferences::SetInt("Rate", -1);
      HeadlessApp app(size.w, size.h);
      Engine& engine = app.engine();
      RegisterScenes(engine);
      engine.LoadSceneNow("GameScene");
      app.RunFrames(2);
      auto* game = engine.Find("GameScene")->GetComponent<GameScene>();
      game->OnHelp();
      app.RunFor(0.3f);
      ASSERT_TRUE(game->helpShown()) << where;

      int texts = 0, quads = 0;
      for (const DrawItem& item : engine.drawList().items()) {
        if (!Within(item.source, game->helpOverlay)) continue;
        if (const Quad* q = std::get_if<Quad>(&item.what)) {
          ++quads;
          EXPECT_GE(q->x, 0) << where;
          EXPECT_GE(q->y, 0) << where;
          EXPECT_LE(q->x + q->w, size.w) << where;
          EXPECT_LE(q->y + q->h, size.h) << where;
        } else if (const TextRun* t = std::get_if<TextRun>(&item.what)) {
          ++texts;
          const std::string name = item.source->name;
          // A text run is placed by its centre, so half the box goes to each side: a box 400 wide
          // centred at 240 spans 40 to 440.
          EXPECT_GE(t->centreX - t->boxWidth / 2, 0) << where << " " << name;
          EXPECT_LE(t->centreX + t->boxWidth / 2, size.w) << where << " " << name;
          EXPECT_GE(t->centreY - t->boxHeight / 2, 0) << where << " " << name;
          EXPECT_LE(t->centreY + t->boxHeight / 2, size.h) << where << " " << name;
          TTF_Font* font = TTF_OpenFont(FontFile(t->bold).c_str(), t->pixelSize);
          ASSERT_NE(font, nullptr) << TTF_GetError();
          // Rendered only to be measured: the surface has the size the text really takes with this
          // font and wrap width. The checks on it allow one pixel for rounding.
          SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(font, t->text.c_str(), SDL_Color{255, 255, 255, 255},
                                                          t->wrapWidth);
          ASSERT_NE(s, nullptr) << TTF_GetError();
          EXPECT_LE(s->w, t->boxWidth + 1) << where << " " << name << ": \"" << t->text << "\"";
          EXPECT_LE(s->h, t->boxHeight + 1) << where << " " << name << ": " << s->h << " px high in a box of "
                                            << t->boxHeight << ": \"" << t->text << "\"";
          // The wrapped text has as many lines as the text itself: no line was broken.
          if (name == "HelpKeys" || name == "HelpActions") {
            // Counts only the line breaks written in the text. With 8 lines and a line skip of 20
            // the limit is 161 px, so one wrapped line, about 20 px more, goes past it.
            const int lines = static_cast<int>(Lines(t->text).size());
            EXPECT_LE(s->h, lines * TTF_FontLineSkip(font) + 1) << where << " " << name << " wraps a line";
          }
          SDL_FreeSurface(s);
          TTF_CloseFont(font);
        }
      }
      // Without exact counts the loop would also pass when the filter matched nothing at all.
      EXPECT_EQ(texts, 5) << where;
      EXPECT_EQ(quads, 1) << where;
      const size_t keys = Lines(Strings::Get("help_keys")).size();
      EXPECT_EQ(keys, Lines(Strings::Get("help_actions")).size()) << where << ": one action per key";
    }
  }
  TTF_Quit();
  // The loop ends on Italian; clearing the override and the strings keeps that from reaching later
  // tests in this process.
  Os::SetSystemLanguageOverride(std::nullopt);
  Strings::Reset();
  Preferences::Close();
  std::error_code ec;
  fs::remove_all(prefs, ec);
}

}  // namespace
}  // namespace jade
