#pragma once

namespace jade {

// What the command line asked of the running app, for the scenes that care. main() fills it in
// before the first scene is built.
struct AppOptions {
  // Attract mode: the play screen plays by itself.
  static inline bool demo = false;
};

}  // namespace jade
