/*
 * Passes custom event names on unchanged and splits each built progression event into the three
 * arguments its client takes.
 */
#include "services/analytics.h"

namespace game {

void Analytics::SendCustom(std::string_view name) { custom_.LogEvent(name); }

void Analytics::SendProgression(analytics::ProgressionStep step, int enemyIndex) {
  const analytics::ProgressionEvent e = analytics::LevelProgression(step, enemyIndex);
  progression_.LogEvent(e.name, e.parameter, e.value);
}

}  // namespace game
