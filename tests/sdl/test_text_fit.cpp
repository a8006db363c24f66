// The play screen's captions in all five languages, measured with the fonts the backend draws
// them in, against the labels the scene builder makes for them: a button's caption stays on one
// line, a notice wraps between words and stays inside its label. Both HUD arrangements.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_ttf.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "backends/headless/headless_app.h"
#include "services/os.h"
#include "engine/resources.h"
#include "ui/ui.h"
#include "scenes/scenes.h"
#include "text/strings.h"

namespace jade {
namespace {

using L = Os::SystemLanguage;
// Font opens the two DejaVu files in this folder by name, so both must be installed here; when one
// can't be opened it returns null and the test stops at its ASSERT_NE.
constexpr const char* kFontDir = "/usr/share/fonts/truetype/dejavu";

struct Caption {
  const char* node;  // the label's node
  const char* id;    // the string it shows
  bool wraps;        // may take several lines
};
const Caption kCaptions[] = {
    {"ButtonContinueLabel", "continue", false},  {"ButtonReplayLabel", "replay", false},
    {"ButtonRateYesLabel", "rate", false},       {"ButtonRateNoLabel", "not_now", false},
    {"TilesLeftCaption", "tiles_left", false},   {"MovesLeftCaption", "moves_left", false},
    {"BoardNoticeLabel", "board_stuck", true},   {"ButtonUndoToClearableLabel", "undo_to_clearable", true},
    {"ConfirmMessageLabel", "confirm_new_deal", true}, {"ConfirmMessageLabel", "confirm_restart", true},
    {"ButtonConfirmYesLabel", "confirm_yes", false}, {"ButtonConfirmNoLabel", "confirm_cancel", false},
};

// Holds the font cache for a test and puts back the global state that the test changes. The
// language override and the string table belong to the process, not to the fixture, so without the
// reset in TearDown the last language measured would still be set for the tests that follow.
class TextFit : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed ASSERT here leaves SetUp at once, and gtest then skips the test body but still runs
    // TearDown.
    ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
    Resources::SetRoot(JADE_TEST_ASSETS);
  }
  void TearDown() override {
    // Fonts are closed before TTF_Quit, because they rely on the library that it shuts down.
    for (auto& [key, font] : fonts_) TTF_CloseFont(font);
    TTF_Quit();
    Os::SetSystemLanguageOverride(std::nullopt);
    Strings::Reset();
  }
  // Looks up an open font by size and weight, and opens it on first use. The cache keeps
  // ownership: callers must not close what they get, as TearDown closes it.
  TTF_Font* Font(int size, bool bold) {
    for (auto& [key, font] : fonts_)
      if (key == std::pair{size, bold}) return font;
    TTF_Font* f = TTF_OpenFont((std::string(kFontDir) + (bold ? "/DejaVuSans-Bold.ttf" : "/DejaVuSans.ttf")).c_str(), size);
    fonts_.emplace_back(std::pair{size, bold}, f);
    return f;
  }
  int Width(TTF_Font* f, const std::string& text) {
    int w = 0, h = 0;
    TTF_SizeUTF8(f, text.c_str(), &w, &h);
    return w;
  }
  std::vector<std::pair<std::pair<int, bool>, TTF_Font*>> fonts_;
};

TEST_F(TextFit, EveryCaptionFitsItsLabelInEveryLanguage) {
  const std::pair<L, const char*> languages[] = {
      {L::English, "EN"}, {L::Russian, "RU"}, {L::Spanish, "SP"}, {L::French, "FR"}, {L::Italian, "IT"}};
  // A landscape window takes columns, a portrait one rows; both at canvas scale 1.
  for (auto [w, h] : {std::pair{1280, 800}, std::pair{800, 1280}})
    for (auto [language, code] : languages) {
      // The language is set before the strings are loaded again, and both come before the scene is
      // built, so that labels and captions belong to the same language.
      Os::SetSystemLanguageOverride(language);
      Strings::Reset();
      Strings::Init();
      HeadlessApp app(w, h);
      RegisterScenes(app.engine());
      app.engine().LoadSceneNow("GameScene");
      app.Step();
      for (const Caption& c : kCaptions) {
        // The loops run the same checks for many combinations, so a failure has to name its own,
        // for example "RU continue in 1280x800".
        SCOPED_TRACE(std::string(code) + " " + c.id + " in " + std::to_string(w) + "x" + std::to_string(h));
        Node* n = app.engine().Find(c.node);
        ASSERT_NE(n, nullptr) << c.node;
        const auto* label = n->GetComponent<TextLabel>();
        const Rect r = n->GetComponent<RectTransform>()->WorldRect();
        const std::string text = Strings::Get(c.id);
        // A placeholder for an absent string could be short enough to fit, so it stops the test
        // before anything is measured.
        ASSERT_EQ(text.find("Missing string"), std::string::npos);
        // The label's size is scaled to window pixels and rounded to the nearest whole point size:
        // 25 at scale 0.5 is 12.5 and opens the font at 13.
        TTF_Font* font = Font(static_cast<int>(std::lround(label->fontSize * n->lossyScale().y)), label->bold);
        ASSERT_NE(font, nullptr) << TTF_GetError();
        // The label's width is cut down to whole pixels, which errs on the strict side: with 199.7
        // px a caption of 200 fails.
        if (!c.wraps) {
          EXPECT_LE(Width(font, text), static_cast<int>(r.width)) << "\"" << text << "\" wraps in its " << r.width << " px";
          continue;
        }
        // Words are measured one by one because wrapping between words can't help one that is
        // wider than the label by itself; the height check below could still pass for it.
        std::istringstream words(text);
        for (std::string word; words >> word;)
          EXPECT_LE(Width(font, word), static_cast<int>(r.width)) << "\"" << word << "\" is cut";
        // Rendering at the label's width gives a surface as tall as all the wrapped lines
        // together. The caller owns that surface and has to free it.
        SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), SDL_Color{255, 255, 255, 255},
                                                        static_cast<Uint32>(r.width));
        ASSERT_NE(s, nullptr) << TTF_GetError();
        EXPECT_LE(s->h, static_cast<int>(r.height)) << "\"" << text << "\" runs out of its " << r.height << " px";
        SDL_FreeSurface(s);
      }
    }
}

}  // namespace
}  // namespace jade
