#include "scenes/services.h"

#include "ads/ads_manager.h"

namespace jade {

void CreateSurvivingServices(Engine& engine) {
  if (!engine.HasTemplate(kCrossPromoTemplate)) RegisterCrossPromoTemplate(engine);
  NodePtr node = engine.CreateNode("ADSManager");
  node->AddComponent<ADSManager>()->promoTemplate = kCrossPromoTemplate;
}

}  // namespace jade
