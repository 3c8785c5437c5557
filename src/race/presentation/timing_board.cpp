/*
 * Turns one lane's race result into two short texts and lays them out as boxes, one box per lit
 * segment. LateUpdate drives it: it picks the racer's values by `lane`, makes the texts through
 * ElapsedText and SpeedReadout, and has AddText refill the shared instance list. Two checks come
 * before any drawing, first on the raw values and then on the texts, so an unchanged board costs
 * almost nothing.
 */
#include "race/presentation/timing_board.h"

#include <array>
#include <cmath>

#include "platform/math/mathf.h"
#include "race/game_manager.h"

namespace game {

namespace {

// Segments a..g of a seven-segment digit as bits 0..6: a top, b upper right, c lower right,
// d bottom, e lower left, f upper left, g middle.
constexpr std::array<unsigned, 10> kDigitSegments = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

unsigned Segments(char c) { return c >= '0' && c <= '9' ? kDigitSegments[static_cast<std::size_t>(c - '0')] : 0; }

}  // namespace

std::string TimingBoard::ElapsedText(float seconds) {
  std::string clock = GameManager::ClockText(seconds);  // "SS : CC"
  // The separator is three characters long, hence the + 3 below: "12 : 34" becomes "12.34". A
  // clock text without it is returned unchanged.
  const std::size_t colon = clock.find(" : ");
  if (colon == std::string::npos) return clock;
  return clock.substr(0, colon) + '.' + clock.substr(colon + 3);
}

std::string TimingBoard::SpeedReadout(float readout) { return std::to_string(std::lround(readout)); }

// Matches the number of boxes AddText adds for the same text: "12.34" takes 2 + 5 + 1 + 5 + 4 =
// 17.
int TimingBoard::SegmentCount(const std::string& text) {
  int n = 0;
  for (char c : text) n += c == '.' ? 1 : std::popcount(Segments(c));
  return n;
}

void TimingBoard::AddText(sl::MeshInstances& into, const std::string& text, sl::Vector3 origin, float height) {
  const float w = height * 0.55f;  // a digit's width
  const float t = height * 0.12f;  // a segment's thickness
  // At height 1 a digit is 0.55 wide and the next starts 0.8 further on, while a dot moves on by
  // only 0.3.
  const float advance = w + height * 0.25f;
  const float dotAdvance = height * 0.3f;
  const float half = height * 0.5f;
  float x = origin.x;
  for (char c : text) {
    if (c == '.') {
      into.Add({x + t * 0.5f, origin.y + t * 0.5f, origin.z}, {t, t, t});
      x += dotAdvance;
      continue;
    }
    const unsigned bits = Segments(c);
    const auto across = [&](float y) { into.Add({x + w * 0.5f, origin.y + y, origin.z}, {w, t, t}); };
    const auto upright = [&](float side, float y) { into.Add({x + side, origin.y + y, origin.z}, {t, half, t}); };
    if (bits & 0x01) across(height - t * 0.5f);
    if (bits & 0x02) upright(w - t * 0.5f, half + half * 0.5f);
    if (bits & 0x04) upright(w - t * 0.5f, half * 0.5f);
    if (bits & 0x08) across(t * 0.5f);
    if (bits & 0x10) upright(t * 0.5f, half * 0.5f);
    if (bits & 0x20) upright(t * 0.5f, half + half * 0.5f);
    if (bits & 0x40) across(half);
    x += advance;
  }
}

void TimingBoard::LateUpdate() {
  const GameManager* gm = GameManager::GM.Get();
  bool finished = false;
  float raceTime = 0, topSpeed = 0;
  if (gm) {
    finished = lane == 0 ? GameManager::GameOver : gm->AI_Won;
    const racerValues& values = lane == 0 ? gm->playerValues : gm->opponentValues;
    raceTime = values.race_Time;
    topSpeed = values.top_Speed;
  }
  // The texts follow from these alone: the same bits, the same texts (and segments) as drawn.
  if (drawn_ && finished == shownFinished_ &&
      (!finished || (sl::mathf::SameBits(raceTime, shownTime_) && sl::mathf::SameBits(topSpeed, shownSpeed_))))
    return;
  shownFinished_ = finished;
  shownTime_ = raceTime;
  shownSpeed_ = topSpeed;
  std::string time, speed;
  if (finished) {
    time = ElapsedText(raceTime);
    speed = SpeedReadout(topSpeed);
  }
  // Different values can still read the same: speeds of 200.1 and 200.3 both give "200", so the
  // boxes stay.
  if (drawn_ && time == time_ && speed == speed_) return;
  drawn_ = true;
  time_ = std::move(time);
  speed_ = std::move(speed);
  sl::MeshInstances* into = segments.Get();
  if (!into) return;
  // Both texts share this list, so it is emptied once and both are added again.
  into->instances.clear();
  AddText(*into, time_, timeOrigin, digitHeight);
  AddText(*into, speed_, speedOrigin, digitHeight);
}

}  // namespace game
