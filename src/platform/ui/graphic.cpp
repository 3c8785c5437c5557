/*
 * Looks up rect, canvas and group fade afresh on each call, so reparenting or a changed group
 * alpha shows at once.
 */
#include "platform/ui/graphic.h"

#include <cmath>

#include "platform/core/game_object.h"
#include "platform/math/mathf.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_rect.h"

namespace sl {

UIRect* Graphic::GetUIRect() const { return gameObject.GetComponent<UIRect>(); }

Canvas* Graphic::GetCanvas() const { return gameObject.GetComponentInParent<Canvas>(); }

float Graphic::EffectiveAlpha() const { return color.a * ui::GroupAlpha(gameObject); }

Color Graphic::EffectiveColor() const { return {color.r, color.g, color.b, EffectiveAlpha()}; }

// NaN is tested first and empties the fill; otherwise 1.5 is stored as 1.
void Image::SetFillAmount(float amount) { fillAmount_ = std::isnan(amount) ? 0.0f : mathf::Clamp01(amount); }

}  // namespace sl
