// The engine's draw phase: the scene walked into a draw list, in window pixels.
#include <algorithm>
#include <cmath>

#include "engine/camera.h"
#include "engine/draw_list.h"
#include "engine/engine.h"
#include "engine/sprite.h"
#include "ui/ui.h"
#include "ui/ui_scroll.h"

namespace jade {

namespace {

bool IsTopCanvas(const Node& n) {
  for (const Node* p = n.parent(); p; p = p->parent())
    if (p->GetComponent<Canvas>()) return false;
  return true;
}

// Particle systems outside every canvas: those draw with the world.
void CollectWorldParticles(Node* n, std::vector<ParticleSystem*>& out) {
  if (!n->activeInHierarchy() || n->GetComponent<Canvas>()) return;
  if (auto* ps = n->GetComponent<ParticleSystem>(); ps && ps->enabled() && !ps->particles().empty())
    out.push_back(ps);
  for (auto& ch : n->children()) CollectWorldParticles(ch.get(), out);
}

class SceneDrawer {
 public:
  SceneDrawer(Engine& engine, DrawList& out)
      : engine_(engine),
        out_(out),
        screenW_(static_cast<float>(engine.screenWidth())),
        screenH_(static_cast<float>(engine.screenHeight())) {}

  void Run() {
    Camera* cam = engine_.mainCamera();
    Tint background = Tint::From(cam ? cam->background : Color{0, 0, 0, 1});
    background.a = 255;  // a window has nothing behind it to show through
    out_.Clear(background);
    // UiDrawOrder lists each top-level canvas's node followed by its subtree, canvases by sort
    // order; the ones marked behindWorld go under the world sprites.
    std::vector<Node*> ui = UiDrawOrder(engine_);
    struct Group {
      size_t begin, end;
      bool behind;
    };
    std::vector<Group> groups;
    for (size_t i = 0; i < ui.size(); ++i) {
      auto* canvas = ui[i]->GetComponent<Canvas>();
      if (!canvas || !IsTopCanvas(*ui[i])) continue;
      if (!groups.empty()) groups.back().end = i;
      groups.push_back({i, ui.size(), canvas->behindWorld});
    }
    for (const Group& g : groups)
      if (g.behind)
        for (size_t i = g.begin; i < g.end; ++i) UiNode(*ui[i]);
    World(cam);
    for (const Group& g : groups)
      if (!g.behind)
        for (size_t i = g.begin; i < g.end; ++i) UiNode(*ui[i]);
  }

  void Hidden(Node& node, bool root) {
    if (!root && !node.activeSelf()) return;
    if (auto* image = node.GetComponent<Image>(); image && image->enabled()) DrawImage(*image);
    if (auto* label = node.GetComponent<TextLabel>(); label && label->enabled()) DrawLabel(*label);
    for (const NodePtr& child : node.children()) Hidden(*child, false);
  }

 private:
  // A quad centred at (cx, cy) in window pixels; the angle turns clockwise; a negative size
  // flips. Invisible ones are left out.
  void AddQuad(const SpritePtr& sprite, float cx, float cy, float w, float h, float clockwiseDegrees,
               const Color& tint, const Node* source) {
    Quad q;
    q.tint = Tint::From(tint);
    if (q.tint.a == 0 || w == 0 || h == 0) return;
    if (w < 0) {
      q.flipX = true;
      w = -w;
    }
    if (h < 0) {
      q.flipY = true;
      h = -h;
    }
    q.sprite = sprite;
    q.x = cx - w * 0.5f;
    q.y = cy - h * 0.5f;
    q.w = w;
    q.h = h;
    q.angle = clockwiseDegrees;
    out_.Add(std::move(q), source);
  }

