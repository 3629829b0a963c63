#pragma once
// Makes the user-interface components known to the type registry under their names, with
// their fields, so that scene files and template copies can use them:
//   Canvas         referenceResolution, scaleMode, matchWidthOrHeight
//   RectTransform  anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta
//   Image          color, sprite, fillAmount, raycastTarget
//   Text           text, color, fontSize
//   Button         interactable; signal onClick
//   CanvasGroup    alpha, interactable, blocksRaycasts
// Calling it again registers the same schema afresh.

namespace engine {

void RegisterUiTypes();

}  // namespace engine
