/*
 * Builds the loading screen and converts between folders, bundles and race content. The registered
 * builder creates the status line, bar and tip, then hands them to an AssetsLoadingScript together
 * with the delivery settings and the scene to go to next. A bundle that the script passes to
 * takeContent is parsed by ContentFromBundle, and the shared holder is pointed at the result, so a
 * scene built from the holder afterwards sees the new content. PackContent goes from a folder to a
 * bundle and runs the same parse as a check.
 */
#include "scenes/loading_scene.h"

#include <utility>
#include <vector>

#include "content/assets_loading_script.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/data/data_file.h"
#include "platform/ui/ui.h"
#include "scenes/menu_scene.h"
#include "scenes/scenes.h"

namespace game {

namespace {

// Paced by their count only (the final bar fills in count × 2 s); one shows under the bar.
const std::vector<std::string> kInstructions = {
    "Release the launch with the needle in the green band for a perfect start.",
    "Shift up as the needle reaches the green: a perfect shift gives a short boost.",
    "Early and late shifts cost speed for a moment.",
    "Wins pay coins. Spend them on faster cars in the garage.",
    "Every level has its own rival. Beat all thirty.",
};

sl::GameObject* Element(sl::Engine& e, const std::string& name, sl::GameObject* parent, sl::Vector2 at,
                        sl::Vector2 size) {
  sl::GameObject* o = e.CreateObject(name, parent);
  auto* r = o->AddComponent<sl::UIRect>();
  r->sizeDelta = size;
  r->SetAnchoredPosition(at);
  return o;
}

sl::Text* Label(sl::Engine& e, const std::string& name, sl::GameObject* parent, sl::Vector2 at, sl::Vector2 size,
                const std::string& text, float fontSize) {
  auto* t = Element(e, name, parent, at, size)->AddComponent<sl::Text>();
  t->text = text;
  t->fontSize = fontSize;
  return t;
}

}  // namespace

// The entries go in as cars, then levels. A failed read is rethrown as ContentError with the same
// text, so a caller handles unreadable files and refused content in one catch.
content::Bundle PackContent(const std::filesystem::path& folder) {
  content::Bundle b;
  for (const char* name : {kCarsEntry, kLevelsEntry}) {
    try {
      b.entries.emplace_back(name, sl::data::ReadDataFile(folder / name, sl::data::kAssetFileLimit));
    } catch (const sl::data::FileError& e) {
      throw ContentError(e.what());
    }
  }
  // The parsed content is dropped; the call matters for what it throws. Empty links are enough
  // because they are copied in after the parse.
  ContentFromBundle(b, {});  // a pack that the game would refuse is refused here
  return b;
}

GameplayContent ContentFromBundle(const content::Bundle& bundle, const StoreLinks& links) {
  // Find gives null for an entry that is not there, so both pointers are tested before either is
  // dereferenced below.
  const std::string* cars = bundle.Find(kCarsEntry);
  const std::string* levels = bundle.Find(kLevelsEntry);
  if (!cars || !levels) throw ContentError("bundle: cars.json and levels.json are both needed");
  GameplayContent c = GameplayContent::Parse(*cars, "bundle cars.json", *levels, "bundle levels.json");
  c.links = links;
  return c;
}

void RegisterLoadingScene(sl::Engine& engine, std::shared_ptr<ContentHolder> holder,
                          std::shared_ptr<const ContentDelivery> delivery) {
  engine.RegisterScene(kLoadingScene, kLoadingBuildIndex,
                       [holder = std::move(holder), delivery = std::move(delivery)](sl::Engine& e) {
                         sl::GameObject* canvas = e.CreateObject("Canvas");
                         canvas->AddComponent<sl::Canvas>();
                         canvas->AddComponent<sl::UIRect>()->StretchToParent();
                         Element(e, "Background", canvas, {0, 0}, {1024, 576})->AddComponent<sl::Image>()->color =
                             sl::Color(0.08f, 0.09f, 0.12f);
                         Label(e, "Title", canvas, {0, 140}, {800, 60}, "SHIFTLIGHT", 48);
                         sl::Text* status = Label(e, "ShowText", canvas, {0, 30}, {960, 40}, "", 20);
                         sl::GameObject* bar = Element(e, "FillBar", canvas, {0, -30}, {600, 18});
                         bar->AddComponent<sl::Image>()->color = sl::Color(0.25f, 0.27f, 0.32f);
                         sl::GameObject* fill = Element(e, "Fill", bar, {0, 0}, {600, 18});
                         // The fill now takes its rectangle from the bar, in place of the 600 by
                         // 18 passed to Element.
                         fill->GetComponent<sl::UIRect>()->StretchToParent();
                         auto* fillImage = fill->AddComponent<sl::Image>();
                         fillImage->color = sl::Color(0.95f, 0.62f, 0.15f);
                         fillImage->fillMethod = sl::Image::FillMethod::Horizontal;
                         // Set by hand to agree with the "0%" label, since the listener that
                         // drives the fill is added afterwards.
                         fillImage->SetFillAmount(0);
                         auto* slider = bar->AddComponent<sl::Slider>();
                         slider->interactable = false;  // a read-out
                         // The slider value is passed on unscaled: 0.5 on the slider becomes a
                         // fill amount of 0.5. The captured image is a child of the slider's own
                         // object.
                         slider->onValueChanged.AddListener([fillImage](float v) { fillImage->SetFillAmount(v); });
                         sl::Text* percent = Label(e, "percentage", canvas, {0, -62}, {200, 30}, "0%", 20);
                         // The script is given the list of tips but not this label, so the code
                         // here leaves it on the first one.
                         Label(e, "Instruction", canvas, {0, -150}, {960, 30}, kInstructions.front(), 16);

                         auto* script = e.CreateObject("AssetsLoading")->AddComponent<content::AssetsLoadingScript>();
                         script->ShowText = status;
                         script->FillBar = slider;
                         script->percentage = percent;
                         script->Instructions = kInstructions;
                         script->nextScene = kMenuScene;
                         script->http = delivery->http;
                         script->serverUrl = delivery->serverUrl;
                         script->maxBundleBytes = delivery->maxBundleBytes;
                         // A raw pointer: the cache is owned by `delivery`, which the builder's
                         // capture holds on to.
                         script->cache = delivery->cache.get();
                         // Returns whether the bundle was accepted. The holder is assigned after
                         // parsing has succeeded, so a refused bundle leaves the previous content
                         // in place.
                         script->takeContent = [holder](const content::Bundle& b) {
                           try {
                             // A bundle carries no store links, so those of the current content
                             // are carried over; with no current content they are default ones.
                             const StoreLinks links = holder->current ? holder->current->links : StoreLinks{};
                             // The pointer is replaced and the old content is not edited, so code
                             // that still shares the old object keeps reading consistent data.
                             holder->current = std::make_shared<const GameplayContent>(ContentFromBundle(b, links));
                             return true;
                           } catch (const ContentError& err) {
                             sl::debug::Log(std::string("content: ") + err.what());
                             return false;
                           }
                         };
                         BuildExitPrompt(e);
                       });
}

}  // namespace game
