#pragma once
#include "engine/engine.h"

namespace jade {

class TextLabel;

// Resource path of the cross-promotion panel's template.
inline constexpr const char* kCrossPromoTemplate = "Templates/CrossPromo";

// Registers "Templates/CrossPromo": a canvas over everything else carrying the CrossPromo
// component, the sliding body with the picture, icon, title, description, download control and
// close control, and the store badge UI/Badge/store.
void RegisterCrossPromoTemplate(Engine& engine);

// The first time in a run that a save of the preferences fails, one short line in the player's
// language ("save_failed") over whatever is on screen, for a few seconds; it takes no presses.
// The first instance survives scene loads; a later one removes itself.
class SaveNotice : public Component {
 public:
  static SaveNotice* GetInstance() { return instance; }
  static constexpr float kShownSeconds = 4.0f;
  static constexpr int kSortOrder = 31000;  // over every other canvas, adverts included

  Node* panel = nullptr;  // active while the notice is up
  TextLabel* label = nullptr;

  void Awake() override;
  void Update() override;
  double QuietUntil() const override;
  void OnDestroy() override;

 private:
  static inline SaveNotice* instance = nullptr;
  bool told_ = false;
  float left_ = 0;  // seconds of real time the notice stays up
};

// The services that live for the whole run, made from the app's first scene: the ads manager
// (with the promotion template, registered here when missing) and the notice of a failed save.
// A second call makes a second copy of each that removes itself, leaving the first in place.
void CreateSurvivingServices(Engine& engine);

}  // namespace jade