  void World(const Camera* cam) {
    if (!cam) return;
    const float upp = cam->UnitsPerPixel();
    std::vector<SpriteRenderer*> sprites = WorldDrawOrder(engine_);
    std::vector<ParticleSystem*> particles;
    for (auto& root : engine_.roots()) CollectWorldParticles(root.get(), particles);
    std::stable_sort(particles.begin(), particles.end(),
                     [](ParticleSystem* a, ParticleSystem* b) { return a->sortingOrder < b->sortingOrder; });

    size_t nextParticles = 0;
    for (SpriteRenderer* r : sprites) {
      while (nextParticles < particles.size() && particles[nextParticles]->sortingOrder < r->sortingOrder)
        Particles(*particles[nextParticles++], cam);
      const Sprite& s = *r->sprite;
      if (s.pixelsPerUnit <= 0 || r->color.a <= 0) continue;
      const Node& n = r->node();
      Vec3 scale = n.lossyScale();
      float w = s.width / s.pixelsPerUnit * scale.x / upp;
      float h = s.height / s.pixelsPerUnit * scale.y / upp;
      Vec2 p = cam->WorldToScreenPoint(n.position());
      float cx = p.x, cy = screenH_ - p.y;
      float reach = 0.5f * (std::fabs(w) + std::fabs(h));  // covers any rotation
      if (cx + reach < 0 || cx - reach > screenW_ || cy + reach < 0 || cy - reach > screenH_) continue;
      // Ours turns counter-clockwise with y up; the list's clockwise with y down.
      AddQuad(r->sprite, cx, cy, w, h, -n.rotation(), r->color, &n);
    }
    while (nextParticles < particles.size()) Particles(*particles[nextParticles++], cam);
  }

  // World particles through the camera; canvas particles (camera null) in screen pixels.
  void Particles(const ParticleSystem& ps, const Camera* camera) {
    if (ps.particles().empty()) return;
    float aspect = ps.sprite && ps.sprite->width > 0 ? static_cast<float>(ps.sprite->height) / ps.sprite->width : 1.0f;
    const Node* parent = ps.node().parent();
    float parentScale = parent ? std::fabs(parent->lossyScale().x) : 1.0f;
    float parentRotation = parent ? parent->rotation() : 0.0f;
    float toPixels = camera ? 1.0f / camera->UnitsPerPixel() : 1.0f;
    for (const ParticleSystem::Particle& p : ps.particles()) {
      Vec3 at = parent ? parent->TransformPoint(p.position) : p.position;
      Vec2 screen = camera ? camera->WorldToScreenPoint(at) : Vec2{at.x, at.y};
      float size = p.size * parentScale * toPixels;
      Color c = ps.color;
      c.a *= 1.0f - Clamp01(p.life > 0 ? p.age / p.life : 1.0f);
      AddQuad(ps.sprite, screen.x, screenH_ - screen.y, size, size * aspect, -(p.rotation + parentRotation), c,
              &ps.node());
    }
  }

  void UiNode(Node& node) {
    // Content under a mask (the scrolling layout list) is cut to the mask's rectangle.
    std::optional<Rect> mask = UiClipRect(node);
    if (mask) {
      if (mask->width <= 0 || mask->height <= 0) return;
      out_.PushClip({static_cast<int>(std::floor(mask->x)),
                     static_cast<int>(std::floor(screenH_ - mask->y - mask->height)),
                     static_cast<int>(std::ceil(mask->width)), static_cast<int>(std::ceil(mask->height))},
                    &node);
    }
    if (auto* image = node.GetComponent<Image>(); image && image->enabled()) DrawImage(*image);
    if (auto* label = node.GetComponent<TextLabel>(); label && label->enabled()) DrawLabel(*label);
    if (auto* ps = node.GetComponent<ParticleSystem>(); ps && ps->enabled()) Particles(*ps, nullptr);
    if (mask) out_.PopClip();
  }

