#include "ads/cross_promo.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "ads/promo_feed.h"
#include "support/cross_promo_fixture.h"
#include "engine/input.h"
#include "engine/time.h"
#include "text/settings.h"

namespace jade::testing {
namespace {

TEST_F(CrossPromoTest, AGoodRecordFillsThePanelAndSlidesItUp) {
  ServeFeed(Feed(Record(server)));
  Open();
  ASSERT_NE(Panel(), nullptr);
  EXPECT_EQ(ContentOffset(), 800) << "out of view from the first frame";
  // RunUntil steps the app and hands back the smallest offset it saw on the way, so the overshoot
  // is caught even though the body has settled again by the time Shown() holds.
  EXPECT_EQ(RunUntil([&] { return Shown(); }), -4) << "rises 4 units past its place, then settles";
  ASSERT_TRUE(Shown());

  const auto requests = server.Requests();
  // One feed request and two downloads. The ASSERT stops the test here, before the indexing below
  // could run past the end.
  ASSERT_EQ(requests.size(), 3u);
  // Read after the panel has run, because the id may only be made when the first feed request
  // needs it.
  const std::string uid = Preferences::GetString("UID");
  EXPECT_EQ(requests[0], "/api/feed.php?pid=" + Settings::PACKAGE_ID + "&ver=1&os=android&uid=" + uid +
                             "&lng=English&sw=1280&sh=800");
  EXPECT_EQ(requests[1], "/image.png") << "the picture first";
  EXPECT_EQ(requests[2], "/icon.png");
  EXPECT_TRUE(log.Contains("PROMO URL: " + server.Url(requests[0])));
  EXPECT_FALSE(log.ContainsSubstring("PROMO: error"));

  EXPECT_EQ(Part<TextLabel>("PromoTitle")->text, "Other App");
  EXPECT_EQ(Part<TextLabel>("PromoDescription")->text, "Another calm game");
  SpritePtr picture = Part<Image>("PromoImage")->sprite;
  SpritePtr icon = Part<Image>("PromoIcon")->sprite;
  ASSERT_TRUE(picture && icon);
  EXPECT_EQ(picture->width, 300);
  EXPECT_EQ(picture->height, 90);
  EXPECT_EQ(icon->width, 128);
  // The encoded bytes stay with the sprite. Only their count is compared with what the server
  // sent, not their content.
  ASSERT_NE(picture->encoded, nullptr);
  EXPECT_EQ(picture->encoded->size(), imageBytes.size());
  EXPECT_EQ(Part<Image>("PromoDownload")->sprite, Promo()->androidStoreSprite);
  // Without this check the comparison above would also pass if both sprites were null.
  EXPECT_NE(Promo()->androidStoreSprite, nullptr);

  // The blinks: the picture grows toward 1.1 over 10 s, the download control pulses by 2 %.
  float buttonMax = 1, buttonMin = 2;
  // 128 steps are about 2 s. The minimum starts at 2, above any scale expected here, so the first
  // sample replaces it.
  for (int i = 0; i < 128; ++i) {
    app.Step();
    const float s = app.engine().Find("PromoDownload")->localScale().x;
    buttonMax = std::max(buttonMax, s);
    buttonMin = std::min(buttonMin, s);
  }
  // The picture gains 0.1 in 10 s, so after about 2 s it should stand near 1 + 0.1 * 2 / 10 =
  // 1.02, the middle of the two bounds below.
  const float pictureScale = app.engine().Find("PromoImage")->localScale().x;
  EXPECT_GT(pictureScale, 1.015f);
  EXPECT_LT(pictureScale, 1.025f) << "about 2 s of a 10 s leg";
  EXPECT_NEAR(buttonMax, 1.02f, 1e-4f);
  EXPECT_NEAR(buttonMin, 1.0f, 1e-3f) << "and back";
  EXPECT_TRUE(Shown());
}

TEST_F(CrossPromoTest, TheLastCompleteRecordWinsAndOnlyTheExactTrueCounts) {
  // Both records are complete, so the second replaces the first field by field. Its three flags
  // are near misses of the one accepted spelling, "true".
  ServeFeed(Feed(Record(server, {{"title", "First"}}) +
                 Record(server, {{"title", "Second"}, {"description", "Second text"}, {"storeButton", "True"},
                                 {"animateImage", "yes"}, {"animateButton", "TRUE"}})));
  Open();
  RunUntil([&] { return Shown(); });
  ASSERT_TRUE(Shown());
  EXPECT_EQ(Part<TextLabel>("PromoTitle")->text, "Second");
  EXPECT_EQ(Part<TextLabel>("PromoDescription")->text, "Second text");
  EXPECT_NE(Part<Image>("PromoDownload")->sprite, Promo()->androidStoreSprite) << "\"True\" is not \"true\"";
  // One second is enough to tell: a running picture blink would stand near 1.01 by now, so an
  // exact 1.0 means it never started.
  app.RunFor(1.0f);
  EXPECT_EQ(app.engine().Find("PromoImage")->localScale().x, 1.0f);
  EXPECT_EQ(app.engine().Find("PromoDownload")->localScale().x, 1.0f);
}

// The reader on its own: the values it takes and the exact lines it logs.
TEST_F(CrossPromoTest, TheFeedReaderReadsInOrderUpToAGapAndOnlyOneDocument) {
  // The log is compared whole and in order, while values lists only the fields worth checking in
  // that case. An empty map checks none.
  struct Case {
    const char* name;
    std::string body;
    bool parsed;
    std::vector<std::string> log;
    std::map<std::string, std::string> values;  // clickURL, statsURL, description, the flags
  };
  const std::string record = Record(server);
  // The cases pin the reading order. Without animateButton, storeButton stays empty too although
  // the feed has it, so it is read later. In the two-record case clickURL comes from the second
  // record and description from the first, so clickURL is read before description. Where the
  // document itself is refused, the fields checked are empty even though a good record came first.
  const std::vector<Case> cases = {
      {"an empty statsURL is a value", Feed(Record(server, {{"statsURL", ""}})), true, {},
       {{"statsURL", ""}, {"description", "Another calm game"}, {"storeButton", "true"}}},
      {"a missing flag ends the record there", Feed(Record(server, {{"animateButton", std::nullopt}})), true,
       {"PROMO xml .Attribute() exception: record 1 has no attribute animateButton"},
       {{"animateImage", "true"}, {"animateButton", ""}, {"storeButton", ""}}},
      {"a later record overwrites up to its own gap",
       Feed(record + Record(server, {{"clickURL", "https://example.com/second"}, {"description", std::nullopt}})),
       true, {"PROMO xml .Attribute() exception: record 2 has no attribute description"},
       {{"clickURL", "https://example.com/second"}, {"description", "Another calm game"}}},
      {"text after the root", Feed(record) + "more", false,
       {"PROMO xml exception: text outside the root element"}, {{"clickURL", ""}}},
      {"CDATA after the root", Feed(record) + "<![CDATA[x]]>", false,
       {"PROMO xml exception: text outside the root element"}, {}},
      {"text before the root", "more" + Feed(record), false, {"PROMO xml exception: text outside the root element"},
       {}},
      {"text after a NUL", Feed(record) + std::string(1, '\0') + "<promo/>", false,
       {"PROMO xml exception: text after a NUL character"}, {}},
      {"a second root", Feed(record) + "<promo/>", false, {"PROMO xml exception: more than one root element"},
       {{"clickURL", ""}}},
      {"comments and blanks around the root are fine", "<!-- a -->\n" + Feed(record) + "\n<?pi x?> <!-- b -->\n",
       true, {}, {{"clickURL", "https://example.com/store/other-app"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PromoFeedResult result = ParsePromoFeed(c.body);
    EXPECT_EQ(result.parsed, c.parsed);
    EXPECT_EQ(result.log, c.log);
    // The map points into result.record, so it must not outlive this pass of the loop. Looking up
    // with at() makes a misspelt field name in the table throw instead of yielding a null pointer.
    const std::map<std::string, const std::string*> fields = {
        {"clickURL", &result.record.clickURL},       {"statsURL", &result.record.statsURL},
        {"description", &result.record.description}, {"animateImage", &result.record.animateImage},
        {"animateButton", &result.record.animateButton}, {"storeButton", &result.record.storeButton}};
    for (const auto& [name, value] : c.values) EXPECT_EQ(*fields.at(name), value) << name;
  }
}

// A record that stops at a missing flag still shows, with what it read before the gap.
TEST_F(CrossPromoTest, ARecordMissingOneFlagShowsWithTheFlagsBeforeIt) {
  // The feed does carry storeButton, but reading stops at the gap before it, so it counts as
  // absent.
  ServeFeed(Feed(Record(server, {{"animateButton", std::nullopt}})));
  Open();
  RunUntil([&] { return Shown(); });
  ASSERT_TRUE(Shown());
  EXPECT_TRUE(log.Contains("PROMO xml .Attribute() exception: record 1 has no attribute animateButton"));
  // A gap among the flags is logged but does not fail the chain. A missing statsURL does, as the
  // failure table further down shows.
  EXPECT_FALSE(log.Contains("PROMO: error"));
  EXPECT_NE(Part<Image>("PromoDownload")->sprite, Promo()->androidStoreSprite) << "storeButton was not read";
  app.RunFor(2.0f);
  EXPECT_GT(app.engine().Find("PromoImage")->localScale().x, 1.0f) << "animateImage was read";
  EXPECT_EQ(app.engine().Find("PromoDownload")->localScale().x, 1.0f);
}

// The picture grows to 1.1 over 10 s, rests 10 s, shrinks over 10 s, rests 10 s, and again.
TEST_F(CrossPromoTest, ThePictureBlinkRestsTenSecondsAtEachEnd) {
  ServeFeed(Feed(Record(server, {{"animateButton", "false"}})));
  Open();
  RunUntil([&] { return Shown(); });
  ASSERT_TRUE(Shown());
  Node* picture = app.engine().Find("PromoImage");
  auto scale = [&] { return picture->localScale().x; };
  // 64 * 12 steps are about 12 s, a little more than the 10 s the growth takes. A blink that never
  // reaches the top ends the loop and fails the next line instead of hanging.
  for (int i = 0; i < 64 * 12 && scale() < 1.1f; ++i) app.Step();
  ASSERT_EQ(scale(), 1.1f);
  // The times below count from this moment: rest until 10, shrink until 20, rest until 30, grow
  // until 40.
  const double top = Time::timeExact();
  auto runTo = [&](double seconds) {
    while (Time::timeExact() < top + seconds) app.Step();
  };
  runTo(9.9);
  EXPECT_EQ(scale(), 1.1f) << "resting at the top";
  runTo(15);
  // Five seconds into the shrinking leg: 1.1 - 0.1 * 5 / 10 = 1.05. The scale moves 0.01 a second,
  // so the tolerance allows about 0.3 s of drift.
  EXPECT_NEAR(scale(), 1.05f, 0.003f) << "halfway down";
  // Slightly past 20 s, so the step that finishes the leg has surely run before the exact
  // comparison.
  runTo(20.2);
  EXPECT_EQ(scale(), 1.0f);
  runTo(29.9);
  EXPECT_EQ(scale(), 1.0f) << "resting at the bottom";
  runTo(35);
  EXPECT_NEAR(scale(), 1.05f, 0.003f) << "growing again";
}

// The body waits one screen height below its place in the canvas's own units, whatever the
// canvas scale: at half scale, half a screen in pixels would leave half the body in view.
TEST_F(CrossPromoTest, TheHiddenBodyIsOneScreenBelowAtAnyCanvasScale) {
  // A reply that never finishes keeps the panel loading, so the body stays at its hidden place
  // while it is measured.
  server.Route("/api/feed.php", Response::Endless());
  // Half and double of 1280x800 with the same proportions, so the expected offset is 800 units in
  // both.
  for (const auto& [w, h] : {std::pair{640, 400}, std::pair{2560, 1600}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    app.Resize(w, h);
    app.Step();
    Open();
    app.Step();  // the canvas takes its scale, then the panel starts
    ASSERT_NE(Panel(), nullptr);
    // At scale 1 pixels and canvas units are the same number, and the test could not tell them
    // apart.
    ASSERT_NE(Panel()->GetComponent<Canvas>()->scaleFactor, 1.0f);
    EXPECT_EQ(ContentOffset(), 800) << "canvas units: one screen height at the reference size";
    // Closing also clears the way for the next size: opening while a panel exists would not make a
    // new one.
    app.PressBack();
    EXPECT_GE(RunUntilGone(), 800) << "and it leaves from there";
    EXPECT_EQ(Panel(), nullptr);
  }
}

TEST_F(CrossPromoTest, FeedTextsArePlainAndShort) {
  ServeFeed(Feed(Record(server, {{"title", "<b>Bold</b>&#10;&#7;" + std::string(100, 'T')},
                                 {"description", "line one&#10;line two&#9;tab"}})));
  Open();
  RunUntil([&] { return Shown(); });
  ASSERT_TRUE(Shown());
  const std::string title = Part<TextLabel>("PromoTitle")->text;
  // The markup is 11 characters long, so the twelfth is the line feed turned into a blank. In the
  // title a line feed becomes a blank, while the description below keeps it and only loses its
  // tab.
  EXPECT_EQ(title.substr(0, 12), "<b>Bold</b> ") << "markup stays text; control characters become blanks";
  // The text sent is 11 + 2 + 100 = 113 characters, so the length can only match if the title was
  // cut at the limit.
  EXPECT_EQ(title.size(), CrossPromo::kMaxTitleChars);
  EXPECT_EQ(Part<TextLabel>("PromoDescription")->text, "line one\nline two tab");
}

// Every failure of the chain removes the panel without it ever having been in view.
TEST_F(CrossPromoTest, EveryFailureRemovesThePanelUnseen) {
  const std::string closed = "http://127.0.0.1:" + std::to_string(HttpTestServer::ClosedPort());
  struct Case {
    const char* name;
    std::function<void()> setUp;
    std::vector<std::string> lines;   // exact lines, in this order
    std::vector<std::string> parts;   // parts of other lines
    int downloads;                    // picture and icon requests made
  };
  const std::vector<Case> cases = {
      {"no feed address", [&] { env.Set("JADE_PROMO_FEED", std::nullopt); },
       {"PROMO connection exception: no feed address set", "PROMO: error"}, {}, 0},
      {"refused", [&] { env.Set("JADE_PROMO_FEED", closed + "/api/feed.php"); }, {"PROMO: error"},
       {"PROMO connection exception: Failed to connect to 127.0.0.1"}, 0},
      {"404", [&] { server.Route("/api/feed.php", Response::Status(404)); }, {"PROMO: error"},
       {"PROMO connection exception: The requested URL returned error: 404"}, 0},
      {"not xml", [&] { ServeFeed("this is no XML <"); }, {"PROMO: error"}, {"PROMO xml exception: "}, 0},
      {"empty body", [&] { ServeFeed(""); }, {"PROMO: error"}, {"PROMO xml exception: "}, 0},
      {"root not promo", [&] { ServeFeed("<feed>" + Record(server) + "</feed>"); },
       {"PROMO xml exception: the root element is not promo", "PROMO: error"}, {}, 0},
      {"no records", [&] { ServeFeed(Feed("")); }, {"PROMO: error"}, {}, 0},
      {"no statsURL", [&] { ServeFeed(Feed(Record(server, {{"statsURL", std::nullopt}}))); },
       {"PROMO xml .Attribute() exception: record 1 has no attribute statsURL", "PROMO: error"}, {}, 2},
      {"empty statsURL", [&] { ServeFeed(Feed(Record(server, {{"statsURL", ""}}))); }, {"PROMO: error"}, {}, 2},
      {"text after the root", [&] { ServeFeed(Feed(Record(server)) + "more"); },
       {"PROMO xml exception: text outside the root element", "PROMO: error"}, {}, 0},
      {"a second root", [&] { ServeFeed(Feed(Record(server)) + "<promo/>"); },
       {"PROMO xml exception: more than one root element", "PROMO: error"}, {}, 0},
      {"no iconURL", [&] { ServeFeed(Feed(Record(server, {{"iconURL", std::nullopt}}))); },
       {"PROMO xml .Attribute() exception: record 1 has no attribute iconURL", "PROMO: error"}, {}, 0},
      {"picture is no picture",
       [&] {
         ServeFeed(Feed(Record(server)));
         server.Route("/image.png", Response::Ok("GIF89a not really", "image/png"));
       },
       {"PROMO: error", "PROMO picture error: not a PNG or JPEG picture"}, {}, 2},
      {"icon missing",
       [&] {
         ServeFeed(Feed(Record(server)));
         server.Route("/icon.png", Response::Status(404));
       },
       {"PROMO: error", "PROMO icon error: The requested URL returned error: 404"}, {}, 2},
      {"reply bigger than the limit", [&] { ServeFeed(Feed(Record(server)) + std::string(70 * 1024, ' ')); },
       {"PROMO: error"}, {"PROMO connection exception: Maximum file size exceeded"}, 0},
      {"unannounced reply bigger than the limit",
       [&] {
         server.Route("/api/feed.php",
                      Response::Ok(Feed(Record(server)) + std::string(70 * 1024, ' ')).WithoutLength());
       },
       {"PROMO: error"}, {"PROMO connection exception: Reply larger than 65536 bytes"}, 0},
      {"reply that never ends", [&] { server.Route("/api/feed.php", Response::Endless()); }, {"PROMO: error"},
       {"PROMO connection exception: Operation timed out"}, 0},
      {"store link not a web link", [&] { ServeFeed(Feed(Record(server, {{"clickURL", "javascript:alert(1)"}}))); },
       {"PROMO: store link refused: javascript:alert(1)", "PROMO: error"}, {}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServeFeed(Feed(Record(server)));
    server.Route("/image.png", Response::Ok(imageBytes, "image/png"));
    server.Route("/icon.png", Response::Ok(iconBytes, "image/png"));
    env.Set("JADE_PROMO_FEED", server.Url("/api/feed.php"));
    c.setUp();
    log.Clear();
    const int downloadsBefore = server.Count("/image.png") + server.Count("/icon.png");
    Open();
    const float lowest = RunUntilGone();
    EXPECT_EQ(Panel(), nullptr);
    EXPECT_GE(lowest, 800) << "the body never came into view";
    const auto lines = log.Lines();
    size_t at = 0;
    for (const std::string& want : c.lines) {
      auto it = std::find(lines.begin() + static_cast<long>(at), lines.end(), want);
      EXPECT_NE(it, lines.end()) << want;
      if (it != lines.end()) at = static_cast<size_t>(it - lines.begin()) + 1;
    }
    for (const std::string& part : c.parts) EXPECT_TRUE(log.ContainsSubstring(part)) << part;
    EXPECT_EQ(log.Count("PROMO: error"), 1);
    EXPECT_EQ(server.Count("/image.png") + server.Count("/icon.png") - downloadsBefore, c.downloads);
    EXPECT_EQ(Http::ActiveCount(), 0);
  }
}

// Stands for the screen under the panel, whose own back key would leave it (or quit).
struct BackProbe : Component {
  int seen = 0;
  void Update() override { seen += Input::GetBackKeyDown() ? 1 : 0; }
};

TEST_F(CrossPromoTest, TheBackKeyClosesOnceAndWorksWhileLoading) {
  ServeFeed(Feed(Record(server)));
  NodePtr screen = app.engine().CreateNode("Screen");
  auto* probe = screen->AddComponent<BackProbe>();
  Open();
  RunUntil([&] { return Shown(); });
  ASSERT_TRUE(Shown());
  app.PressBack();
  app.Step();
  app.Step();
  const float afterFirst = ContentOffset();
  EXPECT_GT(afterFirst, 0);
  app.PressBack();
  app.Step();
  EXPECT_GT(ContentOffset(), afterFirst) << "the second press does not start the slide again";
  const float beforeClose = ContentOffset();
  Promo()->Close();
  app.Step();
  EXPECT_LT(ContentOffset(), beforeClose);
  EXPECT_FLOAT_EQ(ContentOffset(), 800 * HeadlessApp::kFrame / 0.25f)
      << "the close control starts a second slide, one frame of 0.25 s from the rest place";
  int frames = 0;
  while (Panel() && frames < 100) {
    app.Step();
    ++frames;
  }
  EXPECT_EQ(Panel(), nullptr);
  EXPECT_LE(frames, 18) << "0.3 s from the first press";
  EXPECT_EQ(probe->seen, 0) << "both presses were the panel's, while it was on screen";
  app.PressBack();
  app.Step();
  EXPECT_EQ(probe->seen, 1) << "with the panel gone the screen has the key";

  // While the feed is still on its way: the panel leaves and never shows the late reply.
  server.Route("/api/feed.php", Response::Ok(Feed(Record(server)), "application/xml").Delayed(200));
  Open();
  app.Step();
  app.PressBack();
  const float lowest = RunUntilGone();
  EXPECT_GE(lowest, 800);
  EXPECT_EQ(Panel(), nullptr);
}

// Closed while it loads, by the back key or the close control: the request in flight is let go
// with the panel, the body never comes into view, and a load that ends during the slide shows
// nothing. The log has what the loading wrote up to then, and no failure.
TEST_F(CrossPromoTest, ClosingWhileLoadingLetsTheRequestGoAndShowsNothingLater) {
  // Frames without game time: the slide stands still while the transfers go on.
  auto waitWithoutTime = [&](const std::function<bool()>& done) {
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!done() && Clock::now() < deadline) {
      app.Step(0);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  };
  struct Case {
    const char* name;
    std::function<void()> setUp;
    std::function<bool()> closeWhen;  // with the slide standing still, before the close
    bool backKey;
    std::function<bool()> thenWait;   // after the close, still without game time
    int downloads;
  };
  const std::vector<Case> cases = {
      {"during the feed request", [&] { server.Route("/api/feed.php", Response::Endless()); },
       [&] { return server.Count("/api/feed.php") == 1; }, false, nullptr, 0},
      {"during the picture download", [&] { server.Route("/image.png", Response::Endless()); },
       [&] { return server.Count("/image.png") == 1; }, true, nullptr, 1},
      {"the load ends during the slide",
       [&] { server.Route("/image.png", Response::Ok(imageBytes, "image/png").Delayed(50)); },
       [&] { return server.Count("/image.png") == 1; }, false,
       [&] { return server.Count("/icon.png") == 1 && Http::ActiveCount() == 0; }, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServeFeed(Feed(Record(server)));
    server.Route("/image.png", Response::Ok(imageBytes, "image/png"));
    c.setUp();
    log.Clear();
    const int downloadsBefore = server.Count("/image.png") + server.Count("/icon.png");
    Open();
    ASSERT_TRUE(waitWithoutTime(c.closeWhen));
    if (c.backKey) {
      app.PressBack();
    } else {
      Promo()->Close();
    }
    if (c.thenWait) {
      ASSERT_TRUE(waitWithoutTime(c.thenWait));
      waitWithoutTime([start = Clock::now()] { return Clock::now() - start > std::chrono::milliseconds(150); });
    }
    EXPECT_GE(RunUntilGone(), 800) << "never in view";
    EXPECT_EQ(Panel(), nullptr);
    EXPECT_EQ(Http::ActiveCount(), 0) << "the request went with the panel";
    app.RunFor(1.0f);
    EXPECT_EQ(Panel(), nullptr) << "nothing comes back";
    EXPECT_EQ(server.Count("/image.png") + server.Count("/icon.png") - downloadsBefore, c.downloads);
    for (const std::string& line : log.Lines()) {
      if (line.rfind("PROMO", 0) == 0) {
        EXPECT_EQ(line.rfind("PROMO URL: ", 0), 0u) << line;
      }
    }
  }
}

TEST_F(CrossPromoTest, TheCloseControlSlidesTheBodyAway) {
  ServeFeed(Feed(Record(server)));
  Open();
  RunUntil([&] { return Shown(); });
  // A real click at the centre of the control, so the hit test and the button's wiring are
  // exercised, not just Close().
  Rect r = Part<RectTransform>("PromoClose")->WorldRect();
  app.Click({r.x + r.width / 2, r.y + r.height / 2});
  app.Step();
  EXPECT_GT(ContentOffset(), 0);
  RunUntilGone();
  EXPECT_EQ(Panel(), nullptr);
}

// Replaces the program that opens links with a shell script. The script appends its argument count
// and then each argument in brackets to a file, and Opened() reads that file back.
class CrossPromoDownloadTest : public CrossPromoTest {
 protected:
  CrossPromoDownloadTest() {
    record = dir / "argv.txt";
    const fs::path script = dir / "opener.sh";
    // The temporary stream closes at the end of this statement. The script must be closed before
    // it is run, since a file still open for writing may refuse to execute.
    std::ofstream(script) << "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } >> '"
                          << record.string() << "'\n";
    fs::permissions(script, fs::perms::owner_all);
    env.Set("JADE_URL_OPENER", script.string());
  }
  // The script runs as a process of its own, so its file is polled for up to 5 s. On timeout
  // whatever was read is returned, and the caller's comparison then shows what is missing.
  std::vector<std::string> Opened(size_t lines) {
    std::vector<std::string> result;
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < deadline) {
      // Every poll reads the file from its start, so lines of the previous poll must go first. A
      // file that does not exist yet simply gives no lines.
      result.clear();
      std::ifstream in(record);
      for (std::string line; std::getline(in, line);) result.push_back(line);
      if (result.size() >= lines) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return result;
  }
  void TapDownload() {
    Rect r = Part<RectTransform>("PromoDownload")->WorldRect();
    app.Click({r.x + r.width / 2, r.y + r.height / 2});
  }
  fs::path record;
};

TEST_F(CrossPromoDownloadTest, DownloadReportsTheClickOpensTheStoreAndCloses) {
  ServeFeed(Feed(Record(server)));
  Open();
  RunUntil([&] { return Shown(); });
  ASSERT_TRUE(Shown());
  TapDownload();
  RunUntilGone();
  EXPECT_EQ(server.Count("/stats"), 1);
  EXPECT_FALSE(log.Contains("PROMO: click stats error"));
  EXPECT_EQ(Opened(2), (std::vector<std::string>{"1", "[https://example.com/store/other-app]"}));
}

// Closing does not stop the controls: a tap on download after the back key has started the slide
// still reports the click and opens the store, and so does a second tap.
TEST_F(CrossPromoDownloadTest, DownloadWhileClosingStillReportsAndOpens) {
  ServeFeed(Feed(Record(server)));
  Open();
  RunUntil([&] { return Shown(); });
  ASSERT_TRUE(Shown());
  app.PressBack();
  app.Step();
  app.Step();
  ASSERT_GT(ContentOffset(), 0) << "closing";
  Promo()->Download();
  Promo()->Download();
  // The report and the opener have their time; the slides stand still meanwhile.
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  while (Opened(0).size() < 4 && Clock::now() < deadline) {
    app.Step(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  RunUntilGone();
  EXPECT_EQ(Panel(), nullptr);
  EXPECT_EQ(server.Count("/stats"), 2);
  // Two openers run at once: their lines (the argument count, the argument) may interleave.
  std::vector<std::string> opened = Opened(4);
  std::sort(opened.begin(), opened.end());
  const std::vector<std::string> twice = {"1", "1", "[https://example.com/store/other-app]",
                                          "[https://example.com/store/other-app]"};
  EXPECT_EQ(opened, twice);
}

TEST_F(CrossPromoDownloadTest, TheStoreOpensEvenWhenTheClickReportFails) {
  // A well-formed address that passes the record's checks but refuses the connection, so only the
  // report itself fails.
  const std::string closed = "http://127.0.0.1:" + std::to_string(HttpTestServer::ClosedPort()) + "/stats";
  ServeFeed(Feed(Record(server, {{"statsURL", closed}})));
  Open();
  RunUntil([&] { return Shown(); });
  ASSERT_TRUE(Shown());
  TapDownload();
  // After the report the whole panel slides, not only its body.
  float panelLowest = 0;
  // The condition doubles as a sampler that runs as the app steps. Here the maximum is kept, the
  // furthest the panel got down, and the null check comes first because the panel vanishes at the
  // end of the slide.
  RunUntil([&] {
    if (Panel()) panelLowest = std::max(panelLowest, OffsetOf("PromoPanel"));
    return Panel() == nullptr;
  });
  EXPECT_EQ(Panel(), nullptr);
  // Not the full 800, because the panel can be removed before its end position is sampled.
  EXPECT_GT(panelLowest, 700);
  EXPECT_TRUE(log.Contains("PROMO: click stats error"));
  EXPECT_EQ(Opened(2), (std::vector<std::string>{"1", "[https://example.com/store/other-app]"}));
}

TEST_F(CrossPromoTest, ASecondRequestWhileThePanelExistsMakesNoSecondPanel) {
  ServeFeed(Feed(Record(server)));
  Open();
  Open();  // the same frame, before the first panel has started
  EXPECT_EQ(PanelCount(), 1);
  app.Step();
  Open();  // while loading
  RunUntil([&] { return Shown(); });
  Open();  // while shown
  app.Step();
  EXPECT_EQ(PanelCount(), 1);
  EXPECT_EQ(server.Count("/api/feed.php"), 1);
  // Each of the four calls is logged, including the three that found a panel already there.
  EXPECT_EQ(log.Count("[i] Show Cross promo"), 4);
}

TEST_F(CrossPromoTest, TheInstallationIdIsMadeOnceAndSentAgain) {
  // A feed without records fails and removes the panel, but the request carrying the id has gone
  // out by then, and no downloads follow.
  ServeFeed("<promo/>");
  Open();
  RunUntilGone();
  const std::string uid = Preferences::GetString("UID");
  // 32 hexadecimal digits and 4 dashes, grouped 8-4-4-4-12, which puts the dashes at 8, 13, 18 and
  // 23.
  ASSERT_EQ(uid.size(), 36u);
  for (size_t i = 0; i < uid.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    EXPECT_TRUE(dash ? uid[i] == '-' : std::isxdigit(static_cast<unsigned char>(uid[i])) != 0) << uid;
  }
  // A later run reads it back from the store.
  Preferences::Close();
  // Reopening the same file drops what was held in memory, so the id can only match if it was
  // written out.
  Preferences::Open(dir / "prefs.txt");
  EXPECT_EQ(Preferences::GetString("UID"), uid);
  Open();
  RunUntilGone();
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  // The & after the id makes sure the whole value was sent, not just a part that begins alike.
  for (const auto& r : requests) EXPECT_NE(r.find("&uid=" + uid + "&"), std::string::npos) << r;

  // A stored value that would change the query is replaced, not sent.
  Preferences::SetString("UID", "x&pid=evil");
  Open();
  RunUntilGone();
  EXPECT_EQ(server.Requests().back().find("evil"), std::string::npos);
  // The replacement is stored as well, again in the 36 character form.
  EXPECT_EQ(Preferences::GetString("UID").size(), 36u);
}

TEST_F(CrossPromoTest, TheFeedIsToldTheLanguageByItsEnglishName) {
  struct Case {
    Os::SystemLanguage language;
    const char* locale;
    const char* name;
  };
  using L = Os::SystemLanguage;
  // For Other the name comes from the locale. Encoding and modifier suffixes do not matter, the
  // region splits Chinese into its two scripts, a bare zh stays Chinese, and an unlisted code
  // gives Unknown.
  const Case cases[] = {
      {L::Russian, "", "Russian"},          {L::Unknown, "", "Unknown"},
      {L::Other, "nl_NL.UTF-8", "Dutch"},   {L::Other, "zh_TW.UTF-8", "ChineseTraditional"},
      {L::Other, "zh_CN", "ChineseSimplified"}, {L::Other, "zh", "Chinese"},
      {L::Other, "nb_NO", "Norwegian"},     {L::Other, "sr_RS@latin", "SerboCroatian"},
      {L::Other, "xx_YY", "Unknown"},
  };
  // These three take precedence over LANG in the usual locale lookup, so values from the machine
  // running the tests could otherwise decide the result.
  env.Set("LANGUAGE", std::nullopt);
  env.Set("LC_ALL", std::nullopt);
  env.Set("LC_MESSAGES", std::nullopt);
  for (const Case& c : cases) {
    Os::SetSystemLanguageOverride(c.language);
    env.Set("LANG", c.locale);
    EXPECT_EQ(PromoLanguageName(), c.name) << c.locale;
  }
}

TEST_F(CrossPromoTest, LeavingTheSceneMidRequestEndsEverything) {
  server.Route("/api/feed.php", Response::Endless());
  app.engine().RegisterScene("Other", [](Engine&) {});
  Open();
  // A few steps let the panel start and send its request, so there is something in flight to end.
  for (int i = 0; i < 5; ++i) app.Step();
  EXPECT_EQ(Http::ActiveCount(), 1);
  app.engine().LoadSceneNow("Other");
  EXPECT_EQ(Panel(), nullptr);
  // Checked without another step, so the request must end during the scene change itself and not
  // some frames later.
  EXPECT_EQ(Http::ActiveCount(), 0);
  EXPECT_NE(ADSManager::GetInstance(), nullptr) << "the manager survives";
  // Frames after the change give a late callback the chance to run. It would reach for a panel
  // that is gone and crash here.
  app.RunFrames(5);
}

}  // namespace
}  // namespace jade::testing
