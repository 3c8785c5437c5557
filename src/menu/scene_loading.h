#pragma once
// Moving between scenes and out of the game:
//
//   loading       the menu intro, on the intro's full-screen backdrop object of the menu scene: the
//                 full 4 s opening with the disclaimer (first entry of a run, and after the last
//                 level), the short 1 s opening (back from a race), or the garage at once (after
//                 "next level", MainMenuStatics::DirectLS).
//   SceneChanger  loads the gameplay scene 3 s (game time) after it starts.
//   exit          the exit prompt: one for the whole run of the application (a later copy destroys
//                 its own object), kept across scene loads; opens on the back key in every scene.
//   hintLoading   the loading overlay's hint line; its owner starts each hint.
//
// References are set per scene; a missing one is skipped. Waits are game time unless said
// otherwise. Main thread only.

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/sequence.h"

namespace sl {
class GameObject;
class PanelTween;
class Text;
}  // namespace sl

namespace game {

class PlayUIAnim;

class loading : public sl::Component {
 public:
  // ---- authored per scene
  sl::Ref<sl::GameObject> Mainmenu;    ///< carries the MainMenuController; shown by the intro
  sl::Ref<PlayUIAnim> fadePanel;       ///< the full-screen fade; one PlayAnim() is one toggle
  sl::Ref<sl::GameObject> disclaimer;  ///< the opening panel; its child "Text" is the disclaimer text
  // The intro's own Image (on this object) is the backdrop the openings fade over.

  /// Opens the menu scene on the garage, with no opening and no ad request.
  void DirectLS();

  void Start() override;

 private:
  sl::Sequence st();
  void FadeToggle();
  void ShowMainPanel();
  void SetOwnImage(bool enabled);
};

class SceneChanger : public sl::Component {
 public:
  static constexpr float kDelaySeconds = 3;

  /// Loads the gameplay scene (build index 1) at once.
  void OpenGAmeplay();

  void Start() override;
};

// `exit` shares its name with the C library's exit(); inside namespace game the class hides it,
// which is harmless: the game never calls exit() and quits through the engine.
class exit : public sl::Component {
 public:
  /// The one exit prompt of the run of the application.
  static inline sl::Ref<exit> instanc;

  // ---- authored per scene
  sl::Ref<sl::PanelTween> ExitPanel;  ///< backdrop; hidden (inactive) while the prompt is closed
  sl::Ref<sl::PanelTween> ExitPopup;  ///< the box with Yes (Quit) and No (exitclose)

  // ---- run-time state
  bool exitcall = false;    ///< the prompt is open
  bool closepanel = false;  ///< the prompt was closed since it last opened

  /// Opens the prompt and stops game time; ignored while it is open.
  void Exit();
  /// Closes the prompt and gives back the time scale that held when it opened (a race paused
  /// behind its pause panel stays paused). Ignored unless the prompt was opened since.
  void exitclose();
  /// Hides the prompt and quits the application.
  void Quit();

  void Awake() override;
  void Update() override;

 private:
  sl::Sequence ExitAd();
  float timeScaleAtOpen_ = 1;
};

class hintLoading : public sl::Component {
 public:
  static constexpr float kHintSeconds = 3;

  // ---- authored per scene
  std::vector<std::string> hints;
  sl::Ref<sl::Text> hint_text;
  bool isLinear = false;  ///< step through the hints in order instead of at random

  // ---- run-time state
  int hintsIndex = 0;  ///< the hint on show; -1 after stepping past the last one

  /// Shows the next hint after 3 s: of game time, or of real time while the time scale is 0.
  void ShowHints();

 private:
  sl::Sequence Show();
};

}  // namespace game