  void DrawImage(const Image& image) {
    if (image.color.a <= 0) return;
    const Node& n = image.node();
    const auto* rt = n.GetComponent<RectTransform>();
    if (!rt) return;
    SpritePtr sprite = image.activeSprite();
    Rect local = rt->rect();
    Vec3 scale = n.lossyScale();
    float w = local.width * scale.x, h = local.height * scale.y;
    Vec3 centre = n.TransformPoint({local.x + local.width * 0.5f, local.y + local.height * 0.5f, 0});
    float cx = centre.x, cy = screenH_ - centre.y;

    if (sprite && image.type == Image::Type::Tiled && sprite->width > 0 && sprite->height > 0) {
      // Repeated at the art's own pixel size from the top-left corner, clipped to the rect.
      float aw = std::fabs(w), ah = std::fabs(h);
      float left = cx - aw * 0.5f, top = cy - ah * 0.5f;
      float tw = static_cast<float>(sprite->width), th = static_cast<float>(sprite->height);
      if (std::ceil(aw / tw) * std::ceil(ah / th) <= 4096) {
        out_.PushClip({static_cast<int>(std::floor(left)), static_cast<int>(std::floor(top)),
                       static_cast<int>(std::ceil(left + aw) - std::floor(left)),
                       static_cast<int>(std::ceil(top + ah) - std::floor(top))},
                      &n);
        for (float y = top; y < top + ah; y += th)
          for (float x = left; x < left + aw; x += tw)
            AddQuad(sprite, x + tw * 0.5f, y + th * 0.5f, tw, th, 0, image.color, &n);
        out_.PopClip();
        return;
      }
    }
    if (sprite && image.preserveAspect && sprite->width > 0 && sprite->height > 0 && w != 0 && h != 0) {
      float aspect = static_cast<float>(sprite->width) / sprite->height;
      if (std::fabs(w) / std::fabs(h) > aspect)
        w = std::copysign(std::fabs(h) * aspect, w);
      else
        h = std::copysign(std::fabs(w) / aspect, h);
    }
    // A panel waiting off screen (slid out below the edge) is left out: its picture would be
    // loaded and kept as a texture for nothing.
    const float rotation = n.rotation();
    const float halfW = rotation == 0 ? 0.5f * std::fabs(w) : 0.5f * std::hypot(w, h);
    const float halfH = rotation == 0 ? 0.5f * std::fabs(h) : halfW;
    if (cx + halfW <= 0 || cx - halfW >= screenW_ || cy + halfH <= 0 || cy - halfH >= screenH_) return;
    AddQuad(sprite, cx, cy, w, h, -rotation, image.color, &n);
  }

  void DrawLabel(const TextLabel& label) {
    if (label.text.empty() || label.color.a <= 0) return;
    const Node& n = label.node();
    const auto* rt = n.GetComponent<RectTransform>();
    if (!rt) return;
    TextRun run;
    run.tint = Tint::From(label.color);
    if (run.tint.a == 0) return;
    Vec3 scale = n.lossyScale();
    // Font sizes are canvas units: scaled with the canvas (and any tween scaling the label), but
    // never below what a player can read. A text raised to that size takes its box with it, grown
    // about its centre, so it keeps the lines it has at its own size rather than running out of
    // the box.
    const float natural = label.fontSize * std::fabs(scale.y);
    int pixels = static_cast<int>(std::lround(natural));
    if (pixels <= 0) return;
    const int minimum = static_cast<int>(std::ceil(MinTextPixels()));
    const float grow = pixels < minimum ? static_cast<float>(minimum) / natural : 1.0f;
    pixels = std::max(pixels, minimum);
    run.pixelSize = std::min(pixels, 512);
    Rect local = rt->rect();
    run.boxWidth = std::fabs(local.width * scale.x) * grow;
    run.boxHeight = std::fabs(local.height * scale.y) * grow;
    run.align = label.align == TextLabel::Align::Left    ? TextAlign::Left
                : label.align == TextLabel::Align::Right ? TextAlign::Right
                                                         : TextAlign::Center;
    run.wrapWidth = run.boxWidth >= 1 ? static_cast<int>(run.boxWidth) : 0;
    run.bold = label.bold;
    Vec3 centre = n.TransformPoint({local.x + local.width * 0.5f, local.y + local.height * 0.5f, 0});
    run.centreX = centre.x;
    run.centreY = screenH_ - centre.y;
    if (grow > 1) {
      // A box grown to the minimum near the window's edge moves in rather than out of sight.
      auto inside = [](float c, float size, float limit) {
        return size >= limit ? limit * 0.5f : std::clamp(c, size * 0.5f, limit - size * 0.5f);
      };
      run.centreX = inside(run.centreX, run.boxWidth, screenW_);
      run.centreY = inside(run.centreY, run.boxHeight, screenH_);
    }
    run.angle = -n.rotation();
    run.text = label.text;
    out_.Add(std::move(run), &n);
  }

  Engine& engine_;
  DrawList& out_;
  const float screenW_, screenH_;
};

}  // namespace

void BuildDrawList(Engine& engine, DrawList& out) { SceneDrawer(engine, out).Run(); }

void CollectHidden(Engine& engine, Node& root, DrawList& out) { SceneDrawer(engine, out).Hidden(root, true); }

}  // namespace jade
