#include "ads/cross_promo.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <map>

#include "ads/promo_feed.h"
#include "engine/back_layer.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "services/os.h"
#include "services/preferences.h"
#include "engine/time.h"
#include "text/pref_keys.h"

namespace jade {

namespace {

std::string EnvValue(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// Both offsets of a rectangle (its lower-left and upper-right corners against its anchors).
struct Offsets {
  Vec2 min, max;
};
// For an anchored y of 10, a height of 100 and a pivot of 0.5, min.y is 10 - 50 = -40 and max.y is
// 10 + 50 = 60; SetOffsets turns these back into 100 and 10.
Offsets GetOffsets(const RectTransform& rt) {
  const Vec2 a = rt.anchoredPosition();
  return {{a.x - rt.sizeDelta.x * rt.pivot.x, a.y - rt.sizeDelta.y * rt.pivot.y},
          {a.x + rt.sizeDelta.x * (1 - rt.pivot.x), a.y + rt.sizeDelta.y * (1 - rt.pivot.y)}};
}
void SetOffsets(RectTransform& rt, Offsets o) {
  rt.sizeDelta = o.max - o.min;
  rt.SetAnchoredPosition({o.min.x + rt.sizeDelta.x * rt.pivot.x, o.min.y + rt.sizeDelta.y * rt.pivot.y});
}
// An offset of d puts the rectangle d units below its rest place: both vertical offsets are -d,
// the horizontal ones stay.
void ApplyOffset(RectTransform* rt, float d) {
  if (!rt) return;
  Offsets o = GetOffsets(*rt);
  // Equal offsets make sizeDelta.y 0, so the height comes from the anchors alone; d = -4 gives 4,
  // which is above the rest place.
  o.min.y = o.max.y = -d;
  SetOffsets(*rt, o);
}

// Clamped to 1, so the sliding loops, which end at t >= 1, finish on their end value; 0.07 s into
// 0.35 s gives 0.2. A duration of zero or less ends at once instead of being divided by.
float Fraction(double startTime, float duration) {
  if (duration <= 0) return 1;
  return Clamp01(static_cast<float>((Time::timeExact() - startTime) / duration));
}

// to_chars writes the shortest text that reads back as the same float, with a point in every
// locale, so 1.1f becomes 1.1; it adds no terminator, hence the end pointer.
std::string ShortestDecimal(float v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// Stored identifiers are sent as they stand, so only URL-safe ones are taken back.
bool IsUrlSafeToken(std::string_view s) {
  if (s.empty() || s.size() > 128) return false;
  for (char c : s) {
    // The percent sign is allowed because GetUID stores the identifier already escaped.
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '.' || c == '_' || c == '~' || c == '%';
    if (!ok) return false;
  }
  return true;
}

Node* DirectChild(Node* parent, std::string_view name) {
  if (!parent) return nullptr;
  for (const NodePtr& c : parent->children())
    if (c->name == name && !c->destroyed()) return c.get();
  return nullptr;
}

// pt_BR.UTF-8 gives code pt and region BR, the rest being ignored. The region matters for Chinese
// alone: zh-Hant-TW stops at HANT, and zh without a region is plain Chinese. Codes not in the
// table, such as that of the C locale, give Unknown.
std::string LanguageFromCode(std::string_view locale) {
  std::string code;
  size_t i = 0;
  for (; i < locale.size() && std::isalpha(static_cast<unsigned char>(locale[i])); ++i)
    code += static_cast<char>(std::tolower(static_cast<unsigned char>(locale[i])));
  std::string region;
  if (i < locale.size() && (locale[i] == '_' || locale[i] == '-'))
    for (++i; i < locale.size() && std::isalnum(static_cast<unsigned char>(locale[i])); ++i)
      region += static_cast<char>(std::toupper(static_cast<unsigned char>(locale[i])));
  if (code == "zh") {
    if (region == "CN" || region == "SG" || region == "HANS") return "ChineseSimplified";
    if (region == "TW" || region == "HK" || region == "MO" || region == "HANT") return "ChineseTraditional";
    return "Chinese";
  }
  static const std::map<std::string, const char*, std::less<>> names = {
      {"af", "Afrikaans"}, {"ar", "Arabic"},     {"eu", "Basque"},     {"be", "Belarusian"},
      {"bg", "Bulgarian"}, {"ca", "Catalan"},    {"cs", "Czech"},      {"da", "Danish"},
      {"nl", "Dutch"},     {"en", "English"},    {"et", "Estonian"},   {"fo", "Faroese"},
      {"fi", "Finnish"},   {"fr", "French"},     {"de", "German"},     {"el", "Greek"},
      {"he", "Hebrew"},    {"iw", "Hebrew"},     {"hu", "Hungarian"},  {"is", "Icelandic"},
      {"id", "Indonesian"}, {"in", "Indonesian"}, {"it", "Italian"},   {"ja", "Japanese"},
      {"ko", "Korean"},    {"lv", "Latvian"},    {"lt", "Lithuanian"}, {"nb", "Norwegian"},
      {"nn", "Norwegian"}, {"no", "Norwegian"},  {"pl", "Polish"},     {"pt", "Portuguese"},
      {"ro", "Romanian"},  {"ru", "Russian"},    {"sh", "SerboCroatian"}, {"sr", "SerboCroatian"},
      {"hr", "SerboCroatian"}, {"bs", "SerboCroatian"}, {"sk", "Slovak"}, {"sl", "Slovenian"},
      {"es", "Spanish"},   {"sv", "Swedish"},    {"th", "Thai"},       {"tr", "Turkish"},
      {"uk", "Ukrainian"}, {"vi", "Vietnamese"}};
  auto it = names.find(code);
  return it == names.end() ? "Unknown" : it->second;
}

}  // namespace

std::string PromoLanguageName() {
  using L = Os::SystemLanguage;
  switch (Os::GetSystemLanguage()) {
    case L::English: return "English";
    case L::Russian: return "Russian";
    case L::Spanish: return "Spanish";
    case L::French: return "French";
    case L::Italian: return "Italian";
    case L::German: return "German";
    case L::Portuguese: return "Portuguese";
    case L::Unknown: return "Unknown";
    case L::Other: break;
  }
  // The same variables, in the same order, as the system language is read from.
  std::string list = EnvValue("LANGUAGE");
  // LANGUAGE may be a list such as de:en, whose first entry counts; an empty first entry falls
  // through to the variables below.
  if (std::string first = list.substr(0, list.find(':')); !first.empty()) return LanguageFromCode(first);
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (std::string v = EnvValue(name); !v.empty()) return LanguageFromCode(v);
  return "Unknown";
}

std::string CrossPromo::FeedAddress() { return EnvValue("JADE_PROMO_FEED"); }

CrossPromo::CrossPromo() : server(FeedAddress()) {}

void CrossPromo::Awake() {
  // Named at once, not at start-up: a second request in the same frame must already see it.
  node().name = kNodeName;
  auto* back = node().AddComponent<BackLayer>();
  if (const auto* canvas = node().GetComponent<Canvas>()) back->order = canvas->sortOrder;
  back->close = [this] { Back(); };
}

void CrossPromo::Start() {
  node().name = kNodeName;
  FindParts();
  if (RectTransform* rt = ContentRect()) SetOffsets(*rt, {{0, -HiddenOffset()}, {0, -HiddenOffset()}});
}

void CrossPromo::FindParts() {
  auto image = [&](const char* name) {
    Node* n = DirectChild(content, name);
    return n ? n->GetComponent<Image>() : nullptr;
  };
  auto label = [&](const char* name) {
    Node* n = DirectChild(content, name);
    return n ? n->GetComponent<TextLabel>() : nullptr;
  };
  promoIcon = image("PromoIcon");
  promoImage = image("PromoImage");
  promoDownload = image("PromoDownload");
  titleLabel = label("PromoTitle");
  descriptionLabel = label("PromoDescription");
}

RectTransform* CrossPromo::ContentRect() const {
  return content ? content->GetComponent<RectTransform>() : nullptr;
}

// The first child with a rectangle; the download path slides this one, while the other ways of
// closing move content.
RectTransform* CrossPromo::PanelRect() const {
  for (const NodePtr& c : node().children())
    if (auto* rt = c->GetComponent<RectTransform>()) return rt;
  return nullptr;
}

float CrossPromo::HiddenOffset() const {
  const float h = static_cast<float>(node().engine().screenHeight());
  const auto* canvas = node().GetComponent<Canvas>();
  // Pixels become canvas units: 1920 pixels at a scale of 1.5 are 1280 units. Without a usable
  // scale the pixel height stands.
  return canvas && canvas->scaleFactor > 0 ? h / canvas->scaleFactor : h;
}

// The back key slides the panel away once (and while it slides, a second press is still the
// panel's, not the screen's); the close control and download do it at every call.
void CrossPromo::Back() {
  if (closing) return;
  closing = true;
  StartTask(MoveDownThenDestroy(ContentRect(), 0.3f));
}

void CrossPromo::Show(std::optional<std::string> pid) {
  // Out of view before the first frame is drawn; start-up puts it there again.
  FindParts();
  ApplyOffset(ContentRect(), HiddenOffset());
  StartTask(LoadXML(std::move(pid)));
}

void CrossPromo::Close() { StartTask(MoveDownThenDestroy(ContentRect(), 0.25f)); }

void CrossPromo::Download() { StartTask(SendStatsThenOpen()); }

void CrossPromo::UseStoreButton() {
  if (promoDownload) promoDownload->sprite = androidStoreSprite;
}

std::string CrossPromo::GetOS() const { return std::string(Os::PlatformName()); }

std::string CrossPromo::GetUID() {
  std::string uid = Preferences::GetString(PrefKeys::UID);
  // An identifier that is empty or fails the check is replaced; the escaped form is what gets
  // stored, so RequestAddress can append it as it is.
  if (!uid.empty() && IsUrlSafeToken(uid)) return uid;
  uid = Os::EscapeUrl(Os::NewGuid());
  Preferences::SetString(PrefKeys::UID, uid);
  // Saved now: an installation keeps one identifier even if the app never saves again.
  Preferences::Save();
  return uid;
}

std::string CrossPromo::RequestAddress(const std::string& pid) {
  const Engine& e = node().engine();
  return server + "?pid=" + Os::EscapeUrl(pid) + "&ver=" + ShortestDecimal(version) + "&os=" + GetOS() +
         "&uid=" + GetUID() + "&lng=" + PromoLanguageName() + "&sw=" + std::to_string(e.screenWidth()) +
         "&sh=" + std::to_string(e.screenHeight());
}

FrameTask CrossPromo::LoadXML(std::optional<std::string> pid) {
  const std::string address = RequestAddress(pid ? *pid : Os::AppId());
  Log::Write("PROMO URL: " + address);
  PromoRecord feed;
  SpritePtr iconSprite, imageSprite;
  std::vector<std::string> pictureFailures;  // logged after the failure line
  HttpRequestPtr request;
  if (server.empty()) {
    Log::Write("PROMO connection exception: no feed address set");
  } else {
    request = Http::Get(address);
    co_await WaitUntil([&] { return request->Done(); });
    if (!request->error().empty()) {
      Log::Write("PROMO connection exception: " + request->error());
    } else {
      PromoFeedResult parsed = ParsePromoFeed(request->text());
      for (const std::string& line : parsed.log) Log::Write(line);
      feed = std::move(parsed.record);
    }
  }
  clickURL = feed.clickURL;
  statsURL = feed.statsURL;

  if (!feed.imageURL.empty() && !clickURL.empty() && !feed.iconURL.empty()) {
    // Each picture is decoded off the frame thread; the task waits for it as for the request.
    ImageDecodingPtr decoding;
    request = Http::Get(feed.imageURL);
    co_await WaitUntil([&] { return request->Done(); });
    decoding = request->DecodeImageInBackground();
    co_await WaitUntil([&] { return decoding->Done(); });
    FindParts();
    if (promoImage) {
      if (SpritePtr s = decoding->image()) {
        imageSprite = s;
        promoImage->sprite = s;
      } else {
        pictureFailures.push_back("PROMO picture error: " + decoding->error());
      }
    }
    request = Http::Get(feed.iconURL);
    co_await WaitUntil([&] { return request->Done(); });
    decoding = request->DecodeImageInBackground();
    co_await WaitUntil([&] { return decoding->Done(); });
    FindParts();
    if (promoIcon) {
      if (SpritePtr s = decoding->image()) {
        iconSprite = s;
        promoIcon->sprite = s;
      } else {
        pictureFailures.push_back("PROMO icon error: " + decoding->error());
      }
    }
  }
  request.reset();

  // A store link the URL opener would refuse makes a download control that leads nowhere.
  if (!clickURL.empty() && !Os::IsOpenableUrl(clickURL)) {
    Log::Write("PROMO: store link refused: " + PromoPlainText(clickURL, 200, false));
    clickURL.clear();
  }
  if (feed.title.empty() || feed.description.empty() || clickURL.empty() || statsURL.empty() || !iconSprite ||
      !imageSprite) {
    Log::Write("PROMO: error");
    for (const std::string& line : pictureFailures) Log::Write(line);
    node().Destroy();
    co_return;
  }
  // Closed while it was loading: it is on its way out, and never shown.
  if (leaving) co_return;

  FindParts();
  if (titleLabel) titleLabel->text = PromoPlainText(feed.title, kMaxTitleChars, false);
  if (descriptionLabel) descriptionLabel->text = PromoPlainText(feed.description, kMaxDescriptionChars, true);
  if (feed.storeButton == "true") UseStoreButton();
  if (feed.animateImage == "true" && promoImage) StartTask(Blink(&promoImage->node(), 1.1f, 10.0f, true));
  if (feed.animateButton == "true" && promoDownload) StartTask(Blink(&promoDownload->node(), 1.02f, 0.6f, false));
  risen = true;
  TaskHandle up = StartTask(MoveUp(ContentRect(), 0.35f));
  co_await up;
}

FrameTask CrossPromo::MoveUp(RectTransform* rectTransform, float duration) {
  co_await NextFrame();
  // Taken after a frame's wait, so the time spent filling the panel is not counted in the slide.
  double startTime = Time::timeExact();
  const float from = HiddenOffset();
  for (;;) {
    const float t = Fraction(startTime, duration);
    // From 1280, halfway is 1280 - 1284 * 0.5 = 638 and the end is -4.
    ApplyOffset(rectTransform, from + (-4.0f - from) * t);
    if (t >= 1) break;
    co_await NextFrame();
  }
  // Settles onto its rest place from 4 units above it.
  co_await NextFrame();
  startTime = Time::timeExact();
  for (;;) {
    const float t = Fraction(startTime, 0.05f);
    ApplyOffset(rectTransform, -4.0f + 4.0f * t);
    if (t >= 1) break;
    co_await NextFrame();
  }
}

// Leaves from the rest place, also when another slide has moved it; a body that never rose
// (closed while loading) leaves from where it waits, so that it never comes into view.
FrameTask CrossPromo::MoveDownThenDestroy(RectTransform* rectTransform, float duration) {
  leaving = true;
  const double startTime = Time::timeExact();
  const float to = HiddenOffset();
  const float from = risen || !rectTransform ? 0.0f : std::clamp(-GetOffsets(*rectTransform).min.y, 0.0f, to);
  for (;;) {
    co_await NextFrame();
    const float t = Fraction(startTime, duration);
    ApplyOffset(rectTransform, from + (to - from) * t);
    if (t >= 1) break;
  }
  co_await NextFrame();
  node().Destroy();
}

FrameTask CrossPromo::SendStatsThenOpen() {
  HttpLimits limits = Http::Limits();
  // Only tightens this request's own copy of the limits; a shorter general timeout stays.
  limits.totalTimeoutMs = std::min(limits.totalTimeoutMs, kClickReportTimeoutMs);
  limits.connectTimeoutMs = std::min(limits.connectTimeoutMs, kClickReportTimeoutMs);
  HttpRequestPtr request = Http::Get(statsURL, limits);
  co_await WaitUntil([&] { return request->Done(); });
  // A failed or timed-out report is only logged; the store link is opened all the same.
  if (!request->error().empty()) Log::Write("PROMO: click stats error");
  request.reset();
  Os::OpenUrl(clickURL);
  TaskHandle down = StartTask(MoveDownThenDestroy(PanelRect(), 0.3f));
  co_await down;
}

// Swings between two scales for as long as the task runs: from 1 to 1.1, say, then from 1.1 back
// to 1. The loop has no end of its own, so element must stay valid for the task's lifetime.
FrameTask CrossPromo::Blink(Node* element, float endScale, float duration, bool sleep) {
  float from = element->localScale().x;
  float to = endScale;
  double startTime = Time::timeExact();
  for (;;) {
    co_await NextFrame();
    const float t = Fraction(startTime, duration);
    const float s = from + (to - from) * t;
    element->SetLocalScale({s, s, 1});
    if (t >= 1) {
      if (sleep) co_await WaitSeconds(10.0f);
      to = from;
      from = s;
      // Restarted after the rest: otherwise a 10 s rest would use up a 10 s leg, and the scale
      // would jump to its end.
      startTime = Time::timeExact();
    }
  }
}

}  // namespace jade
