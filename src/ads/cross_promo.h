#pragma once
#include <optional>
#include <string>

#include "services/http.h"
#include "engine/node.h"
#include "engine/resources.h"
#include "ui/ui.h"

namespace jade {

// The cross-promotion panel: asks the feed for one promotion record, downloads its picture and
// icon, fills its texts and slides up from below the screen. Any failure on the way removes the
// panel before it was ever seen. Download reports the click, opens the store link and closes the
// panel; the close control and the back key slide it away.
class CrossPromo : public Component {
 public:
  // The name an open panel carries; the ads manager opens no second one while it exists.
  static constexpr const char* kNodeName = "CrossPromo";
  // The feed service's address, query excluded ($JADE_PROMO_FEED; empty: no feed).
  static std::string FeedAddress();
  // The panel's texts are cut to these many characters.
  static constexpr size_t kMaxTitleChars = 60;
  static constexpr size_t kMaxDescriptionChars = 300;
  // The click report may not hold the store link back for longer than this.
  static constexpr long kClickReportTimeoutMs = 2000;

  Node* content = nullptr;        // the sliding body, parent of the five named parts
  SpritePtr androidStoreSprite;   // store badge for the download control

  CrossPromo();
  void Awake() override;
  void Start() override;
  bool WantsUpdate() const override { return false; }
  // The back key, through its layer (engine/back_layer.h).
  void Back();

  // Starts the feed task. No pid: the running app's own identifier.
  void Show(std::optional<std::string> pid);
  void Close();
  void Download();

 private:
  friend class CrossPromoTestAccess;

  FrameTask LoadXML(std::optional<std::string> pid);
  FrameTask MoveUp(RectTransform* rectTransform, float duration);
  FrameTask MoveDownThenDestroy(RectTransform* rectTransform, float duration);
  FrameTask SendStatsThenOpen();
  FrameTask Blink(Node* element, float endScale, float duration, bool sleep);

  void UseStoreButton();
  std::string GetOS() const;
  std::string GetUID();
  std::string RequestAddress(const std::string& pid);
  void FindParts();
  // One screen height in the canvas's units: the body's distance below its rest place when hidden.
  float HiddenOffset() const;
  RectTransform* ContentRect() const;
  // The whole panel's rectangle (the canvas's one child), slid away after a download.
  RectTransform* PanelRect() const;

  float version = 1;
  std::string server;
  Image* promoIcon = nullptr;
  Image* promoImage = nullptr;
  Image* promoDownload = nullptr;
  TextLabel* titleLabel = nullptr;
  TextLabel* descriptionLabel = nullptr;
  std::string clickURL;
  std::string statsURL;
  bool closing = false;
  bool risen = false;    // the body has been sent up into view
  bool leaving = false;  // a slide away has started: a load ending now shows nothing
};

// The English name of the system language the feed is told ("English", ..., "Unknown").
std::string PromoLanguageName();

}  // namespace jade
