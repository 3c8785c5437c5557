// The consent dialog and the rate-us panel as drawn on screen, each wired to its component.

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/tween/panel_tween.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_build.h"
#include "services/consent_and_rating.h"

namespace game {

namespace {

using sl::Color;
using sl::GameObject;

// Components are red, green, blue and alpha from 0 to 1; an alpha of 0.97 lets a trace of the
// background through.
constexpr Color kPanel{0.09f, 0.11f, 0.15f, 0.97f};
constexpr Color kButton{0.16f, 0.2f, 0.28f, 0.95f};
constexpr Color kYes{0.08f, 0.4f, 0.17f, 0.97f};
constexpr Color kGold{1.0f, 0.85f, 0.3f, 1};
constexpr Color kLink{0.45f, 0.75f, 1.0f, 1};
constexpr Color kMuted{0.72f, 0.75f, 0.8f, 1};

// Canvas layers: the consent dialog covers the start-up scene; the rate-us panel sits above a
// race's interface (layer 0) and below the exit prompt (layer 20).
constexpr int kConsentLayer = 15, kRateUsLayer = 15;

using sl::ui::Element;
using sl::ui::Fill;
using sl::ui::FullScreen;
using sl::ui::Label;

}  // namespace

// The script sits on the canvas object and the dialog is a child of it, so hiding the dialog
// leaves the script's own object active. The script is created before the buttons because their
// callbacks bind to it.
ConsentScript* BuildConsentDialog(sl::Engine& e, const std::string& privacyAddress) {
  if (!e.GetSystem<sl::UIEventSystem>()) e.AddSystem<sl::UIEventSystem>(e);  // the dialog's buttons and keys
  GameObject* layer = e.CreateObject("Consent Canvas");
  layer->AddComponent<sl::Canvas>()->sortOrder = kConsentLayer;
  auto* consent = layer->AddComponent<ConsentScript>();
  consent->PrivacyPolicy = privacyAddress;

  GameObject* dialog = FullScreen(e, "ConsentDialog", layer);
  Fill(dialog, Color(0.03f, 0.04f, 0.06f, 0.96f));
  dialog->AddComponent<sl::Modal>();
  // Positions are offsets from the parent's centre with y pointing up. The box reaches from -200
  // to 200 vertically, so the privacy link at -165, 36 high, ends at -183, just inside the lower
  // edge.
  GameObject* box = Element(e, "Box", dialog, {0, 0}, {760, 400});
  Fill(box, kPanel, "panel");
  Label(e, "Title", box, {0, 150}, {700, 50}, "Welcome to Shiftlight", 34, kGold);
  Label(e, "Line1", box, {0, 95}, {700, 30}, "Shiftlight is free to play: ads between races pay for it.", 21);
  Label(e, "Line2", box, {0, 62}, {700, 30}, "May the ad networks use data about this device to choose", 21);
  Label(e, "Line3", box, {0, 32}, {700, 30}, "ads that suit you (personalised ads)?", 21);
  Label(e, "Line4", box, {0, -8}, {700, 28}, "No: you still see ads, just not personalised ones.", 18, kMuted);
  Label(e, "Line5", box, {0, -34}, {700, 28}, "Decline: no personalised ads, and we ask again next time.", 18, kMuted);
  // The three buttons are 200 wide with centres 230 apart, which leaves gaps of 30 and puts the
  // outer edges at -330 and 330, inside the box's 380 on either side. A wider caption or a fourth
  // button needs new positions.
  sl::ui::KeyButton(e, "Btn_Yes", box, {-230, -100}, {200, 58}, "YES (Y)", kYes, {sl::Key::Y},
                    sl::ui::Bound(consent, &ConsentScript::Yes));
  sl::ui::KeyButton(e, "Btn_No", box, {0, -100}, {200, 58}, "NO (N)", kButton, {sl::Key::N},
                    sl::ui::Bound(consent, &ConsentScript::No));
  sl::ui::KeyButton(e, "Btn_Decline", box, {230, -100}, {200, 58}, "DECLINE (D)", kButton, {sl::Key::D},
                    sl::ui::Bound(consent, &ConsentScript::Decline));
  GameObject* link = Element(e, "Btn_Privacy", box, {0, -165}, {420, 36});
  Fill(link, Color(0, 0, 0, 0));  // the link's hit area
  // The link is assembled by hand from a transparent fill, a button and a key shortcut, and the
  // visible text is a separate child label of the same size.
  link->AddComponent<sl::Button>()->onClick.AddListener(sl::ui::Bound(consent, &ConsentScript::openPrivacyPolicy));
  link->AddComponent<sl::KeyShortcut>()->keys = {sl::Key::P};
  Label(e, "Label", link, {0, 0}, {420, 36}, "Privacy policy (P)", 20, kLink);
  // Built hidden, because whether to ask is decided in ConsentScript::Start, which shows the
  // dialog through the reference set on the next line.
  dialog->SetActive(false);
  consent->dialog = dialog;
  return consent;
}

// The manager sits on the canvas object, above the root it shows and hides, so it stays active
// while the panel is hidden. When SC_Manager::Awake keeps or destroys its object, the whole panel
// beneath goes with it.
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
  // The box grows from 0.6 of its size to full size in 0.3 seconds, and OutBack overshoots
  // slightly before it settles. Closing has to fit into SC_Manager::kCloseSeconds, after which the
  // root is hidden: of that 1 second, 0.7 remain. A duration above 1 would be cut off.
  tween->animateScale = true;
  tween->closedScale = {0.6f, 0.6f, 1};
  tween->openScale = {1, 1, 1};
  tween->duration = 0.3f;
  tween->ease = sl::Ease::OutBack;
  tween->unscaled = true;  // the panel closes in real time, also under a pause
  Label(e, "Question", box, {0, 70}, {480, 50}, "Enjoying Shiftlight?", 32, kGold);
  Label(e, "Ask", box, {0, 25}, {480, 36}, "Rate it on the store: it helps a lot.", 22);
  // Both buttons are kept on the manager so that it can disable them while the panel closes.
  manager->RPU_RateButton = sl::ui::KeyButton(e, "RPU_RateButton", box, {-100, -65}, {180, 58}, "RATE (Y)", kYes,
                                              {sl::Key::Y}, sl::ui::Bound(manager, &SC_Manager::RPU_RateUS));
  manager->RPU_NotNowButton = sl::ui::KeyButton(e, "RPU_NotNowButton", box, {100, -65}, {180, 58}, "NOT NOW (N)",
                                                kButton, {sl::Key::N}, sl::ui::Bound(manager, &SC_Manager::RPU_NotNow));
  // Only the root is deactivated; the box and its buttons stay active beneath it and appear as
  // soon as Open activates the root.
  root->SetActive(false);
  manager->RPU_Root = root;
  manager->RPU_Panel = tween;
  return manager;
}

}  // namespace game
