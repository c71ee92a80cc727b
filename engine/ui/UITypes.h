#pragma once
// Start-up registration of the interface with the scene-file registry and the resources:
//
//   "Canvas"        referenceWidth, referenceHeight, match, sortOrder, inputEnabled; SetMatch
//   "UIRect"        anchorMin, anchorMax, pivot, position, size
//   "Label"         text, fontSize, color, maxWidth, alignment ("left" | "center" | "right"),
//                   verticalAlignment ("top" | "middle" | "bottom"), language, lineSpacing,
//                   colorTags, raycastTarget; SetText, SetFontSize
//   "Image"         sprite (see Sprite), color, nativeSize, preserveAspect, raycastTarget;
//                   SetSprite (a resource path), SetSpriteName, SetNativeSize
//   "HitArea"       (its "enabled" decides); SetEnabled
//   "Button"        the control fields below, onClick; Press, SetInteractable
//   "Toggle"        the control fields, isOn, graphic, onValueChanged; SetIsOn
//   "Dropdown"      the control fields, options, value, captionText, listColor, itemTextColor,
//                   selectedItemColor, onValueChanged; SetValue
//   "Slider"        the control fields, minValue, maxValue, value, wholeNumbers, fillRect,
//                   handleRect, onValueChanged; SetValue
//   "PositionTween" from, to, duration, delay, ease, style ("none" | "loop" | "pingPong"),
//                   ignoreTimeScale, onFinished; PlayForward, PlayReverse, ResetToBeginning
//   "TextMesh"      text, fontSize, characterSize, color, maxWidth, alignment, anchor, language,
//                   billboard, camera; SetText
//   "FixedJoystick" handle, handleRange, deadZone
//   "VideoPlayer"   file, playOnStart, cancelOnTouch, loop, backgroundColor, onFinished;
//                   Play, PlayFile, Stop
//
// Control fields: interactable, transition ("none" | "tint" | "spriteSwap"), normalColor,
// pressedColor, disabledColor, pressedSprite, disabledSprite, targetGraphic (an object path).
// Event bindings are lists of operation calls (see OperationCall). Languages are written as
// "Korean", "English", "ChineseSimplified", "ChineseTraditional", "Japanese", "Indonesian",
// "Thai", "German", "Russian", "Spanish", "Arabic", or as a caption language number 1 to 11.
//
// Sprites load through the render module's texture loader, so registerRenderTypes() must have
// run for sprites from textures.

#include <nlohmann/json_fwd.hpp>

#include "engine/core/TypeRegistry.h"
#include "engine/text/TextLanguage.h"
#include "engine/ui/Label.h"
#include "engine/ui/Selectable.h"

namespace bv {

void registerUiTypes();

template <> struct FieldCodec<TextAlignment> {
    static bool read(const nlohmann::json& j, TextAlignment& out, FieldContext& ctx);
};
template <> struct FieldCodec<VerticalAlignment> {
    static bool read(const nlohmann::json& j, VerticalAlignment& out, FieldContext& ctx);
};
template <> struct FieldCodec<TextLanguage> {
    static bool read(const nlohmann::json& j, TextLanguage& out, FieldContext& ctx);
};
template <> struct FieldCodec<Transition> {
    static bool read(const nlohmann::json& j, Transition& out, FieldContext& ctx);
};

// The language of a name as written in scene files; false for an unknown name.
bool textLanguageFromName(std::string_view name, TextLanguage& out);

} // namespace bv
