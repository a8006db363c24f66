/*
 * Restarts the node's ParticleSystem on enable; without one, nothing happens.
 */
#include "platform/play_on_enable.h"

#include "platform/ui.h"

namespace jade {

void PlayOnEnable::OnEnable() {
  if (auto* ps = node().GetComponent<ParticleSystem>()) {
    ps->Stop();
    ps->Play();
  }
}

}  // namespace jade
