#pragma once
// The notice that tells the player their progress is not being kept (or an old save was moved
// aside): a line of text in a dark red band near the top of the screen, over whatever scene is shown,
// for a few seconds of real time after it appears or changes. It takes no clicks and does not
// pause anything, so play goes on under it.
//
// The app adds it once after the engine exists (InstallSaveNotice); it lives across scene loads on
// a canvas of its own, above every other one. Each frame it asks its source for the current text,
// so a save that starts failing mid-session (a full disk) is shown when it happens.

#include <functional>
#include <string>

#include "platform/core/component.h"

namespace sl {
class Engine;
class GameObject;
class SqliteStore;
class Text;
}  // namespace sl

namespace game {

/// What to tell the player about `store`; empty when every write is reaching a file that was
/// there (or new) and nothing was moved. One sentence, for the window and for standard error.
std::string SaveNoticeText(const sl::SqliteStore& store);

/// True when the store is not keeping this session's progress (not opened, or a write failed).
bool ProgressNotKept(const sl::SqliteStore& store);

class SaveNotice : public sl::Component {
 public:
  static constexpr const char* kObjectName = "SaveNotice";
  static constexpr int kSortOrder = 31000;  // above the house ads' canvas too
  static constexpr double kShowSeconds = 12;

  // authored by InstallSaveNotice
  std::function<std::string()> source;  ///< the text to show now; empty: nothing to say
  sl::GameObject* band = nullptr;       ///< shown while the text is
  sl::Text* label = nullptr;

  void Update() override;

  /// The text on screen now; empty while hidden.
  std::string Shown() const;

 private:
  std::string current_;
  double hideAt_ = 0;
};

/// Adds the notice (a root object named SaveNotice with a Canvas, kept across scene loads) and
/// shows `source`'s text from the first frame on.
SaveNotice* InstallSaveNotice(sl::Engine& engine, std::function<std::string()> source);

}  // namespace game
