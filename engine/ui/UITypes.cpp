/*
 * Registers the interface components with the type registry, so that scene files can create them
 * by name, fill their fields and call their operations. registerUiTypes() installs the sprite
 * loader, then adds one entry per component; graphicFields() and controlFields() add the members
 * that several of them inherit. The FieldCodec readers turn JSON values into enums through
 * readEnum(), or textLanguageFromName() for languages. A value they cannot read is reported
 * through the FieldContext and leaves the output as it was.
 */
#include "engine/ui/UITypes.h"

#include <utility>

#include "engine/render/Camera.h"
#include "engine/tween/TweenTypes.h"
#include "engine/ui/ActiveSwitch.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/FixedJoystick.h"
#include "engine/ui/HitArea.h"
#include "engine/ui/PositionTween.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextMesh.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/VideoPlayer.h"

namespace bv {
namespace {

// Compares the string with each name exactly, case included: "Left" does not match "left". A
// number, null or unknown name ends in one error at the current JSON pointer, with expected
// listing what would have been accepted. N is deduced from the array, so a new enum value needs
// only a new row and an updated expected text.
template <class E, size_t N>
bool readEnum(const nlohmann::json& j, E& out, FieldContext& ctx,
              const std::pair<const char*, E> (&names)[N], const char* expected) {
    if (j.is_string())
        for (auto& [name, value] : names)
            if (j.get<std::string>() == name) {
                out = value;
                return true;
            }
    ctx.error(ctx.pointer, std::string("expected ") + expected);
    return false;
}

// Used for strings only; numbers go through textLanguageForCaption(), so the order of the rows
// carries no meaning.
constexpr std::pair<const char*, TextLanguage> LanguageNames[] = {
    {"Unspecified", TextLanguage::Unspecified},
    {"Korean", TextLanguage::Korean},
    {"English", TextLanguage::English},
    {"ChineseSimplified", TextLanguage::ChineseSimplified},
    {"ChineseTraditional", TextLanguage::ChineseTraditional},
    {"Japanese", TextLanguage::Japanese},
    {"Indonesian", TextLanguage::Indonesian},
    {"Thai", TextLanguage::Thai},
    {"German", TextLanguage::German},
    {"Russian", TextLanguage::Russian},
    {"Spanish", TextLanguage::Spanish},
    {"Arabic", TextLanguage::Arabic},
};

// Members of a base class, seen as members of the registered type.
template <class T, class M, class B> M T::*as(M B::*member) {
    // &Graphic::color is a pointer to a member of Graphic even when Label inherits it, while the
    // builder of Label works with members of Label. The conversion from base to derived compiles
    // only if B is an accessible, non-virtual base of T, so a wrong pairing fails at build time.
    return static_cast<M T::*>(member);
}

// For types derived from Graphic. A field added here appears in every type that is passed through
// this helper, so its name must not clash with one those types register themselves.
template <class T> void graphicFields(TypeBuilder<T>& b) {
    b.field("color", as<T>(&Graphic::color))
        .field("raycastTarget", as<T>(&Graphic::raycastTarget))
        .field("behindParent", as<T>(&Graphic::behindParent));
}

// The same for types derived from Selectable. These are the look and state settings; what a
// control does with a press is registered by its own block below.
template <class T> void controlFields(TypeBuilder<T>& b) {
    b.field("interactable", as<T>(&Selectable::interactable))
        .field("transition", as<T>(&Selectable::transition))
        .field("normalColor", as<T>(&Selectable::normalColor))
        .field("pressedColor", as<T>(&Selectable::pressedColor))
        .field("disabledColor", as<T>(&Selectable::disabledColor))
        .field("pressedSprite", as<T>(&Selectable::pressedSprite))
        .field("disabledSprite", as<T>(&Selectable::disabledSprite))
        .field("targetGraphic", as<T>(&Selectable::targetGraphic));
    // A cast is needed here as well, because setInteractable belongs to Selectable and not to T.
    // UISystem::pressTarget() refuses presses on an active control whose interactable is false.
    b.op("SetInteractable", static_cast<void (T::*)(bool)>(&Selectable::setInteractable));
}

} // namespace

// An unknown name returns false without reporting anything, so each caller decides whether that is
// an error; out is written only on a match.
bool textLanguageFromName(std::string_view name, TextLanguage& out) {
    for (auto& [n, language] : LanguageNames)
        if (name == n) {
            out = language;
            return true;
        }
    return false;
}

bool FieldCodec<TextAlignment>::read(const nlohmann::json& j, TextAlignment& out,
                                     FieldContext& ctx) {
    static const std::pair<const char*, TextAlignment> names[] = {{"left", TextAlignment::Left},
                                                                  {"center", TextAlignment::Center},
                                                                  {"right", TextAlignment::Right}};
    return readEnum(j, out, ctx, names, "\"left\", \"center\" or \"right\"");
}

bool FieldCodec<VerticalAlignment>::read(const nlohmann::json& j, VerticalAlignment& out,
                                         FieldContext& ctx) {
    static const std::pair<const char*, VerticalAlignment> names[] = {
        {"top", VerticalAlignment::Top},
        {"middle", VerticalAlignment::Middle},
        {"bottom", VerticalAlignment::Bottom}};
    return readEnum(j, out, ctx, names, "\"top\", \"middle\" or \"bottom\"");
}

bool FieldCodec<TextLanguage>::read(const nlohmann::json& j, TextLanguage& out, FieldContext& ctx) {
    if (j.is_number_integer()) {
        const TextLanguage l = textLanguageForCaption(j.get<int>());
        // Unspecified is also the answer for a number without a language, so 0 has to be let
        // through by hand. 0 gives Unspecified and is accepted, while another number that gives
        // Unspecified falls through to the error below.
        if (l != TextLanguage::Unspecified || j.get<int>() == 0) {
            out = l;
            return true;
        }
    }
    // A number written as a fraction, such as 1.0, is neither an integer nor a string for the JSON
    // library and ends in the error too.
    if (j.is_string() && textLanguageFromName(j.get<std::string>(), out))
        return true;
    ctx.error(ctx.pointer, "expected a language name (\"Korean\", \"Thai\", ...) or 0 to 11");
    return false;
}

bool FieldCodec<Transition>::read(const nlohmann::json& j, Transition& out, FieldContext& ctx) {
    static const std::pair<const char*, Transition> names[] = {
        {"none", Transition::None},
        {"tint", Transition::Tint},
        {"spriteSwap", Transition::SpriteSwap}};
    return readEnum(j, out, ctx, names, "\"none\", \"tint\" or \"spriteSwap\"");
}

// One registration per component and field, read as a table; splitting it would only scatter it.
void registerUiTypes() {
    // Done before the types are added, so the loader is in place by the time a scene with sprites
    // is read.
    installSpriteLoader();
    TypeRegistry& reg = TypeRegistry::instance();

    // The strings are the contract with scene files: a C++ member can be renamed freely, but
    // changing its string breaks the scenes that use it. Fields point at the data members
    // themselves, while operations call methods, so filling match from a scene does not run
    // setMatch().
    reg.add<Canvas>("Canvas")
        .field("referenceWidth", &Canvas::referenceWidth)
        .field("referenceHeight", &Canvas::referenceHeight)
        .field("match", &Canvas::match)
        .field("sortOrder", &Canvas::sortOrder)
        .field("inputEnabled", &Canvas::inputEnabled)
        .op("SetMatch", &Canvas::setMatch)
        .op("SetInputEnabled", &Canvas::setInputEnabled);

    // Event bindings can change the width and the height separately; anchors, pivot and position
    // have no operation and come from the scene file.
    reg.add<UIRect>("UIRect")
        .field("anchorMin", &UIRect::anchorMin)
        .field("anchorMax", &UIRect::anchorMax)
        .field("pivot", &UIRect::pivot)
        .field("position", &UIRect::position)
        .field("size", &UIRect::size)
        .op("SetWidth", &UIRect::setWidth)
        .op("SetHeight", &UIRect::setHeight);

    // The builder is kept in a variable because graphicFields() takes it by reference and returns
    // nothing to chain on.
    auto label = reg.add<Label>("Label");
    graphicFields(label);
    label.field("text", &Label::text)
        .field("fontSize", &Label::fontSize)
        .field("maxWidth", &Label::maxWidth)
        .field("alignment", &Label::alignment)
        .field("verticalAlignment", &Label::verticalAlignment)
        .field("language", &Label::language)
        .field("lineSpacing", &Label::lineSpacing)
        .field("colorTags", &Label::colorTags)
        .op("SetText", &Label::setText)
        .op("SetFontSize", &Label::setFontSize);

    // Scene files say "Image" although the class is UIImage, so search for both when tracing a
    // use.
    auto image = reg.add<UIImage>("Image");
    graphicFields(image);
    image.field("sprite", &UIImage::sprite)
        .field("nativeSize", &UIImage::nativeSize)
        .field("preserveAspect", &UIImage::preserveAspect)
        .op("SetSprite", &UIImage::setSpritePath)
        .op("SetSpriteName", &UIImage::setSpriteName)
        .op("SetNativeSize", &UIImage::setNativeSize);

    reg.add<ActiveSwitch>("ActiveSwitch").op("SetActive", &ActiveSwitch::setActive);

    // It has no fields of its own, as the component's enabled state is what pressTarget() tests.
    // The operation is called SetEnabled in scenes but setInteractive in C++.
    reg.add<HitArea>("HitArea").op("SetEnabled", &HitArea::setInteractive);

    auto button = reg.add<Button>("Button");
    controlFields(button);
    // Press is an operation, so the binding of one control can press another button as if from
    // code.
    button.field("onClick", &Button::onClick).op("Press", &Button::press);

    auto toggle = reg.add<Toggle>("Toggle");
    controlFields(toggle);
    // isOn is filled as a plain member; only SetIsOn goes through setIsOn().
    toggle.field("isOn", &Toggle::isOn)
        .field("graphic", &Toggle::graphic)
        .field("onValueChanged", &Toggle::onValueChanged)
        .op("SetIsOn", &Toggle::setIsOn);

    auto dropdown = reg.add<Dropdown>("Dropdown");
    controlFields(dropdown);
    // Fields are filled one by one, and value is a plain member here, so reading it does not run
    // setValue() against the options.
    dropdown.field("options", &Dropdown::options)
        .field("value", &Dropdown::value)
        .field("captionText", &Dropdown::captionText)
        .field("listColor", &Dropdown::listColor)
        .field("itemTextColor", &Dropdown::itemTextColor)
        .field("selectedItemColor", &Dropdown::selectedItemColor)
        .field("optionLanguages", &Dropdown::optionLanguages)
        .field("listItemHeight", &Dropdown::listItemHeight)
        .field("onValueChanged", &Dropdown::onValueChanged)
        .op("SetValue", &Dropdown::setValue);

    auto slider = reg.add<Slider>("Slider");
    controlFields(slider);
    // As with the dropdown, value from a scene bypasses setValue(), which runs only for the
    // operation or for code that calls it.
    slider.field("minValue", &Slider::minValue)
        .field("maxValue", &Slider::maxValue)
        .field("value", &Slider::value)
        .field("wholeNumbers", &Slider::wholeNumbers)
        .field("fillRect", &Slider::fillRect)
        .field("handleRect", &Slider::handleRect)
        .field("onValueChanged", &Slider::onValueChanged)
        .op("SetValue", &Slider::setValue);

    // Since the play calls are operations and onFinished is a list of operation calls, tweens can
    // be chained in the scene file: the onFinished of one can name PlayForward or PlayReverse of
    // another.
    reg.add<PositionTween>("PositionTween")
        .field("from", &PositionTween::from)
        .field("to", &PositionTween::to)
        .field("duration", &PositionTween::duration)
        .field("delay", &PositionTween::delay)
        .field("ease", &PositionTween::ease)
        .field("style", &PositionTween::style)
        .field("ignoreTimeScale", &PositionTween::ignoreTimeScale)
        .field("onFinished", &PositionTween::onFinished)
        .op("PlayForward", &PositionTween::playForward)
        .op("PlayReverse", &PositionTween::playReverse)
        .op("ResetToBeginning", &PositionTween::resetToBeginning);

    // Registers color itself instead of using graphicFields(), and has no raycastTarget: this text
    // belongs to the 3D scene, not to a canvas.
    reg.add<TextMesh>("TextMesh")
        .field("text", &TextMesh::text)
        .field("fontSize", &TextMesh::fontSize)
        .field("characterSize", &TextMesh::characterSize)
        .field("color", &TextMesh::color)
        .field("maxWidth", &TextMesh::maxWidth)
        .field("alignment", &TextMesh::alignment)
        .field("anchor", &TextMesh::anchor)
        .field("language", &TextMesh::language)
        .field("billboard", &TextMesh::billboard)
        .field("camera", &TextMesh::camera)
        .op("SetText", &TextMesh::setText);

    // Has no operations, so bindings cannot drive it; the scene only configures it.
    reg.add<FixedJoystick>("FixedJoystick")
        .field("handle", &FixedJoystick::handle)
        .field("handleRange", &FixedJoystick::handleRange)
        .field("deadZone", &FixedJoystick::deadZone);

    reg.add<VideoPlayer>("VideoPlayer")
        .field("file", &VideoPlayer::file)
        .field("playOnStart", &VideoPlayer::playOnStart)
        .field("cancelOnTouch", &VideoPlayer::cancelOnTouch)
        .field("loop", &VideoPlayer::loop)
        .field("playSound", &VideoPlayer::playSound)
        .field("volume", &VideoPlayer::volume)
        .field("backgroundColor", &VideoPlayer::backgroundColor)
        .field("onFinished", &VideoPlayer::onFinished)
        .opRaw("Play", [](VideoPlayer& v, const Value&) { v.play(); })
        .opRaw("PlayFile",
               [](VideoPlayer& v, const Value& file) {
                   // get_if gives null when the argument is missing or not a string, and the
                   // player then plays the file it already has. playFile() stores the new path in
                   // file, so a later Play repeats it. Both calls return a success flag that is
                   // dropped here.
                   if (auto* s = std::get_if<std::string>(&file))
                       v.playFile(*s);
                   else
                       v.play();
               })
        .op("Stop", &VideoPlayer::stop);
}

} // namespace bv
