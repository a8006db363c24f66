#pragma once

namespace jade {

class Engine;

// Makes the sound manager's node: a looping music source that starts with it, an effects source,
// and the six effect clips from "Sounds/". The first one made survives every scene load; one made
// while another exists removes itself, so every scene may call this.
void CreateSoundManager(Engine& engine);

}  // namespace jade
