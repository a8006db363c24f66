#include "anim/ui_helpers.h"

#include "engine/engine.h"
#include "engine/time.h"

namespace jade {

namespace {

// Progress of an interpolation started at `startTime`, clamped into [0, 1].
float Progress(double startTime, float duration) {
  // Also keeps a zero duration out of the division below.
  if (duration <= 0) return 1;
  return Clamp01(static_cast<float>((Time::timeExact() - startTime) / duration));
}

// Returns b itself at the end, because a + (b - a) can round to a neighbouring value and the scale
// and fade routines compare with ==.
float Lerp(float a, float b, float t) { return t >= 1 ? b : a + (b - a) * t; }

Vec3 Lerp(Vec3 a, Vec3 b, float t) { return t >= 1 ? b : a + (b - a) * t; }

// A live node from a weak reference, or null once it is gone.
NodePtr Alive(const NodeWeak& w) {
  // A node can be marked destroyed while something still holds it, so a successful lock alone is
  // not enough.
  NodePtr n = w.lock();
  return n && !n->destroyed() ? n : nullptr;
}

NodeWeak WeakOf(Node* n) { return n ? n->weak_from_this() : NodeWeak(); }
NodeWeak WeakOf(Component* c) { return c ? c->node().weak_from_this() : NodeWeak(); }

// The equality-ended routines also end one step after they applied their end value, even when
// another routine changed the value since: two fades of one image would otherwise hold each
// other off the end value for ever and a screen change waiting on one would never come.
FrameTask ScaleFrom(NodeWeak target, bool hasStart, float startScale, float endScale, float duration) {
  // Read when the task first runs, not when it is created, so a later step of a sequence is timed
  // from its own start and picks up the scale left by the step before.
  double startTime = Time::timeExact();
  if (NodePtr n = Alive(target); n && !hasStart) startScale = n->localScale().x;
  bool reachedEnd = false;
  while (true) {
    {
      // The inner block releases this reference before the wait, so a running effect doesn't keep
      // its node alive.
      NodePtr n = Alive(target);
      // Only x is compared, though all three axes are set. A node already at endScale ends the
      // task before startScale is applied.
      if (!n || n->localScale().x == endScale || reachedEnd) co_return;
      float t = Progress(startTime, duration);
      float v = Lerp(startScale, endScale, t);
      n->SetLocalScale({v, v, v});
      reachedEnd = t >= 1;
    }
    co_await NextFrame();
  }
}

FrameTask FadeImage(NodeWeak owner, Image* image, float startAlpha, float endAlpha, float duration) {
  double startTime = Time::timeExact();
  // Applied before the first check, so an image already at endAlpha still fades from startAlpha.
  // The raw image pointer is touched only while its owner is found alive.
  if (NodePtr n = Alive(owner)) image->color.a = startAlpha;
  bool reachedEnd = false;
  while (true) {
    {
      NodePtr n = Alive(owner);
      if (!n || image->color.a == endAlpha || reachedEnd) co_return;
      float t = Progress(startTime, duration);
      image->color.a = Lerp(startAlpha, endAlpha, t);
      reachedEnd = t >= 1;
    }
    co_await NextFrame();
  }
}

FrameTask MoveNode(NodeWeak target, Vec3 position, float duration) {
  double startTime = Time::timeExact();
  Vec3 start;
  if (NodePtr n = Alive(target)) start = n->position();
  while (true) {
    {
      NodePtr n = Alive(target);
      if (!n) co_return;
      // Ends by distance, not by time: a move of 0.01 units or less snaps into place on the first
      // step.
      if (Vec3::Distance(n->position(), position) <= 0.01f) {
        n->SetPosition(position);
        co_return;
      }
      n->SetPosition(Lerp(start, position, Progress(startTime, duration)));
    }
    co_await NextFrame();
  }
}

FrameTask MoveRect(NodeWeak owner, RectTransform* rect, Vec3 position, float duration) {
  double startTime = Time::timeExact();
  Vec3 start;
  if (NodePtr n = Alive(owner)) start = Vec3(rect->anchoredPosition().x, rect->anchoredPosition().y, 0);
  while (true) {
    {
      NodePtr n = Alive(owner);
      if (!n) co_return;
      Vec2 a = rect->anchoredPosition();
      if (Vec3::Distance({a.x, a.y, 0}, position) <= 0.01f) {
        rect->SetAnchoredPosition({position.x, position.y});
        co_return;
      }
      Vec3 v = Lerp(start, position, Progress(startTime, duration));
      rect->SetAnchoredPosition({v.x, v.y});
    }
    co_await NextFrame();
  }
}

FrameTask RunSequence(Component* parent, std::vector<FrameTask> actions) {
  for (auto& action : actions) {
    // Each action starts only after the previous one has ended. The vector is a by-value
    // parameter, so the coroutine frame keeps the pending tasks across the waits.
    TaskHandle h = parent->tasks().Start(std::move(action));
    co_await h;
  }
}

FrameTask LoadAfter(std::string name, float delay) {
  co_await WaitSeconds(delay);
  Engine::Current().LoadScene(name);
}

FrameTask PopIn(Component* context, NodeWeak dialog, std::function<void()> action) {
  float s = 1;
  if (NodePtr n = Alive(dialog)) s = n->localScale().x;
  Node* raw = Alive(dialog).get();
  // With s = 1 the scale runs from 0.5 to 1.03, dips to 0.985 and settles at 1, nominally in 0.2
  // seconds.
  auto steps = UIHelpers::Actions(UIHelpers::ScaleTo(raw, 0.5f, s + 0.03f, 0.1f),
                                  UIHelpers::ScaleTo(raw, s + 0.03f, s - 0.015f, 0.05f),
                                  UIHelpers::ScaleTo(raw, s - 0.015f, s, 0.05f));
  FrameTask sequence = UIHelpers::Sequence(context, std::move(steps));
  TaskHandle h = context->tasks().Start(std::move(sequence));
  co_await h;
  // Runs even when the dialog went away, since the scale steps then end at once.
  if (action) action();
}

FrameTask Hop(Component* context, NodeWeak owner, RectTransform* rect) {
  if (!Alive(owner)) co_return;  // the thumbnail went before the hop started
  Vec2 p = rect->anchoredPosition();
  // Both targets derive from the one position read above, so the way down ends where the hop
  // began.
  auto steps = UIHelpers::Actions(UIHelpers::MoveTo(rect, Vec3(p.x, p.y + 12, 0), 0.08f),
                                  UIHelpers::MoveTo(rect, Vec3(p.x, p.y, 0), 0.1f));
  FrameTask sequence = UIHelpers::Sequence(context, std::move(steps));
  TaskHandle h = context->tasks().Start(std::move(sequence));
  co_await h;
}

}  // namespace

FrameTask UIHelpers::ScaleTo(Node* dialog, float endScale, float duration) {
  return ScaleFrom(WeakOf(dialog), false, 0, endScale, duration);
}

FrameTask UIHelpers::ScaleTo(Node* dialog, float startScale, float endScale, float duration) {
  return ScaleFrom(WeakOf(dialog), true, startScale, endScale, duration);
}

FrameTask UIHelpers::FadeTo(Image* image, float startAlpha, float endAlpha, float duration) {
  return FadeImage(WeakOf(image), image, startAlpha, endAlpha, duration);
}

FrameTask UIHelpers::MoveTo(Node* dialog, Vec3 position, float duration) {
  return MoveNode(WeakOf(dialog), position, duration);
}

FrameTask UIHelpers::MoveTo(RectTransform* rect, Vec3 position, float duration) {
  return MoveRect(WeakOf(rect), rect, position, duration);
}

FrameTask UIHelpers::Sequence(Component* parent, std::vector<FrameTask> actions) {
  if (actions.empty()) return FrameTask();  // ends at once when started
  return RunSequence(parent, std::move(actions));
}

FrameTask UIHelpers::RunSceneWithDelay(std::string name, float delay) { return LoadAfter(std::move(name), delay); }

FrameTask UIHelpers::ScaleDialogEffect(Component* context, Node* dialog, std::function<void()> action) {
  return PopIn(context, WeakOf(dialog), std::move(action));
}

FrameTask UIHelpers::ThumbJumpEffect(Component* context, RectTransform* thumbRect) {
  // The weak reference must be taken here, while the caller's pointer is still valid; Hop checks
  // it before it touches the rectangle.
  return Hop(context, WeakOf(thumbRect), thumbRect);
}

}  // namespace jade
