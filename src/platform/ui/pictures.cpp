/*
 * Turns a sprite name into the shape, tint and label to draw, through a map keyed on a reduced
 * form of the name. Add and Find both pass the name through Key, so spelling variants meet on one
 * entry. An engine with its own catalogue system draws from that, and one without falls back to a
 * single shared built-in catalogue.
 */
#include "platform/ui/pictures.h"

#include <cctype>

namespace sl {

PictureCatalogue::PictureCatalogue() {
  struct Entry {
    const char* name;
    PictureShape shape;
    int direction;
  };
  // These names enter the map without passing through Key, so a new row must already be lower-case
  // letters and digits or Find will not reach it.
  static const Entry kBuiltin[] = {
      {"rect", PictureShape::Rect, 0},
      {"square", PictureShape::Rect, 0},
      {"white", PictureShape::Rect, 0},
      {"circle", PictureShape::Circle, 0},
      {"disc", PictureShape::Circle, 0},
      {"dot", PictureShape::Circle, 0},
      {"knob", PictureShape::Circle, 0},
      {"ball", PictureShape::Circle, 0},
      {"ring", PictureShape::Ring, 0},
      {"roundedrect", PictureShape::RoundedRect, 0},
      {"roundrect", PictureShape::RoundedRect, 0},
      {"panel", PictureShape::RoundedRect, 0},
      {"button", PictureShape::RoundedRect, 0},
      {"background", PictureShape::RoundedRect, 0},
      {"pill", PictureShape::Pill, 0},
      {"gaugedial", PictureShape::Dial, 0},
      {"gauge", PictureShape::Dial, 0},
      {"dial", PictureShape::Dial, 0},
      {"needle", PictureShape::Needle, 0},
      {"pointer", PictureShape::Needle, 0},
      {"arrow", PictureShape::Arrow, 0},
      {"arrowright", PictureShape::Arrow, 0},
      {"arrowup", PictureShape::Arrow, 1},
      {"arrowleft", PictureShape::Arrow, 2},
      {"arrowdown", PictureShape::Arrow, 3},
      {"triangle", PictureShape::Triangle, 0},
      {"diamond", PictureShape::Diamond, 0},
      {"checkmark", PictureShape::Checkmark, 0},
      {"glow", PictureShape::Glow, 0},
      {"gradient", PictureShape::Gradient, 0},
  };
  pictures_.emplace("", Picture{});
  for (const Entry& e : kBuiltin) {
    Picture p;
    p.shape = e.shape;
    p.direction = e.direction;
    pictures_.emplace(e.name, std::move(p));
  }
}

std::string PictureCatalogue::Key(std::string_view name) {
  std::string key;
  // Unsigned, because std::isalnum and std::tolower are undefined for negative char values.
  // "Arrow-Up" becomes "arrowup".
  for (unsigned char ch : name)
    if (std::isalnum(ch)) key.push_back(static_cast<char>(std::tolower(ch)));
  return key;
}

// Replacing an entry assigns in place, so a pointer obtained earlier from Find then shows the new
// picture.
void PictureCatalogue::Add(std::string_view name, Picture picture) { pictures_[Key(name)] = std::move(picture); }

const Picture* PictureCatalogue::Find(std::string_view name) const {
  const auto it = pictures_.find(Key(name));
  return it == pictures_.end() ? nullptr : &it->second;
}

const PictureCatalogue& PictureCatalogue::Builtin() {
  // Built on the first call, and const so that Add cannot change the shared set.
  static const PictureCatalogue builtin;
  return builtin;
}

const PictureCatalogue& PictureCatalogue::Of(const Engine& engine) {
  const PictureCatalogue* own = engine.GetSystem<PictureCatalogue>();
  return own ? *own : Builtin();
}

}  // namespace sl
