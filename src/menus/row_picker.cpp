#include "menus/row_picker.h"

#include "anim/ui_helpers.h"
#include "audio/event_manager.h"
#include "menus/menu_common.h"
#include "engine/engine.h"
#include "services/preferences.h"
#include "text/strings.h"

namespace jade {

// Every slot starts null, and the code treats a null slot as no thumbnail, so a scene may fill
// only some.
RowPicker::RowPicker(int slots, float dropDuration, float dropGap)
    : thumbs(static_cast<size_t>(slots), nullptr), dropDuration_(dropDuration), dropGap_(dropGap) {}

void RowPicker::Awake() { orientation = Input::deviceOrientation(); }

RectTransform* RowPicker::ThumbRect(int i) const {
  return IsThumb(i) ? thumbs[static_cast<size_t>(i)]->GetComponent<RectTransform>() : nullptr;
}

void RowPicker::PlaceThumbs(float y) { menus::PlaceRow(node().engine(), thumbs, y); }

void RowPicker::MoveBorderTo(int i) {
  if (!border) return;
  if (!IsThumb(i)) {
    border->SetActive(false);
    return;
  }
  Node* thumb = thumbs[static_cast<size_t>(i)];
  border->SetActive(true);
  // The frame is put on the thumbnail first and attached second, so it joins its new parent
  // already in the right spot.
  border->SetPosition(thumb->position());
  border->SetParent(thumb, true);
  // Anchor the frame at the thumbnail's own pivot, so later layout passes keep it where it was put
  // whatever anchors it had under its previous parent.
  if (auto* rt = border->GetComponent<RectTransform>()) {
    // Read after SetParent, because it has to be relative to the new parent. With the anchors on
    // the parent's pivot, this same offset serves as the anchored position.
    const Vec3 local = border->localPosition();
    if (auto* parentRect = thumb->GetComponent<RectTransform>()) rt->anchorMin = rt->anchorMax = parentRect->pivot;
    rt->SetAnchoredPosition({local.x, local.y});
  }
}

void RowPicker::Start() {
  Engine& engine = node().engine();
  UpdateControllsSize();
  // A stored number with no thumbnail, such as 7 in a row of five, just hides the frame.
  MoveBorderTo(Preferences::GetInt(choiceKey(), 0));
  menus::ShowStoredTheme(background);
  menus::SetLabel(engine, "BackLabel", Strings::Get("back"));
  menus::HideBelowScreen(engine, backButton);
  // Comes before Show is started, which takes each thumbnail's x from where it then stands.
  PlaceThumbs(2.0f * static_cast<float>(engine.screenHeight()));
  StartTask(UIHelpers::FadeTo(fade, 1, 0, 0.2f));
  EventManager::Sound("shuh");
  showCorotine1 = StartTask(Show());
  showCorotine2 = StartTask(ShowBack());
}

void RowPicker::UpdateControllsSize() { menus::ScaleBackButton(node().engine(), backButton); }

FrameTask RowPicker::Show() {
  for (Node* thumb : thumbs) {
    if (thumb) {
      // The height of the screen at the moment this drop starts.
      const float y = static_cast<float>(node().engine().screenHeight() / 2);
      Vec3 p = thumb->position();
      StartTask(UIHelpers::MoveTo(thumb, Vec3(p.x, y, p.z), dropDuration_));
    }
    // With five slots, a gap of 0.15 and drops of 0.45, the drops start at about 0, 0.15, 0.3,
    // 0.45 and 0.6 seconds, and the last lands near 1.05.
    co_await WaitSeconds(dropGap_);
  }
}

FrameTask RowPicker::ShowBack() {
  // Lets the row begin to drop before the button moves. Its position is read after the wait, so
  // the slide starts from where the button is by then.
  co_await WaitSeconds(0.4f);
  if (!backButton) co_return;
  Vec3 p = backButton->position();
  StartTask(UIHelpers::MoveTo(backButton, Vec3(p.x, 0, p.z), 0.5f));
}

void RowPicker::Update() {
  if (Input::GetBackKeyDown()) OnBack();
  if (menus::Turned(orientation)) {
    // Both tasks must end first: a waiting ShowBack or Show would otherwise start new moves on
    // nodes that are about to be placed.
    menus::StopIntro(tasks(), {&showCorotine1, &showCorotine2});
    const Engine& engine = node().engine();
    PlaceThumbs(static_cast<float>(engine.screenHeight()) * 0.5f);
    UpdateControllsSize();
    menus::PlaceBackButton(engine, backButton);
  }
}

void RowPicker::OnBack() {
  EventManager::Sound("touch");
  FrameTask sequence = UIHelpers::Sequence(
      this, UIHelpers::Actions(UIHelpers::FadeTo(fade, 0, 1, 0.2f), UIHelpers::RunSceneWithDelay("MainScene", 0)));
  StartTask(std::move(sequence));
}

}  // namespace jade
