#pragma once
#include "platform/engine.h"

namespace jade {

// Resource path of the cross-promotion panel's template.
inline constexpr const char* kCrossPromoTemplate = "Templates/CrossPromo";

// Registers "Templates/CrossPromo": a canvas over everything else carrying the CrossPromo
// component, the sliding body with the picture, icon, title, description, download control and
// close control, and the store badge UI/Badge/store.
void RegisterCrossPromoTemplate(Engine& engine);

// The services that live for the whole run, made from the app's first scene: the ads manager
// (with the promotion template, registered here when missing). A second call makes a second
// manager that removes itself, leaving the first in place.
void CreateSurvivingServices(Engine& engine);

}  // namespace jade
