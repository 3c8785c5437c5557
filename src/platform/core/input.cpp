/*
 * Keeps the input state that game code polls during a frame. The feeding calls change the held
 * state and record an edge only when that state really changes; EndFrame then drops the edges
 * while held keys and buttons stay held. It must run after the game has read the frame and before
 * the next events are fed, or presses would be seen twice or lost.
 */
#include "platform/core/input.h"

#include <algorithm>

namespace sl {

namespace {
// Indexed by the value of Key, so the order must match the enum.
constexpr std::string_view kKeyNames[] = {"None",        "A",
                                          "B",           "C",
                                          "D",           "E",
                                          "F",           "G",
                                          "H",           "I",
                                          "J",           "K",
                                          "L",           "M",
                                          "N",           "O",
                                          "P",           "Q",
                                          "R",           "S",
                                          "T",           "U",
                                          "V",           "W",
                                          "X",           "Y",
                                          "Z",           "Alpha0",
                                          "Alpha1",      "Alpha2",
                                          "Alpha3",      "Alpha4",
                                          "Alpha5",      "Alpha6",
                                          "Alpha7",      "Alpha8",
                                          "Alpha9",      "Space",
                                          "Return",      "Escape",
                                          "Backspace",   "Tab",
                                          "LeftShift",   "RightShift",
                                          "LeftControl", "RightControl",
                                          "LeftAlt",     "RightAlt",
                                          "UpArrow",     "DownArrow",
                                          "LeftArrow",   "RightArrow",
                                          "F1",          "F2",
                                          "F3",          "F4",
                                          "F5",          "F6",
                                          "F7",          "F8",
                                          "F9",          "F10",
                                          "F11",         "F12"};
// Checks the count only: two swapped names would still compile.
static_assert(std::size(kKeyNames) == static_cast<std::size_t>(Key::Count));
}  // namespace

Key KeyFromName(std::string_view name) {
  // Starts past "None", which gets the same answer from the fallback. The match is exact, so
  // "return" is not found.
  for (std::size_t i = 1; i < std::size(kKeyNames); ++i)
    if (kKeyNames[i] == name) return static_cast<Key>(i);
  return Key::None;
}

std::string_view KeyName(Key key) {
  const auto i = static_cast<std::size_t>(key);
  // A value outside the table, such as Key::Count, reads as "None".
  return i < std::size(kKeyNames) ? kKeyNames[i] : kKeyNames[0];
}

float Input::GetAxis(std::string_view name) const {
  auto it = axes_.find(name);
  return it == axes_.end() ? 0.0f : it->second;
}

void Input::PressKey(Key k) {
  // Key::Count must be turned away because it would index one past the arrays.
  if (k == Key::None || k == Key::Count) return;
  // A repeated press of a held key makes no new edge. A press and release before the same frame
  // leave both edges set and the key not held.
  if (!held_[Index(k)]) down_[Index(k)] = true;
  held_[Index(k)] = true;
}

void Input::ReleaseKey(Key k) {
  if (k == Key::None || k == Key::Count) return;
  // A release without a press before it makes no up edge.
  if (held_[Index(k)]) up_[Index(k)] = true;
  held_[Index(k)] = false;
}

void Input::PressMouse(int b) {
  if (!Valid(b)) return;
  if (!mouseHeld_[b]) mouseDown_[b] = true;
  mouseHeld_[b] = true;
}

void Input::ReleaseMouse(int b) {
  if (!Valid(b)) return;
  if (mouseHeld_[b]) mouseUp_[b] = true;
  mouseHeld_[b] = false;
}

void Input::SetAxis(std::string_view name, float value, bool perFrame) {
  auto it = axes_.find(name);
  // The string is built only for a new axis; the map's transparent comparison looks up by view.
  if (it == axes_.end()) it = axes_.emplace(std::string(name), 0.0f).first;
  it->second = value;
  // An axis fed several times in a frame is listed once, and its last value wins.
  if (perFrame && std::find(perFrameAxes_.begin(), perFrameAxes_.end(), name) == perFrameAxes_.end())
    perFrameAxes_.emplace_back(name);
}

void Input::EndFrame() {
  down_.fill(false);
  up_.fill(false);
  mouseDown_.fill(false);
  mouseUp_.fill(false);
  // The entry stays in the map at 0, so the next feed finds it.
  for (const auto& a : perFrameAxes_) axes_[a] = 0.0f;
  perFrameAxes_.clear();
  // Ended touches leave the list; the others are stationary until the platform says otherwise.
  std::erase_if(touches_,
                [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
  // This has to follow the erase: it overwrites the phase, and an ended touch would otherwise stay
  // in the list as stationary.
  for (auto& t : touches_) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = {};
  }
}

}  // namespace sl
