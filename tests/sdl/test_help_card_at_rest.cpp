// The help card's picture and texts are made ready while the play screen rests, before any key
// asks for the card: reading and rendering them took most of the frame that answered the first F1. In a window of the size the
// end-to-end keys test uses, and after a resize, which fits the card at another size.
#include <gtest/gtest.h>

#include <memory>

#include "backends/sdl/sdl_backend.h"
#include "engine/engine.h"
#include "game/game_scene.h"
#include "scenes/scenes.h"
#include "software_play_screen.h"

namespace jade {
namespace {

class HelpCardAtRest : public testing::SoftwarePlayScreenTest {
 protected:
  void Open(int w, int h) {
    SdlOptions options = WindowOptions();
    options.width = w;
    options.height = h;
    OpenPlayScreen(options);
  }
  // What the frame that shows the card made: texts rendered and pictures read from their files;
  // and the texts the frame that closes it again made.
  struct Made {
    long texts, pictures, textsOnClose;
  };
  Made MadeByF1AndEscape() {
    const long texts = backend_->textsMade(), pictures = backend_->pictureLoads();
    Game()->OnHelp();
    engine_->Frame(1.0f / 64);
    EXPECT_TRUE(Game()->helpShown());
    const long shown = backend_->textsMade();
    Made made{shown - texts, backend_->pictureLoads() - pictures, 0};
    Game()->OnHelp();
    engine_->Frame(1.0f / 64);
    made.textsOnClose = backend_->textsMade() - shown;
    return made;
  }
};

TEST_F(HelpCardAtRest, TheFirstF1ReadsAndRendersNothing) {
  Open(800, 600);
  Run(300);  // dealt and settled, the clock ticking
  const Made made = MadeByF1AndEscape();
  EXPECT_EQ(made.texts, 0) << "the card's texts were made on the key's path";
  EXPECT_EQ(made.pictures, 0) << "the card's picture was read on the key's path";
  EXPECT_EQ(made.textsOnClose, 0);
}

TEST_F(HelpCardAtRest, AfterAResizeToo) {
  Open(1280, 800);
  Run(300);
  SDL_SetWindowSize(backend_->window(), 640, 480);  // the card shrinks to fit
  Run(60);
  ASSERT_EQ(backend_->drawableWidth(), 640);
  const Made made = MadeByF1AndEscape();
  EXPECT_EQ(made.texts, 0);
  EXPECT_EQ(made.pictures, 0);
}

// They stay ready however long the screen sits before the key: a still screen draws a frame
// a second, and unused texts age out of the cache after some frames.
TEST_F(HelpCardAtRest, KeptThroughALongRest) {
  Open(800, 600);
  Run(300);
  for (int i = 0; i < 3 * 120; ++i) {  // more drawn frames than an unused text lasts
    backend_->ForceRedraw();
    engine_->Frame(1.0f / 64);
  }
  const Made made = MadeByF1AndEscape();
  EXPECT_EQ(made.texts, 0);
  EXPECT_EQ(made.pictures, 0);
}

}  // namespace
}  // namespace jade
