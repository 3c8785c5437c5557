/*
 * Builds the event texts that vary with the scene, the step or the rival index. Scene events
 * either join prefix, scene name and suffix or, where the tutorial has its own wording, go through
 * one helper that chooses between the two. Progression events combine a fixed name, the step's
 * name and a numbered value.
 */
#include "services/analytics_events.h"

namespace game::analytics {

namespace {
// Compares the whole scene name: "10" returns tutorialText and ignores the suffix, while "3" with
// "Fail" gives "level:3Fail".
std::string Pick(std::string_view sceneName, std::string_view tutorialText, std::string_view suffix) {
  return sceneName == kTutorialScene ? std::string(tutorialText) : SceneEvent(sceneName, suffix);
}
}  // namespace

std::string SceneEvent(std::string_view sceneName, std::string_view suffix) {
  std::string out = "level:";
  out += sceneName;
  out += suffix;
  return out;
}

std::string LevelStarted(std::string_view sceneName) { return Pick(sceneName, kLevelTutorialStarted, "Started"); }

std::string PauseClicked(std::string_view sceneName) { return Pick(sceneName, kTutorialPauseClicked, "PauseClicked"); }

std::string RestartClicked(std::string_view sceneName) {
  return Pick(sceneName, kTutorialRestartClicked, "RestartClicked");
}

// Does not go through Pick, so the tutorial scene gets the joined form too:
// "level:10LoadNextLevel".
std::string LoadNextLevel(std::string_view sceneName) { return SceneEvent(sceneName, "LoadNextLevel"); }

std::string LevelComplete(std::string_view sceneName) { return Pick(sceneName, kTutorialComplete, "Complete"); }

std::string LevelFail(std::string_view sceneName) { return Pick(sceneName, kTutorialFail, "Fail"); }

std::string MenuExit(std::string_view sceneName) { return SceneEvent(sceneName, "Exit"); }

std::string_view StepName(ProgressionStep step) {
  switch (step) {
    case ProgressionStep::Started:
      return "Started";
    case ProgressionStep::Completed:
      return "Completed";
    case ProgressionStep::Failed:
      return "Failed";
    case ProgressionStep::Restart:
      return "Restart";
    case ProgressionStep::Next:
      return "Next";
  }
  // Reached only by a value that matches no enumerator, such as one cast from an integer.
  return "Unknown";
}

ProgressionEvent LevelProgression(ProgressionStep step, int enemyIndex) {
  return {std::string(kLevelProgression), std::string(StepName(step)), "Level" + std::to_string(enemyIndex)};
}

}  // namespace game::analytics
