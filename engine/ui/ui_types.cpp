/*
 * Gives the registry a name for each of six interface components, and a name and member pointer
 * for each listed field. The names are plain strings, separate from the C++ members: renaming a
 * member leaves stored scenes matching, while changing a string breaks the match with scenes that
 * use it. A member left out of its chain is not part of the schema.
 */
#include "engine/ui/ui_types.hpp"

#include "engine/core/registry.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/canvas_group.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text.hpp"

namespace engine {

void RegisterUiTypes() {
    RegisterComponent<Canvas>("Canvas")
        .Field("referenceResolution", &Canvas::referenceResolution)
        .Field("scaleMode", &Canvas::scaleMode)
        .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight);
    // The registered name drops the underscore of anchoredPosition_; Image does the same with
    // fillAmount_.
    RegisterComponent<RectTransform>("RectTransform")
        .Field("anchorMin", &RectTransform::anchorMin)
        .Field("anchorMax", &RectTransform::anchorMax)
        .Field("pivot", &RectTransform::pivot)
        .Field("anchoredPosition", &RectTransform::anchoredPosition_)
        .Field("sizeDelta", &RectTransform::sizeDelta);
    RegisterComponent<Image>("Image")
        .Field("color", &Image::color)
        .Field("sprite", &Image::sprite)
        .Field("fillAmount", &Image::fillAmount_)
        .Field("raycastTarget", &Image::raycastTarget);
    RegisterComponent<Text>("Text")
        .Field("text", &Text::text)
        .Field("color", &Text::color)
        .Field("fontSize", &Text::fontSize);
    RegisterComponent<Button>("Button")
        .Field("interactable", &Button::interactable)
        .SignalField("onClick", &Button::onClick);
    RegisterComponent<CanvasGroup>("CanvasGroup")
        .Field("alpha", &CanvasGroup::alpha)
        .Field("interactable", &CanvasGroup::interactable)
        .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
}

}  // namespace engine
