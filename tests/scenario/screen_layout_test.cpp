// What the gameplay screens show stays readable: the race texts keep clear of each other and of
// the player's car, every text stands out from what is behind it, and house ads cover no button.
// All rects come from the real scene through the interface's own layout, at several window sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "platform/ads/ad_clients.h"
#include "platform/ads/house_ads.h"
#include "platform/core/game_object.h"
#include "platform/render/matrix.h"
#include "platform/ui/pictures.h"
#include "platform/ui/ui.h"
#include "race/game_manager.h"
#include "race/trigger_system.h"
#include "race_tool/race_tool.h"
#include "race_ui/ui_controller.h"
#include "scenario/scenario_support.h"

namespace game {
namespace {

using testing::ShippedContent;

using testing::IdleHands;
struct Size {
  int w, h;
};

/// The screen rect (canvas units) the main camera shows `object`'s meshes in.
sl::Rect ProjectedBounds(sl::Engine& e, const sl::GameObject& object) {
  const sl::Camera* camera = sl::Camera::Main(e);
  const float w = static_cast<float>(e.ScreenWidth()), h = static_cast<float>(e.ScreenHeight());
  const sl::render::Mat4 vp =
      sl::render::Mat4::Perspective(camera->fieldOfView, w / h, camera->nearClipPlane, camera->farClipPlane) *
      sl::render::Mat4::View(camera->transform.Position(), camera->transform.Rotation());
  const sl::Vector2 canvas = sl::Canvas::Size(e);
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (const sl::MeshRenderer* mr : object.GetComponentsInChildren<sl::MeshRenderer>()) {
    const sl::Transform& t = mr->transform;
    const sl::render::Mat4 m = sl::render::Mat4::TRS(t.Position(), t.Rotation(), t.LossyScale());
    for (int i = 0; i < 8; ++i) {
      const sl::Vector3 local{i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f};
      const auto wp = m.Apply(local);
      const auto c = vp.Apply({wp[0], wp[1], wp[2]});
      if (c[3] <= 0.01f) continue;
      const float x = (c[0] / c[3] * 0.5f + 0.5f) * canvas.x, y = (c[1] / c[3] * 0.5f + 0.5f) * canvas.y;
      x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
  }
  return sl::Rect::MinMax({x0, y0}, {x1, y1});
}

/// Window sizes a player may have: the reference, wider, narrower and larger.
constexpr Size kSizes[] = {{1024, 576}, {1280, 576}, {800, 600}, {1920, 1080}, {640, 480}};

std::string Describe(Size s) { return std::to_string(s.w) + "x" + std::to_string(s.h); }

bool Overlap(const sl::Rect& a, const sl::Rect& b) {
  return a.XMin() < b.XMax() && b.XMin() < a.XMax() && a.YMin() < b.YMax() && b.YMin() < a.YMax();
}

std::string Describe(const sl::Rect& r) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "[%.0f..%.0f × %.0f..%.0f]", r.XMin(), r.XMax(), r.YMin(), r.YMax());
  return buffer;
}

/// An element's rect on the canvas, through the interface's own layout.
sl::Rect CanvasRect(const sl::GameObject& o) {
  const auto corners = o.GetComponent<sl::UIRect>()->WorldCorners();
  sl::Vector2 lo = corners[0], hi = corners[0];
  for (sl::Vector2 c : corners) {
    lo = {std::min(lo.x, c.x), std::min(lo.y, c.y)};
    hi = {std::max(hi.x, c.x), std::max(hi.y, c.y)};
  }
  return sl::Rect::MinMax(lo, hi);
}

/// The race's texts. Texts of one group take turns in one place; texts of different groups may be
/// on screen together.
struct RaceText {
  const char* name;
  sl::Ref<sl::GameObject> UIController::*object;
  int group;
};
const RaceText kRaceTexts[] = {
    {"Early_Obj", &UIController::Early_Obj, 0},
    {"Perfect_Obj", &UIController::Perfect_Obj, 0},
    {"Late_Obj", &UIController::Late_Obj, 0},
    {"Shift_Early_Prompt", &UIController::Shift_Early_Prompt, 1},
    {"Shift_Perfect_Prompt", &UIController::Shift_Perfect_Prompt, 1},
    {"Shift_Late_Prompt", &UIController::Shift_Late_Prompt, 1},
    {"Gear_Prompt", &UIController::Gear_Prompt, 2},
    {"Get_Ready", &UIController::Get_Ready, 3},
    {"gearUpText", &UIController::gearUpText, 4},
};

/// The countdown's element (the digits and "GO!").
sl::GameObject* Countdown(sl::Engine& e) {
  for (sl::GameObject* o : e.Objects())
    if (o->name == "Countdown" && o->GetComponent<sl::UIRect>()) return o;
  return nullptr;
}

/// At each window size, through a whole race by a driver who launches and shifts perfectly (so
/// the countdown, "GO!", the prompts and the judgements all come up): the texts' places never
/// overlap one another, and no text on screen covers the player's car as the camera then shows it.
TEST(ScreenLayout, RaceTextsKeepClearOfEachOtherAndOfThePlayersCar) {
  for (Size size : kSizes) {
    SCOPED_TRACE(Describe(size));
    HeadlessRace race(ShippedContent(), {.level = 3, .car = 0});
    sl::Engine& e = race.GetEngine();
    e.SetScreenSize(size.w, size.h);
    e.SetWatched(true);  // the car as the camera shows it: the camera has to follow it
    auto driver = MakeDriver(DriverKind::perfect);
    race.Frame(*driver);
    UIController& ui = *race.Interface();
    sl::GameObject* countdown = Countdown(e);
    ASSERT_NE(countdown, nullptr);

    struct Placed {
      std::string name;
      sl::GameObject* object;
      int group;
    };
    std::vector<Placed> texts{{"Countdown", countdown, 5}};
    for (const RaceText& t : kRaceTexts) {
      sl::GameObject* o = (ui.*t.object).Get();
      ASSERT_NE(o, nullptr) << t.name;
      texts.push_back({t.name, o, t.group});
    }
    // The launch's call and its praise take turns with the judgements in their place.
    GameManager& gm = *GameManager::GM.Get();
    ASSERT_TRUE(gm.launchPromptObj && gm.perfectLaunchObj);
    texts.push_back({"Launch_Prompt", gm.launchPromptObj.Get(), 0});
    texts.push_back({"Perfect Launch", gm.perfectLaunchObj.Get(), 0});
    for (std::size_t i = 0; i < texts.size(); ++i)
      for (std::size_t j = i + 1; j < texts.size(); ++j)
        if (texts[i].group != texts[j].group) {
          EXPECT_FALSE(Overlap(CanvasRect(*texts[i].object), CanvasRect(*texts[j].object)))
              << texts[i].name << " " << Describe(CanvasRect(*texts[i].object)) << " and " << texts[j].name << " "
              << Describe(CanvasRect(*texts[j].object));
        }

    // The level's banner is on screen through the intro too; it has no place among the race texts
    // (it is gone before they come) but must not hide the car either.
    std::vector<Placed> onScreen = texts;
    onScreen.push_back({"Level_Start", ui.Level_Start.Get(), 6});
    std::vector<std::string> seen;
    int covered = 0;
    race.Run(*driver, [&](HeadlessRace& r) {
      if (!r.PlayerCar() || !r.Interface()->InGame->ActiveInHierarchy()) return;
      const sl::Rect car = ProjectedBounds(e, *r.PlayerCar());
      for (const Placed& t : onScreen) {
        if (!t.object->ActiveInHierarchy()) continue;
        if (std::find(seen.begin(), seen.end(), t.name) == seen.end()) seen.push_back(t.name);
        if (Overlap(CanvasRect(*t.object), car) && ++covered <= 5)
          ADD_FAILURE() << t.name << " " << Describe(CanvasRect(*t.object)) << " covers the player's car "
                        << Describe(car) << " at " << r.SceneTime() << " s";
      }
    });
    EXPECT_EQ(covered, 0);
    for (const char* shown : {"Countdown", "Perfect_Obj", "Shift_Perfect_Prompt", "Shift_Early_Prompt", "Level_Start",
                              "Launch_Prompt", "Perfect Launch"})
      EXPECT_NE(std::find(seen.begin(), seen.end(), shown), seen.end()) << shown << " never came up";
  }
}

// ---------------------------------------------------------------- contrast

/// WCAG relative luminance of an sRGB colour.
double Luminance(sl::Color c) {
  const auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

double ContrastRatio(sl::Color a, sl::Color b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

sl::Color Over(sl::Color top, sl::Color under) {
  const float a = std::clamp(top.a, 0.0f, 1.0f);
  return {top.r * a + under.r * (1 - a), top.g * a + under.g * (1 - a), top.b * a + under.b * (1 - a), 1};
}

void DepthFirst(sl::GameObject& o, std::vector<sl::GameObject*>& out) {
  out.push_back(&o);
  for (sl::Transform* child : o.transform.Children()) DepthFirst(child->gameObject, out);
}

/// Every text of the gameplay interface and of the house ads over it, shown now or later, against
/// what is drawn behind it on its own screen (the images of its top-level element drawn before it
/// that reach its centre, over a 3D scene that may be anything from black to white; an image that
/// fills in by amount may or may not be there yet): the contrast ratio is at least 4.5.
TEST(ScreenLayout, EveryTextKeepsAContrastOfFourAndAHalfToOneWithWhatIsBehindIt) {
  IdleHands hands;
  HeadlessRace race(ShippedContent(), {.level = 3, .car = 0});
  sl::ads::AdClients& ads = sl::ads::InstallHouseAds(race.GetEngine(), {.loadDelaySeconds = 0});
  auto banner = ads.Mobile().CreateBannerView("banner", sl::ads::AdSize::Banner, sl::ads::AdPosition::Top);
  auto rectangle =
      ads.Mobile().CreateBannerView("big", sl::ads::AdSize::MediumRectangle, sl::ads::AdPosition::BottomRight);
  auto interstitial = ads.Mobile().CreateInterstitial("interstitial");
  for (auto* view : {banner.get(), rectangle.get()}) {
    view->LoadAd(sl::ads::AdRequest());
    view->Show();
  }
  interstitial->LoadAd(sl::ads::AdRequest());
  ads.Mobile().RewardedVideo().LoadAd(sl::ads::AdRequest(), "rewarded");
  race.Frame(hands);
  race.Frame(hands);
  interstitial->Show();
  ads.Mobile().RewardedVideo().Show();
  race.Frame(hands);
  sl::GameObject* canvas = race.Interface() ? &race.Interface()->gameObject : nullptr;
  ASSERT_NE(canvas, nullptr);
  sl::GameObject* house = race.GetEngine().Find(sl::ads::HouseAds::kCanvasName);
  ASSERT_NE(house, nullptr);
  const sl::PictureCatalogue& pictures = sl::PictureCatalogue::Of(race.GetEngine());
  int texts = 0;
  std::vector<sl::Transform*> screens = canvas->transform.Children();
  for (sl::Transform* t : house->transform.Children()) screens.push_back(t);
  for (sl::Transform* screen : screens) {
    std::vector<sl::GameObject*> order;
    DepthFirst(screen->gameObject, order);
    for (std::size_t i = 0; i < order.size(); ++i) {
      const auto* text = order[i]->GetComponent<sl::Text>();
      if (!text) continue;
      ++texts;
      const sl::Vector2 centre = CanvasRect(*order[i]).Center();
      std::vector<const sl::Image*> behind;
      for (std::size_t j = 0; j < i; ++j)
        if (const auto* image = order[j]->GetComponent<sl::Image>()) {
          const sl::Picture* picture = pictures.Find(image->sprite);
          if (picture && picture->shape == sl::PictureShape::Ring) continue;  // an outline: nothing at its centre
          if (order[j]->GetComponent<sl::UIRect>()->Contains(centre)) behind.push_back(image);
        }
      // Each image that fills in by amount doubles the cases: drawn, or not yet.
      std::vector<std::size_t> optional;
      for (std::size_t k = 0; k < behind.size(); ++k)
        if (behind[k]->fillMethod != sl::Image::FillMethod::None) optional.push_back(k);
      double worst = std::numeric_limits<double>::infinity();
      for (sl::Color scene : {sl::Color::Black(), sl::Color::White()})
        for (unsigned mask = 0; mask < (1u << optional.size()); ++mask) {
          sl::Color backing = scene;
          for (std::size_t k = 0; k < behind.size(); ++k) {
            const auto skip = std::find(optional.begin(), optional.end(), k);
            if (skip != optional.end() && !(mask & (1u << (skip - optional.begin())))) continue;
            backing = Over(behind[k]->color, backing);
          }
          worst = std::min(worst, ContrastRatio(Over(text->color, backing), backing));
        }
      EXPECT_GE(worst, 4.5) << screen->gameObject.name << " / " << order[i]->transform.Parent()->gameObject.name
                            << " / " << order[i]->name << " \"" << text->text << "\"";
    }
  }
  EXPECT_GT(texts, 60);
}

// ---------------------------------------------------------------- house ads

/// At each window size, the house banner and the medium rectangle (the big banner), as the house
/// ad client draws them, cover no button of the screens they can show over: the race's head-up
/// display, the pause panel and both end panels.
TEST(ScreenLayout, HouseBannersCoverNoButtonOfTheRaceScreens) {
  IdleHands hands;
  HeadlessRace race(ShippedContent(), {.level = 3, .car = 0});
  sl::Engine& e = race.GetEngine();
  sl::ads::AdClients& ads = sl::ads::InstallHouseAds(e, {.loadDelaySeconds = 0});
  auto banner = ads.Mobile().CreateBannerView("banner", sl::ads::AdSize::Banner, sl::ads::AdPosition::Top);
  auto rectangle =
      ads.Mobile().CreateBannerView("big", sl::ads::AdSize::MediumRectangle, sl::ads::AdPosition::BottomRight);
  for (auto* view : {banner.get(), rectangle.get()}) {
    view->LoadAd(sl::ads::AdRequest());
    view->Show();
  }
  race.Frame(hands);
  race.Frame(hands);
  const UIController& ui = *race.Interface();
  const std::pair<const char*, const sl::GameObject*> screens[] = {{"InGame", ui.InGame.Get()},
                                                                   {"Level_Pause", ui.Level_Pause.Get()},
                                                                   {"Level_Complete", ui.Level_Complete.Get()},
                                                                   {"Level_Fail", ui.Level_Fail.Get()}};
  for (Size size : kSizes) {
    SCOPED_TRACE(Describe(size));
    e.SetScreenSize(size.w, size.h);
    for (const char* ad : {"HouseBanner", "HouseMediumRectangle"}) {
      const sl::GameObject* view = e.Find(ad);
      ASSERT_NE(view, nullptr) << ad;
      const sl::Rect adRect = CanvasRect(*view);
      for (auto [screenName, screen] : screens) {
        ASSERT_NE(screen, nullptr) << screenName;
        const auto buttons = screen->GetComponentsInChildren<sl::Button>(true);
        EXPECT_FALSE(buttons.empty()) << screenName;
        for (const sl::Button* b : buttons)
          EXPECT_FALSE(Overlap(adRect, CanvasRect(b->gameObject)))
              << ad << " " << Describe(adRect) << " covers " << screenName << " / " << b->gameObject.name << " "
              << Describe(CanvasRect(b->gameObject));
      }
    }
  }
}

}  // namespace
}  // namespace game
