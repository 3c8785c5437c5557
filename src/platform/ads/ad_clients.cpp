/*
 * Builds the extras of an ad request and gives the sizes and debug names of the ad enums; plain
 * values throughout, with no state shared between calls.
 */
#include "platform/ads/ad_clients.h"

namespace sl::ads {

AdRequest::Builder& AdRequest::Builder::AddExtra(std::string key, std::string value) {
  extras_[std::move(key)] = std::move(value);
  return *this;
}

// Copies the extras, so the builder can be extended and built again without changing requests
// already made.
AdRequest AdRequest::Builder::Build() const {
  AdRequest r;
  r.extras_ = extras_;
  return r;
}

std::string AdRequest::DescribeExtras() const {
  if (extras_.empty()) return "none";
  std::string out;
  for (const auto& [key, value] : extras_) {
    if (!out.empty()) out += ", ";
    out += key + "=" + value;
  }
  return out;
}

float AdWidth(AdSize size) { return size == AdSize::Banner ? 320.0f : 300.0f; }

float AdHeight(AdSize size) { return size == AdSize::Banner ? 50.0f : 250.0f; }

// Must agree with AdWidth() and AdHeight(), which hold the same figures as numbers.
const char* ToString(AdSize size) { return size == AdSize::Banner ? "320x50" : "300x250"; }

const char* ToString(AdPosition position) { return position == AdPosition::Top ? "top" : "bottom-right"; }

const char* ToString(ShowResult result) {
  switch (result) {
    case ShowResult::Failed:
      return "failed";
    case ShowResult::Skipped:
      return "skipped";
    case ShowResult::Finished:
      return "finished";
  }
  return "unknown";
}

}  // namespace sl::ads
