#include "text/strings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "engine/log.h"
#include "services/os.h"
#include "engine/resources.h"

namespace jade {
namespace {

namespace fs = std::filesystem;
using L = Os::SystemLanguage;

// A private assets folder holding only string files.
class StringsTest : public ::testing::Test {
 protected:
  // The old root is read before anything can fail: after a fatal failure here the test body is
  // skipped, but TearDown still runs and restores from it.
  void SetUp() override {
    oldRoot_ = Resources::Root();
    std::string pattern = (fs::temp_directory_path() / "jade-strings-XXXXXX").string();
    // mkdtemp creates the folder and overwrites the X's in place, so it needs a writable buffer,
    // and root_ can take the name only after the call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    fs::create_directories(root_ / "XML" / "Strings");
    Resources::SetRoot(root_);
    Strings::Reset();
    Os::SetSystemLanguageOverride(L::English);
  }
  void TearDown() override {
    Strings::Reset();
    Os::SetSystemLanguageOverride(std::nullopt);
    Resources::SetRoot(oldRoot_);
    std::error_code ec;
    // The error_code overload keeps a folder that cannot be deleted from throwing out of the
    // teardown.
    fs::remove_all(root_, ec);
  }
  // The stream is a temporary, so it is flushed and closed when the statement ends and the next
  // load reads the whole file. Binary mode writes the bytes as given.
  void WriteFile(const std::string& code, const std::string& text) {
    std::ofstream(root_ / "XML" / "Strings" / code, std::ios::binary) << text;
  }
  static std::string Doc(const std::string& entries) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<strings>\n" + entries + "\n</strings>\n";
  }

