#include "game/daily_standing.h"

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

std::string DailyStandingText(const DailyStanding& s) {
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
  for (const DailyTopEntry& e : s.top)
    text += "\n" + std::to_string(e.rank) + ". " + e.name + "  " +
            GameScene::TimeText(static_cast<float>(e.timeMs) / 1000.0f);
  return text;
}

void DailyStandingLabel::Update() {
  DailyPoster* poster = DailyPoster::Get();
  if (!poster || !label) return;
  const DailyStanding standing = poster->Standing(date);
  std::string text = DailyStandingText(standing);
  if (text == shown_) return;
  shown_ = text;
  label->text = std::move(text);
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
  rect->Anchor({0.5f, 0}, {0.5f, 1}, {560, 330});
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
