#pragma once

namespace jade {

// The frame clock: game time at the start of the current frame, advancing with the time scale.
// Written by the engine once per frame; read by everyone.
class Time {
 public:
  static float time() { return static_cast<float>(time_); }
  static double timeExact() { return time_; }
  static float deltaTime() { return deltaTime_; }
  static float unscaledDeltaTime() { return unscaledDeltaTime_; }
  static float timeScale() { return timeScale_; }
  static void SetTimeScale(float s) { timeScale_ = s < 0 ? 0 : s; }
  static long frameCount() { return frameCount_; }

  // Engine side.
  static void Advance(float unscaledDelta) {
    unscaledDeltaTime_ = unscaledDelta;
    deltaTime_ = unscaledDelta * timeScale_;
    time_ += deltaTime_;
    ++frameCount_;
  }
  static void Reset() {
    time_ = 0;
    deltaTime_ = unscaledDeltaTime_ = 0;
    timeScale_ = 1;
    frameCount_ = 0;
  }

 private:
  static inline double time_ = 0;
  static inline float deltaTime_ = 0;
  static inline float unscaledDeltaTime_ = 0;
  static inline float timeScale_ = 1;
  static inline long frameCount_ = 0;
};

}  // namespace jade