  fs::path oldRoot_;
  fs::path root_;
};

// There is no Init call on purpose: SetUp left the table reset, so the first Get has to load it.
// An empty id is reported like any other unknown one.
TEST_F(StringsTest, GetBeforeInitLoadsTheTable) {
  WriteFile("EN", Doc(R"(<string id="play">Play</string>)"));
  EXPECT_EQ(Strings::Get("play"), "Play");
  EXPECT_EQ(Strings::Get("nope"), "Missing string (nope)");
  EXPECT_EQ(Strings::Get(""), "Missing string ()");
}

TEST_F(StringsTest, LanguageChoosesTheFile) {
  // Each file's text is its own code, so the string returned names the file that was read. ES, DE
  // and PT are decoys: Spanish must read SP although ES exists, and German and Portuguese must
  // read EN although DE and PT exist.
  for (const char* code : {"EN", "RU", "SP", "FR", "IT", "ES", "DE", "PT"})
    WriteFile(code, Doc(std::string("<string id=\"play\">") + code + "</string>"));
  struct Case {
    L language;
    const char* file;
  };
  const Case cases[] = {
      {L::English, "EN"}, {L::Russian, "RU"},    {L::Spanish, "SP"}, {L::French, "FR"},
      {L::Italian, "IT"}, {L::German, "EN"},     {L::Portuguese, "EN"}, {L::Other, "EN"},
      {L::Unknown, "EN"},
  };
  for (const auto& c : cases) {
    Os::SetSystemLanguageOverride(c.language);
    // Each Init rebuilds the table with the language of that moment, as the main menu does.
    Strings::Init();
    EXPECT_EQ(Strings::Get("play"), c.file) << static_cast<int>(c.language);
  }
}

TEST_F(StringsTest, TextIsDeliveredAsTheXmlReaderSeesIt) {
  WriteFile("EN", Doc(R"(<string id="rate_messge">Please rate us on </string>
<string id="empty"></string>
<string id="selfclosed"/>
<string id="blank"> </string>
<string id="lines">
  two
lines
</string>
<string id="entities">&lt;a&gt; &amp; &quot;&apos; &#65;&#x439;</string>
<string id="nested">Best <b>time</b><i> <u>so</u> far</i>!</string>
<string id="cdata"><![CDATA[<raw> & ]]>done</string>
<string id="comment">a<!-- hidden -->b</string>
<string id="Play">capital</string>
<string lang="xx" id="extra">attrs ignored</string>
<other id="other">not an entry</other>
<group><string id="deep">not a direct child</string></group>
<string id="utf8">Играть</string>)"));
  Strings::Init();
  EXPECT_EQ(Strings::Get("rate_messge"), "Please rate us on ");
  EXPECT_EQ(Strings::Get("empty"), "");
  EXPECT_EQ(Strings::Get("selfclosed"), "");
  EXPECT_EQ(Strings::Get("blank"), " ");
  // Line breaks and indentation inside an entry are kept, including the newline right after the
  // opening tag.
  EXPECT_EQ(Strings::Get("lines"), "\n  two\nlines\n");
  // &#65; is "A", and &#x439; is U+0439, which is D0 B9 in UTF-8.
  EXPECT_EQ(Strings::Get("entities"), "<a> & \"' A\xd0\xb9");
  // Markup is dropped and the text at every depth is joined in document order: "Best " + "time" +
  // " " + "so" + " far" + "!".
  EXPECT_EQ(Strings::Get("nested"), "Best time so far!");
  EXPECT_EQ(Strings::Get("cdata"), "<raw> & done");
  EXPECT_EQ(Strings::Get("comment"), "ab");
  EXPECT_EQ(Strings::Get("Play"), "capital");
  EXPECT_EQ(Strings::Get("play"), "Missing string (play)");
  EXPECT_EQ(Strings::Get("extra"), "attrs ignored");
  EXPECT_EQ(Strings::Get("other"), "Missing string (other)");
  // Only direct children of the root count as entries, so one wrapped in a group is not found.
  EXPECT_EQ(Strings::Get("deep"), "Missing string (deep)");
  EXPECT_EQ(Strings::Get("utf8"), "Играть");
}

// Two kinds of failure are covered. A document that is missing, malformed or has the wrong root
// leaves no entries at all; a bad entry in a well-formed document ends the load there, keeping the
// entries before it and losing those after it.
TEST_F(StringsTest, FailedLoadsEmptyOrCutTheTable) {
  struct Case {
    const char* name;
    std::optional<std::string> file;  // nullopt: no file at all
    // Ids that must resolve after the load, then ids that must not. An empty missing list also
    // means that the load has to log nothing.
    std::vector<std::string> present;
    std::vector<std::string> missing;
  };
  const std::vector<Case> cases = {
      {"missing file", std::nullopt, {}, {"play"}},
      {"empty file", "", {}, {"play"}},
      {"not xml", "play=Play\n", {}, {"play"}},
      {"unclosed root", "<strings><string id=\"play\">Play</string>", {}, {"play"}},
      {"mismatched tags", "<strings><string id=\"play\">Play</strin></strings>", {}, {"play"}},
      {"other root", "<Strings><string id=\"play\">Play</string></Strings>", {}, {"play"}},
      {"two roots",
       "<strings><string id=\"play\">Play</string></strings><strings/>",
       {},
       {"play"}},
      {"text after the root", "<strings><string id=\"play\">Play</string></strings>more", {}, {"play"}},
      {"text after a NUL", std::string("<strings><string id=\"play\">Play</string></strings>") + '\0' + "<strings/>", {},
       {"play"}},
      {"entry without id",
       Doc(R"(<string id="play">Play</string><string>no id</string>)"
           R"(<string id="back">Back</string>)"),
       {"play"},
       {"back"}},
      {"empty id is an id",
       Doc(R"(<string id="">blank id</string><string id="back">Back</string>)"),
       {"", "back"},
       {}},
      {"duplicate id",
       Doc(R"(<string id="play">First</string><string id="tiles">Tiles</string>)"
           R"(<string id="play">Second</string><string id="back">Back</string>)"),
       {"play", "tiles"},
       {"back"}},
  };
  // Both ids exist in the Russian table, so a leftover from it would show up whichever of the two
  // a case expects to be missing.
  WriteFile("RU", Doc(R"(<string id="play">Old</string><string id="back">Old</string>)"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A good table first, so the test sees that nothing of it survives the failed load.
    Os::SetSystemLanguageOverride(L::Russian);
    Strings::Init();
    ASSERT_EQ(Strings::Get("play"), "Old");

    // Clears the file of the previous case, so that the case without a file really has none.
    // Removing a file that is not there is no error.
    fs::remove(root_ / "XML" / "Strings" / "EN");
    if (c.file) WriteFile("EN", *c.file);
    Os::SetSystemLanguageOverride(L::English);
    // Created after the good load, so that the log check below is about the load under test.
    CapturingLogSink log;
    Strings::Init();
    for (const auto& id : c.present)
      EXPECT_NE(Strings::Get(id), "Missing string (" + id + ")") << id;
    for (const auto& id : c.missing)
      EXPECT_EQ(Strings::Get(id), "Missing string (" + id + ")") << id;
    if (c.missing.empty())
      EXPECT_TRUE(log.Lines().empty());
    else
      EXPECT_FALSE(log.Lines().empty());
  }
  // The first of two equal ids keeps its text.
  Strings::Init();
  // This reads the EN file left by the last case of the loop, so the duplicate id case has to stay
  // at the end of the list.
  EXPECT_EQ(Strings::Get("play"), "First");
}

// No file is written here, so "Play" can only come from the text passed in. A text that does not
// parse still discards the earlier table.
TEST_F(StringsTest, LoadFromTextReplacesTheTable) {
  Strings::LoadFromText(Doc(R"(<string id="play">Play</string>)"));
  EXPECT_EQ(Strings::Get("play"), "Play");
  Strings::LoadFromText("not xml");
  EXPECT_EQ(Strings::Get("play"), "Missing string (play)");
}

}  // namespace
}  // namespace jade
