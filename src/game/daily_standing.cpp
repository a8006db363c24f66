#include "game/daily_standing.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/resources.h"
#include "game/game_scene.h"
#include "text/strings.h"
#include "ui/ui.h"

namespace jade {

namespace {

std::string StateLine(const DailyStanding& s) {
  switch (s.state) {
    case DailyStanding::State::None: return "none";
    case DailyStanding::State::Sending: return "sending";
    case DailyStanding::State::Later: return "to be sent later";
    case DailyStanding::State::Refused: return "refused";
    case DailyStanding::State::Ranked: break;
  }
  std::string line = "rank " + std::to_string(s.rank);
  if (!s.top.empty()) line += ", top " + std::to_string(s.top.size()) + " (first " + s.top.front().name + ")";
  return line;
}

}  // namespace

std::string DailyStandingText(const DailyStanding& s, std::size_t entries) {
  switch (s.state) {
    case DailyStanding::State::None: return {};
    case DailyStanding::State::Sending: return "\xe2\x80\xa6";  // "…"
    case DailyStanding::State::Later: return Strings::Get("daily_later");
    case DailyStanding::State::Refused: return Strings::Get("daily_refused");
    case DailyStanding::State::Ranked: break;
  }
  std::string text = Strings::Get("daily_rank") + " " + std::to_string(s.rank);
  if (s.top.empty()) return text;
  text += "\n" + Strings::Get("daily_top");
  for (std::size_t k = 0; k < s.top.size() && k < entries; ++k) {
    const DailyTopEntry& e = s.top[k];
    text += "\n" + std::to_string(e.rank) + ". " + e.name + "  " +
            GameScene::TimeText(static_cast<float>(e.timeMs) / 1000.0f);
  }
  return text;
}

void DailyStandingLabel::Fit(const DailyStanding& standing) {
  auto* rect = node().GetComponent<RectTransform>();
  if (!rect || rect->sizeDelta.x <= 0) return;
  // Canvas units from the dialog's lower edge (the node's top) down to the window's.
  const Rect world = rect->WorldRect();
  const float scale = world.width / rect->sizeDelta.x;
  if (scale <= 0) return;
  const float room = (world.y + world.height) / scale - kEdge;
  // As wide as the window lets it, up to its own width.
  const float across = static_cast<float>(node().engine().screenWidth()) / scale - 2 * kEdge;
  rect->sizeDelta.x = std::min(kWidth, across);
  auto height = [](std::size_t lines, int font) {
    return static_cast<float>(lines) * static_cast<float>(font) * kLineSpacing + 2 * kPadding;
  };
  const std::size_t extra = standing.top.empty() ? 0 : 2;  // the rank and the list's heading
  std::size_t entries = standing.top.size();
  int font = kFontSize;
  if (standing.state == DailyStanding::State::Ranked) {
    while (font > kMinFontSize && height(extra + entries, font) > room) --font;
    while (entries > 0 && height(extra + entries, font) > room) --entries;
  }
  std::string text = DailyStandingText(standing, entries);
  const std::size_t lines = text.empty() ? 0 : 1 + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  rect->sizeDelta.y = height(lines, font);
  label->fontSize = font;
  if (text != label->text) label->text = std::move(text);
}

void DailyStandingLabel::Update() {
  DailyPoster* poster = DailyPoster::Get();
  if (!poster || !label) return;
  const DailyStanding standing = poster->Standing(date);
  Fit(standing);
  std::string text = DailyStandingText(standing);
  if (text == shown_) return;
  shown_ = text;
  Log::Write("Finish dialog: daily " + StateLine(standing));
}

// The poster's answer comes in a frame its own request keeps running; after that nothing changes
// until a kick, which also runs frames.
double DailyStandingLabel::QuietUntil() const {
  DailyPoster* poster = DailyPoster::Get();
  if (!poster) return kNever;
  return DailyStandingText(poster->Standing(date)) == shown_ ? kNever : 0;
}

DailyStandingLabel* AddDailyStanding(Engine& engine, Node* dialog, DailyDate date) {
  if (!DailyPoster::Get() || !dialog) return nullptr;
  NodePtr node = engine.CreateNode("DailyStanding", dialog);
  auto* rect = node->AddComponent<RectTransform>();
  rect->Anchor({0.5f, 0}, {0.5f, 1}, {DailyStandingLabel::kWidth, 330});
  // Below the dialog's panel, over the dimmed board: light text on a dark backing of its own, as
  // the board's notices, so the rank reads on any theme.
  auto* back = node->AddComponent<Image>();
  back->sprite = Resources::LoadSprite("UI/fade");
  back->color = {0.04f, 0.13f, 0.1f, 0.94f};
  back->raycastTarget = false;
  NodePtr text = engine.CreateNode("DailyStandingText", node.get());
  text->AddComponent<RectTransform>()->Stretch(12, 8, 12, 8);
  auto* label = text->AddComponent<TextLabel>();
  label->fontSize = 22;
  label->color = {1.0f, 0.97f, 0.88f, 1};
  auto* standing = node->AddComponent<DailyStandingLabel>();
  standing->date = date;
  standing->label = label;
  return standing;
}

}  // namespace jade
