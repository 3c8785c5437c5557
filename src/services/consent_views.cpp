// The consent dialog and the rate-us panel as drawn on screen, each wired to its component.

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/tween/panel_tween.h"
#include "platform/ui/ui.h"
#include "services/consent_and_rating.h"

namespace game {

namespace {

using sl::Color;
using sl::GameObject;
using sl::Vector2;

constexpr Color kPanel{0.09f, 0.11f, 0.15f, 0.97f};
constexpr Color kButton{0.16f, 0.2f, 0.28f, 0.95f};
constexpr Color kYes{0.08f, 0.4f, 0.17f, 0.97f};
constexpr Color kGold{1.0f, 0.85f, 0.3f, 1};
constexpr Color kLink{0.45f, 0.75f, 1.0f, 1};
constexpr Color kMuted{0.72f, 0.75f, 0.8f, 1};

// Canvas layers: the consent dialog covers the start-up scene; the rate-us panel sits above a
// race's interface (layer 0) and below the exit prompt (layer 20).
constexpr int kConsentLayer = 15, kRateUsLayer = 15;

GameObject* Element(sl::Engine& e, const std::string& name, GameObject* parent, Vector2 at, Vector2 size) {
  GameObject* o = e.CreateObject(name, parent);
  auto* r = o->AddComponent<sl::UIRect>();
  r->sizeDelta = size;
  r->SetAnchoredPosition(at);
  return o;
}

GameObject* FullScreen(sl::Engine& e, const std::string& name, GameObject* parent) {
  GameObject* o = e.CreateObject(name, parent);
  o->AddComponent<sl::UIRect>()->StretchToParent();
  return o;
}

void Fill(GameObject* o, Color color, const std::string& sprite = {}) {
  auto* img = o->AddComponent<sl::Image>();
  img->color = color;
  img->sprite = sprite;
}

void Label(sl::Engine& e, const std::string& name, GameObject* parent, Vector2 at, Vector2 size,
           const std::string& text, float fontSize, Color color = Color::White()) {
  auto* t = Element(e, name, parent, at, size)->AddComponent<sl::Text>();
  t->text = text;
  t->fontSize = fontSize;
  t->color = color;
}

sl::Button* Press(sl::Engine& e, const std::string& name, GameObject* parent, Vector2 at, Vector2 size,
                  const std::string& label, Color color, std::initializer_list<sl::Key> keys,
                  std::function<void()> onClick) {
  GameObject* o = Element(e, name, parent, at, size);
  Fill(o, color, "button");
  auto* b = o->AddComponent<sl::Button>();
  b->onClick.AddListener(std::move(onClick));
  o->AddComponent<sl::KeyShortcut>()->keys = keys;
  Label(e, "Label", o, {0, 0}, size, label, 20);
  return b;
}

template <class T>
std::function<void()> On(T* target, void (T::*operation)()) {
  const sl::Ref<T> ref(target);
  return [ref, operation] {
    if (T* t = ref.Get()) (t->*operation)();
  };
}

}  // namespace

ConsentScript* BuildConsentDialog(sl::Engine& e, const std::string& privacyAddress) {
  if (!e.GetSystem<sl::UIEventSystem>()) e.AddSystem<sl::UIEventSystem>(e);  // the dialog's buttons and keys
  GameObject* layer = e.CreateObject("Consent Canvas");
  layer->AddComponent<sl::Canvas>()->sortOrder = kConsentLayer;
  auto* consent = layer->AddComponent<ConsentScript>();
  consent->PrivacyPolicy = privacyAddress;

  GameObject* dialog = FullScreen(e, "ConsentDialog", layer);
  Fill(dialog, Color(0.03f, 0.04f, 0.06f, 0.96f));
  dialog->AddComponent<sl::Modal>();
  GameObject* box = Element(e, "Box", dialog, {0, 0}, {760, 400});
  Fill(box, kPanel, "panel");
  Label(e, "Title", box, {0, 150}, {700, 50}, "Welcome to Shiftlight", 34, kGold);
  Label(e, "Line1", box, {0, 95}, {700, 30}, "Shiftlight is free to play: ads between races pay for it.", 21);
  Label(e, "Line2", box, {0, 62}, {700, 30}, "May the ad networks use data about this device to choose", 21);
  Label(e, "Line3", box, {0, 32}, {700, 30}, "ads that suit you (personalised ads)?", 21);
  Label(e, "Line4", box, {0, -8}, {700, 28}, "No: you still see ads, just not personalised ones.", 18, kMuted);
  Label(e, "Line5", box, {0, -34}, {700, 28}, "Decline: no personalised ads, and we ask again next time.", 18, kMuted);
  Press(e, "Btn_Yes", box, {-230, -100}, {200, 58}, "YES (Y)", kYes, {sl::Key::Y}, On(consent, &ConsentScript::Yes));
  Press(e, "Btn_No", box, {0, -100}, {200, 58}, "NO (N)", kButton, {sl::Key::N}, On(consent, &ConsentScript::No));
  Press(e, "Btn_Decline", box, {230, -100}, {200, 58}, "DECLINE (D)", kButton, {sl::Key::D},
        On(consent, &ConsentScript::Decline));
  GameObject* link = Element(e, "Btn_Privacy", box, {0, -165}, {420, 36});
  Fill(link, Color(0, 0, 0, 0));  // the link's hit area
  link->AddComponent<sl::Button>()->onClick.AddListener(On(consent, &ConsentScript::openPrivacyPolicy));
  link->AddComponent<sl::KeyShortcut>()->keys = {sl::Key::P};
  Label(e, "Label", link, {0, 0}, {420, 36}, "Privacy policy (P)", 20, kLink);
  dialog->SetActive(false);
  consent->dialog = dialog;
  return consent;
}

SC_Manager* BuildRateUsPanel(sl::Engine& e) {
  if (!e.GetSystem<sl::UIEventSystem>()) e.AddSystem<sl::UIEventSystem>(e);
  GameObject* layer = e.CreateObject("RateUs Canvas");
  layer->AddComponent<sl::Canvas>()->sortOrder = kRateUsLayer;
  auto* manager = layer->AddComponent<SC_Manager>();

  GameObject* root = FullScreen(e, "RPU_Root", layer);
  Fill(root, Color(0, 0, 0, 0.6f));
  root->AddComponent<sl::Modal>();
  GameObject* box = Element(e, "RPU_Panel", root, {0, 0}, {520, 250});
  Fill(box, kPanel, "panel");
  auto* tween = box->AddComponent<sl::PanelTween>();
  tween->animateScale = true;
  tween->closedScale = {0.6f, 0.6f, 1};
  tween->openScale = {1, 1, 1};
  tween->duration = 0.3f;
  tween->ease = sl::Ease::OutBack;
  tween->unscaled = true;  // the panel closes in real time, also under a pause
  Label(e, "Question", box, {0, 70}, {480, 50}, "Enjoying Shiftlight?", 32, kGold);
  Label(e, "Ask", box, {0, 25}, {480, 36}, "Rate it on the store: it helps a lot.", 22);
  manager->RPU_RateButton = Press(e, "RPU_RateButton", box, {-100, -65}, {180, 58}, "RATE (Y)", kYes, {sl::Key::Y},
                                  On(manager, &SC_Manager::RPU_RateUS));
  manager->RPU_NotNowButton = Press(e, "RPU_NotNowButton", box, {100, -65}, {180, 58}, "NOT NOW (N)", kButton,
                                    {sl::Key::N}, On(manager, &SC_Manager::RPU_NotNow));
  root->SetActive(false);
  manager->RPU_Root = root;
  manager->RPU_Panel = tween;
  return manager;
}

}  // namespace game
