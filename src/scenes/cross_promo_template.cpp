#include "ads/cross_promo.h"
#include "engine/resources.h"
#include "ui/ui.h"
#include "scenes/services.h"

namespace jade {

namespace {

constexpr int kPromoSortOrder = 500;  // over the play screen's UI, under an interstitial

// Anchored to the parent's centre, so `position` is an offset from there and {0, 0} is the middle.
Node* Widget(Engine& e, const char* name, Node* parent, Vec2 position, Vec2 size) {
  NodePtr n = e.CreateNode(name, parent);
  auto* rt = n->AddComponent<RectTransform>();
  rt->Anchor({0.5f, 0.5f}, {0.5f, 0.5f}, size);
  rt->SetAnchoredPosition(position);
  return n.get();
}

// With a null `sprite` no picture is loaded, which leaves an empty slot.
Image* Picture(Node* n, const char* sprite, bool raycast) {
  auto* img = n->AddComponent<Image>();
  if (sprite) img->sprite = Resources::LoadSprite(sprite);
  img->raycastTarget = raycast;
  return img;
}

TextLabel* Label(Node* n, int fontSize, bool bold) {
  auto* label = n->AddComponent<TextLabel>();
  label->fontSize = fontSize;
  label->bold = bold;
  label->align = TextLabel::Align::Left;
  label->color = {0.11f, 0.15f, 0.14f, 1};
  return label;
}

}  // namespace

void RegisterCrossPromoTemplate(Engine& engine) {
  engine.RegisterTemplate(kCrossPromoTemplate, [](Engine& e) {
    NodePtr root = e.CreateNode("CrossPromoPanel");
    auto* canvas = root->AddComponent<Canvas>();
    canvas->sortOrder = kPromoSortOrder;
    // Sizes below are in these units: the 680-high card leaves (800 - 680) / 2 = 60 above and
    // below.
    canvas->referenceResolution = {1280, 800};
    auto* promo = root->AddComponent<CrossPromo>();
    promo->androidStoreSprite = Resources::LoadSprite("UI/Badge/store");

    // The canvas's one child is the whole panel; the body inside it is what slides.
    NodePtr panel = e.CreateNode("PromoPanel", root.get());
    panel->AddComponent<RectTransform>()->Stretch();

    NodePtr body = e.CreateNode("PromoContent", panel.get());
    body->AddComponent<RectTransform>()->Stretch();
    Image* dim = Picture(body.get(), "UI/fade", true);  // takes the presses around the card
    dim->color = {0, 0, 0, 0.6f};
    promo->content = body.get();

    Node* c = body.get();
    // Created before its siblings, since later children draw over earlier ones.
    Picture(Widget(e, "PromoCard", c, {0, 0}, {900, 680}), "UI/Panels/finish_dialog", true);
    // The aspect is kept, so a square picture would show at 285 x 285 in this slot.
    Picture(Widget(e, "PromoImage", c, {0, 145}, {760, 285}), nullptr, false)->preserveAspect = true;
    Picture(Widget(e, "PromoIcon", c, {-290, -105}, {140, 140}), nullptr, false)->preserveAspect = true;
    Label(Widget(e, "PromoTitle", c, {90, -65}, {560, 56}), 40, true);
    Label(Widget(e, "PromoDescription", c, {90, -135}, {560, 80}), 26, false);

    Node* download = Widget(e, "PromoDownload", c, {0, -255}, {300, 90});
    Picture(download, "UI/Promo/download", true);
    // Captures this panel's own component, so each instance built from the template closes or
    // downloads for itself.
    download->AddComponent<Button>()->onClick.AddListener([promo] { promo->Download(); });

    Node* close = Widget(e, "PromoClose", c, {416, 306}, {72, 72});
    Picture(close, "UI/HouseAds/close", true);
    close->AddComponent<Button>()->onClick.AddListener([promo] { promo->Close(); });
    return root;
  });
}

}  // namespace jade
