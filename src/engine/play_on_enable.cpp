#include "engine/play_on_enable.h"

#include "ui/ui.h"

namespace jade {

void PlayOnEnable::OnEnable() {
  if (auto* ps = node().GetComponent<ParticleSystem>()) {
    ps->Stop();
    ps->Play();
  }
}

}  // namespace jade
