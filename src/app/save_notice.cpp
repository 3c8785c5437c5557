/*
 * Tells the player on screen when progress is not being kept. SaveNoticeText turns the store's
 * state into a sentence, or nothing when all is well. InstallSaveNotice builds a banner that
 * outlives scene changes, and SaveNotice::Update asks its source for the text each time, showing
 * the banner for a limited while after the text changes.
 */
#include "app/save_notice.h"

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/store/sqlite_store.h"
#include "platform/ui/ui.h"

namespace game {

std::string SaveNoticeText(const sl::SqliteStore& store) {
  using R = sl::SqliteStore::OpenResult;
  const std::string file = store.Path().string();
  // Failed writes come first: they hide whatever happened at opening, even a save that was moved
  // aside.
  if (store.FailedWrites() > 0) {
    return store.DiskFull() ? "Progress is not being saved: the disk is full (" + file + ")."
                            : "Progress could not be saved to " + file + "; it is kept until you quit.";
  }
  switch (store.Opened()) {
    case R::opened:
      return {};
    case R::movedAside:
      return "Your saved progress could not be read (" + store.OpenProblem() + "); it was moved to " +
             store.MovedAsideTo().string() + " and a new save was started.";
    case R::noPermission:
      return "Progress is not being saved: " + file + " cannot be opened (" + store.OpenProblem() +
             "). The file was left as it is.";
    case R::newerVersion:
      return "Progress is not being saved: " + file +
             " was written by a newer version of Shiftlight. The file was left as it is.";
    case R::unusable:
      return "Progress is not being saved: " + file + " cannot be used (" + store.OpenProblem() + ").";
  }
  return {};
}

// Asks the store rather than testing for an empty notice, since a damaged save replaced by a new
// one also produces a notice.
bool ProgressNotKept(const sl::SqliteStore& store) { return !store.IsPersistent() || store.FailedWrites() > 0; }

void SaveNotice::Update() {
  const double now = GetEngine().Time().unscaledTime;
  std::string text = source ? source() : std::string();
  // Only a changed text restarts the countdown, so a lasting problem shows once and then hides,
  // while an emptied text hides the band at once.
  if (text != current_) {
    current_ = std::move(text);
    hideAt_ = now + kShowSeconds;
    if (label) label->text = current_;
  }
  if (band) band->SetActive(!current_.empty() && now < hideAt_);
}

// current_ keeps its text after the band hides, so the band's state decides.
std::string SaveNotice::Shown() const { return band && band->ActiveSelf() ? current_ : std::string(); }

// The source is kept and called on every Update, so whatever it captures must live as long as this
// object.
SaveNotice* InstallSaveNotice(sl::Engine& engine, std::function<std::string()> source) {
  sl::GameObject* root = engine.CreateObject(SaveNotice::kObjectName);
  root->AddComponent<sl::Canvas>()->sortOrder = SaveNotice::kSortOrder;
  engine.DontDestroyOnLoad(root);

  sl::GameObject* band = engine.CreateObject("Band", root);
  auto* rect = band->AddComponent<sl::UIRect>();
  // Below the race's top row (clock, progress bars, pause button), over the far end of the road.
  rect->anchorMin = {0.5f, 1};
  rect->anchorMax = {0.5f, 1};
  rect->pivot = {0.5f, 1};
  rect->sizeDelta = {780, 80};  // three lines of text
  rect->SetAnchoredPosition({0, -140});
  auto* back = band->AddComponent<sl::Image>();
  back->color = {0.45f, 0.08f, 0.06f, 1.0f};  // opaque: the screen's own text must not show through
  back->raycastTarget = false;                // the game's buttons under it keep working

  sl::GameObject* textObject = engine.CreateObject("Text", band);
  auto* textRect = textObject->AddComponent<sl::UIRect>();
  textRect->StretchToParent();
  textRect->sizeDelta = {-24, -8};
  auto* label = textObject->AddComponent<sl::Text>();
  label->fontSize = 19;
  label->color = sl::Color::White();

  // Sits on the root, not on the band, so hiding the band leaves the object that must show it
  // again active.
  auto* notice = root->AddComponent<SaveNotice>();
  // Set these fields before calling Update: it records the text as current even without a label,
  // so a label attached later would stay blank until the text changed.
  notice->source = std::move(source);
  notice->band = band;
  notice->label = label;
  band->SetActive(false);
  notice->Update();  // right from the first frame, before the first Update runs
  return notice;
}

}  // namespace game
