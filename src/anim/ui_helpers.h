#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/frame_task.h"
#include "engine/math.h"
#include "engine/node.h"
#include "ui/ui.h"

namespace jade {

// Small timed routines every screen uses. Each returns a new task, not started: the caller
// starts it on its own runner, keeps the handle, waits on it or hands it to Sequence.
// Values follow elapsed game time linearly; a duration of zero or less jumps to the end value.
class UIHelpers {
 public:
  static FrameTask ScaleTo(Node* dialog, float endScale, float duration);
  static FrameTask ScaleTo(Node* dialog, float startScale, float endScale, float duration);
  static FrameTask FadeTo(Image* image, float startAlpha, float endAlpha, float duration);
  static FrameTask MoveTo(Node* dialog, Vec3 position, float duration);
  static FrameTask MoveTo(RectTransform* rect, Vec3 position, float duration);
  static FrameTask Sequence(Component* parent, std::vector<FrameTask> actions);
  static FrameTask RunSceneWithDelay(std::string name, float delay);
  static FrameTask ScaleDialogEffect(Component* context, Node* dialog, std::function<void()> action = {});
  static FrameTask ThumbJumpEffect(Component* context, RectTransform* thumbRect);

  // Builds the action list of a Sequence from move-only tasks.
  template <class... T>
  static std::vector<FrameTask> Actions(T&&... tasks) {
    std::vector<FrameTask> v;
    v.reserve(sizeof...(tasks));
    (v.push_back(std::forward<T>(tasks)), ...);
    return v;
  }
};

}  // namespace jade
