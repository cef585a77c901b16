// Node entries of scene-editor files: each class's node with its own properties, the properties
// all nodes share, the widgets' properties, components, children, nested node files and the
// widgets' callbacks.
#include "engine/studio/NodeReader.h"

#include "engine/2d/AtlasNode.h"
#include "engine/2d/Label.h"
#include "engine/2d/Node.h"
#include "engine/2d/Particles.h"
#include "engine/2d/Sprite.h"
#include "engine/2d/SpriteFrameCache.h"
#include "engine/2d/TMXTiledMap.h"
#include "engine/base/JsonText.h"
#include "engine/base/Log.h"
#include "engine/base/NumberCast.h"
#include "engine/platform/FileUtils.h"
#include "engine/spine/SkeletonAnimation.h"
#include "engine/spine/SkeletonRenderer.h"
#include "engine/studio/Armature.h"
#include "engine/studio/ArmatureAnimation.h"
#include "engine/studio/ArmatureDataManager.h"
#include "engine/studio/ComAttribute.h"
#include "engine/studio/ComAudio.h"
#include "engine/studio/ComController.h"
#include "engine/studio/ComExtensionData.h"
#include "engine/studio/ComRender.h"
#include "engine/studio/GUIReader.h"
#include "engine/studio/ObjectFactory.h"
#include "engine/studio/timeline/ActionTimeline.h"
#include "engine/studio/timeline/ActionTimelineCache.h"
#include "engine/studio/timeline/ActionTimelineData.h"
#include "engine/studio/timeline/BoneNode.h"
#include "engine/studio/timeline/SkeletonNode.h"
#include "engine/ui/UI.h"

#include <algorithm>
#include <cmath>
#include <map>

using namespace tavik2d;
using Json = rapidjson::Value;

namespace tavikstudio {

namespace {

// Entries nest at most this deep, nested node files at most this deep, and one reading makes at
// most this many nodes: files may nest and repeat each other, and the tree stays bounded.
constexpr int kMaxDepth = 200;
// The check in makeNested is _files.size() >= kMaxNestedFiles, and _files also holds the outermost
// file. A reading started from a file can therefore stack seven nested files under it; one started
// by readEntry, with _files empty, can stack eight.
constexpr size_t kMaxNestedFiles = 8;
// Bounds the reads of nested files in total, not how deep they stack. A file that names many small
// files side by side keeps _files short, so the depth limit alone would not stop it.
constexpr int kMaxNestedReads = 256;
// Compared in build with _nodes, which goes up once for each entry that gives a node. The root of
// a nested file counts twice: once when its own file is built and once for the NodeFile entry that
// names it.
constexpr int kMaxNodes = 100000;

// A file's place for telling whether a file nests itself, however it is named.
std::string placeOf(const std::string& path) {
    // A path that is empty or finds no file is compared by its text as given, so content read
    // without a path still gets an entry in _files.
    if (path.empty() || !FileUtils::getInstance()->isFileExist(path)) return path;
    // The full path is the key, so two spellings that lead to the same file compare equal in
    // makeNested.
    const std::string full = FileUtils::getInstance()->fullPathForFilename(path);
    return full.empty() ? path : full;
}

// ---------------------------------------------------------------------------------------------
// Reading values

const Json* member(const Json& object, const char* name) {
    // The base of the readers below: null stands for both a missing name and a parent that is no
    // object, so callers can pass a value of any JSON type. The pointer leads into the document
    // and lasts no longer than it.
    if (!object.IsObject()) return nullptr;
    auto it = object.FindMember(name);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

// Tells presence, not type: "x": null or "x": "abc" also counts. The callers that test it then run
// their setter with the fallback that the typed reader returns.
bool has(const Json& object, const char* name) { return member(object, name) != nullptr; }

// A number that a float holds (a larger one reads as absent).
float num(const Json& object, const char* name, float otherwise) {
    // Text is not parsed: "12" in quotes gives the fallback just as a missing name does. The
    // finite check after the cast keeps an infinity out of positions, sizes and scales.
    const Json* v = member(object, name);
    if (!v || !v->IsNumber()) return otherwise;
    const float value = static_cast<float>(v->GetDouble());
    return std::isfinite(value) ? value : otherwise;
}

// A plain cast of a double outside the range of int is undefined in C++, hence saturatingCast,
// since a file may hold a number of any size.
int integer(const Json& object, const char* name, int otherwise) {
    const Json* v = member(object, name);
    return v && v->IsNumber() ? saturatingCast<int>(v->GetDouble()) : otherwise;
}

// Takes true and false as well as numbers, where 0 is false and any other number, such as 0.5, is
// true. Text such as "true" gives the fallback.
bool flag(const Json& object, const char* name, bool otherwise) {
    const Json* v = member(object, name);
    if (v && v->IsBool()) return v->GetBool();
    if (v && v->IsNumber()) return v->GetDouble() != 0;
    return otherwise;
}

// Copies by length, so text with a zero character inside keeps what follows it. A number or a null
// gives the fallback, not its text.
std::string str(const Json& object, const char* name, const std::string& otherwise = "") {
    const Json* v = member(object, name);
    return v && v->IsString() ? std::string(v->GetString(), v->GetStringLength()) : otherwise;
}

// Clamps before narrowing: 300 gives 255 and -5 gives 0. A bare cast to uint8_t would wrap 300
// round to 44.
uint8_t byteOf(const Json& object, const char* name, int otherwise) {
    return static_cast<uint8_t>(std::clamp(integer(object, name, otherwise), 0, 255));
}

// The fallback stands for a colour that is missing as a whole. Inside an object a missing channel
// is 0, so {"r": 255} is pure red even where the fallback is white.
Color3B colour(const Json& object, const char* name, const Color3B& otherwise) {
    const Json* v = member(object, name);
    if (!v || !v->IsObject()) return otherwise;
    return Color3B(byteOf(*v, "r", 0), byteOf(*v, "g", 0), byteOf(*v, "b", 0));
}

// Works as colour does, but a missing "a" is 255, so a colour written with three channels is
// opaque.
Color4B colour4(const Json& object, const char* name, const Color4B& otherwise) {
    const Json* v = member(object, name);
    if (!v || !v->IsObject()) return otherwise;
    return Color4B(byteOf(*v, "r", 0), byteOf(*v, "g", 0), byteOf(*v, "b", 0), byteOf(*v, "a", 255));
}

// Unlike colour, each side falls back by itself: {"x": 0.5} with a fallback of (1, 1) gives (0.5,
// 1).
Vec2 vec(const Json& object, const char* name, const Vec2& otherwise) {
    const Json* v = member(object, name);
    if (!v || !v->IsObject()) return otherwise;
    return Vec2(num(*v, "x", otherwise.x), num(*v, "y", otherwise.y));
}

// A missing rectangle and one without any sides both come out as a rectangle of zeros, so callers
// test with has first when the difference matters.
Rect rectOf(const Json& object, const char* name) {
    const Json* v = member(object, name);
    if (!v || !v->IsObject()) return Rect();
    return Rect(num(*v, "x", 0), num(*v, "y", 0), num(*v, "width", 0), num(*v, "height", 0));
}

// A size the entry gives (both sides, or one with the other 0); false when it gives none.
bool sizeOf(const Json& props, Size& size) {
    // When neither side is given, size is left untouched. makeWidget relies on this for the
    // EditBox, whose 100 by 30 stays in force unless the entry gives a side.
    if (!has(props, "width") && !has(props, "height")) return false;
    // A negative side becomes 0. One given side does not keep the other: {"width": 200} gives 200
    // by 0.
    size = Size(std::max(0.f, num(props, "width", 0)), std::max(0.f, num(props, "height", 0)));
    return true;
}

// A picture by name: an image file, else a loaded sprite frame of that name.
ui::Widget::TextureResType resType(const std::string& name) {
    // The file check decides alone. A name that is no file is taken for a sprite frame without a
    // look at the frame cache, so the sheet that holds it has to be loaded before;
    // loadSpriteSheets does that for a file's own sheets.
    return FileUtils::getInstance()->isFileExist(name) ? ui::Widget::TextureResType::LOCAL
                                                       : ui::Widget::TextureResType::PLIST;
}

// Turns a word of the file into an enum value. The match is exact and minds case, and a missing
// name, a value that is no string and an unlisted word all end in the fallback, so a misspelt word
// passes without a log line.
template <class Enum>
Enum named(const Json& props, const char* name, std::initializer_list<std::pair<const char*, Enum>> names,
           Enum otherwise) {
    const std::string text = str(props, name);
    for (const auto& entry : names) {
        if (text == entry.first) return entry.second;
    }
    return otherwise;
}

// Folds the case of the text but not of the suffix, so the suffix has to be given in lower case:
// "Title.TTF" matches ".ttf", but nothing matches ".TTF".
bool endsWithFold(const std::string& text, const char* suffix) {
    const std::string end(suffix);
    // Keeps the iterator below from starting before the beginning of a text shorter than the
    // suffix.
    if (text.size() < end.size()) return false;
    return std::equal(end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

// ---------------------------------------------------------------------------------------------
// Common properties

void applyBlend(Node* node, const BlendFunc& blend) {
    // Each class is tried by itself because setBlendFunc is reached through the concrete type
    // here. The first match ends the chain, a SkeletonNode is served by the BoneNode branch, and a
    // node that matches none keeps its blending.
    if (auto* sprite = dynamic_cast<Sprite*>(node)) sprite->setBlendFunc(blend);
    else if (auto* label = dynamic_cast<Label*>(node)) label->setBlendFunc(blend);
    else if (auto* particles = dynamic_cast<ParticleSystem*>(node)) particles->setBlendFunc(blend);
    else if (auto* nine = dynamic_cast<ui::Scale9Sprite*>(node)) nine->setBlendFunc(blend);
    else if (auto* armature = dynamic_cast<Armature*>(node)) armature->setBlendFunc(blend);
    else if (auto* bone = dynamic_cast<timeline::BoneNode*>(node)) bone->setBlendFunc(blend);
    else if (auto* skeleton = dynamic_cast<spine::SkeletonRenderer*>(node)) skeleton->setBlendFunc(blend);
    else if (auto* atlas = dynamic_cast<AtlasNode*>(node)) atlas->setBlendFunc(blend);
}

// Sets both axes at once, so an entry with flipX alone also sets flipY to false. Nodes of other
// kinds are left as they are.
void applyFlip(Node* node, bool flipX, bool flipY) {
    if (auto* sprite = dynamic_cast<Sprite*>(node)) {
        sprite->setFlippedX(flipX);
        sprite->setFlippedY(flipY);
    } else if (auto* widget = dynamic_cast<ui::Widget*>(node)) {
        widget->setFlippedX(flipX);
        widget->setFlippedY(flipY);
    } else if (auto* nine = dynamic_cast<ui::Scale9Sprite*>(node)) {
        nine->setFlippedX(flipX);
        nine->setFlippedY(flipY);
    }
}

// Copies the properties shared by all classes onto a node that make has already built. A name the
// entry lacks leaves the node's own value in place, which is why nearly every line tests has
// first. build calls it before the children are read and before the node has a parent.
void applyCommon(Node* node, const Json& props, bool takesSize) {
    if (has(props, "name")) node->setName(str(props, "name"));
    if (has(props, "tag")) node->setTag(integer(props, "tag", Node::INVALID_TAG));
    // Comes after "tag" and writes the same field, so an entry that has both ends up with the
    // value of "objecttag".
    if (has(props, "objecttag")) node->setTag(integer(props, "objecttag", Node::INVALID_TAG));
    if (has(props, "actionTag")) {
        const int actionTag = integer(props, "actionTag", 0);
        // The tag goes on the node's user object for any kind of node, and on the widget itself as
        // well, where widgetByActionTag looks for it.
        node->setUserObject(timeline::ActionTimelineData::create(actionTag));
        if (auto* widget = dynamic_cast<ui::Widget*>(node)) widget->setActionTag(actionTag);
    }
    Size size;
    if (sizeOf(props, size)) {
        if (auto* widget = dynamic_cast<ui::Widget*>(node)) {
            // Adapting to the content is switched off first, so that the size from the file is the
            // one the widget holds. applyWidget runs later, so an "ignoreSize" in the same entry
            // has the last word.
            widget->ignoreContentAdaptWithSize(false);
            widget->setContentSize(size);
        } else if (auto* nine = dynamic_cast<ui::Scale9Sprite*>(node)) {
            nine->setPreferredSize(size);
        } else if (takesSize) {
            node->setContentSize(size);
        }
    }
    if (has(props, "anchorX") || has(props, "anchorY")) {
        // Reads the current anchor so that a single given side changes that side alone. The
        // position below does the same.
        const Vec2 anchor = node->getAnchorPoint();
        node->setAnchorPoint(Vec2(num(props, "anchorX", anchor.x), num(props, "anchorY", anchor.y)));
    }
    if (has(props, "x") || has(props, "y")) {
        const Vec2 position = node->getPosition();
        node->setPosition(num(props, "x", position.x), num(props, "y", position.y));
    }
    // The single scale goes first so that an axis can override it: "scale": 2 with "scaleX": 3
    // gives 3 across and 2 down.
    if (has(props, "scale")) node->setScale(num(props, "scale", 1));
    if (has(props, "scaleX")) node->setScaleX(num(props, "scaleX", 1));
    if (has(props, "scaleY")) node->setScaleY(num(props, "scaleY", 1));
    if (has(props, "rotation")) node->setRotation(num(props, "rotation", 0));
    if (has(props, "skewX")) node->setSkewX(num(props, "skewX", 0));
    if (has(props, "skewY")) node->setSkewY(num(props, "skewY", 0));
    if (has(props, "visible")) node->setVisible(flag(props, "visible", true));
    // A widget shows its colour and opacity through the pictures inside it.
    auto* widget = dynamic_cast<ui::Widget*>(node);
    // The cascade is switched on just for widgets whose entry gives a colour; the opacity below
    // follows the same pattern. Other widgets keep the setting their class gave them.
    if (has(props, "color")) {
        if (widget) widget->setCascadeColorEnabled(true);
        node->setColor(colour(props, "color", Color3B(255, 255, 255)));
    }
    if (has(props, "opacity")) {
        if (widget) widget->setCascadeOpacityEnabled(true);
        node->setOpacity(byteOf(props, "opacity", 255));
    }
    if (has(props, "zOrder")) node->setLocalZOrder(integer(props, "zOrder", 0));
    // One of the two names is enough to set both axes, and the one left out counts as false.
    if (has(props, "flipX") || has(props, "flipY")) {
        applyFlip(node, flag(props, "flipX", false), flag(props, "flipY", false));
    }
    // The two factors fall back one by one, and a "blend" that is no object still applies both
    // fallbacks.
    if (const Json* blend = member(props, "blend")) {
        applyBlend(node, BlendFunc{static_cast<unsigned int>(integer(*blend, "src", 1)),
                                   static_cast<unsigned int>(integer(*blend, "dst", 0x0303))});
    }
}

// ---------------------------------------------------------------------------------------------
// Widgets

void applyLayoutParameter(ui::Widget* widget, const Json& props) {
    // Without this object the widget keeps the layout parameter it has. The margin is shared by
    // both kinds; a type other than "relative", or none at all, gives a linear parameter.
    const Json* p = member(props, "layoutParameter");
    if (!p || !p->IsObject()) return;
    const ui::Margin margin(num(*p, "left", 0), num(*p, "top", 0), num(*p, "right", 0), num(*p, "bottom", 0));
    if (str(*p, "type") == "relative") {
        auto* relative = ui::RelativeLayoutParameter::create();
        // The file holds the alignment as a number. Clamping to the last enumerator keeps the cast
        // below on the range of the enum: 99 becomes the last alignment and -1 becomes 0.
        const int align = std::clamp(integer(*p, "align", 0), 0,
                                     static_cast<int>(ui::RelativeLayoutParameter::RelativeAlign::LOCATION_BELOW_RIGHTALIGN));
        relative->setAlign(static_cast<ui::RelativeLayoutParameter::RelativeAlign>(align));
        relative->setRelativeName(str(*p, "name"));
        relative->setRelativeToWidgetName(str(*p, "relativeTo"));
        relative->setMargin(margin);
        widget->setLayoutParameter(relative);
        return;
    }
    using Gravity = ui::LinearLayoutParameter::LinearGravity;
    // An unknown or missing gravity word gives NONE, while the margin is still taken.
    auto* linear = ui::LinearLayoutParameter::create();
    linear->setGravity(named<Gravity>(*p, "gravity",
                                      {{"left", Gravity::LEFT}, {"top", Gravity::TOP}, {"right", Gravity::RIGHT},
                                       {"bottom", Gravity::BOTTOM}, {"centerVertical", Gravity::CENTER_VERTICAL},
                                       {"centerHorizontal", Gravity::CENTER_HORIZONTAL}},
                                      Gravity::NONE));
    linear->setMargin(margin);
    widget->setLayoutParameter(linear);
}

// Runs after applyCommon, so its size and position settings come on top of the plain ones. It also
// has to run before build looks at the callback name, since the name is put on the widget here.
void applyWidget(ui::Widget* widget, const Json& props) {
    if (has(props, "touchEnabled")) widget->setTouchEnabled(flag(props, "touchEnabled", false));
    if (has(props, "enabled")) widget->setEnabled(flag(props, "enabled", true));
    if (has(props, "bright")) widget->setBright(flag(props, "bright", true));
    if (has(props, "ignoreSize")) widget->ignoreContentAdaptWithSize(flag(props, "ignoreSize", true));
    if (has(props, "sizePercent")) {
        widget->setSizeType(ui::Widget::SizeType::PERCENT);
        // A side left out counts as 1, so {"x": 0.5} sets 0.5 across and 1 down. For the position
        // below, a side left out counts as 0.
        widget->setSizePercent(vec(props, "sizePercent", Vec2(1, 1)));
    }
    if (has(props, "positionPercent")) {
        widget->setPositionType(ui::Widget::PositionType::PERCENT);
        widget->setPositionPercent(vec(props, "positionPercent", Vec2()));
    }
    applyLayoutParameter(widget, props);
    if (has(props, "callbackName")) widget->setCallbackName(str(props, "callbackName"));
    if (has(props, "callbackType")) widget->setCallbackType(str(props, "callbackType"));
}

void applyScale9(ui::Scale9Widget* widget, const Json& props) {
    if (has(props, "scale9")) widget->setScale9Enabled(flag(props, "scale9", false));
    // Cap insets turn nine-part drawing on by themselves, even where "scale9" is false in the same
    // entry, because this block comes second.
    if (has(props, "capInsets")) {
        widget->setScale9Enabled(true);
        const Rect insets = rectOf(props, "capInsets");
        // The insets setter is called through the concrete class. A widget that is none of these
        // three still has nine-part drawing switched on but gets no insets.
        if (auto* button = dynamic_cast<ui::Button*>(widget)) button->setCapInsets(insets);
        else if (auto* image = dynamic_cast<ui::SingleImageWidget*>(widget)) image->setCapInsets(insets);
        else if (auto* slider = dynamic_cast<ui::Slider*>(widget)) slider->setCapInsets(insets);
    }
}

// Shared by the plain layouts, the scroll and list views and the page view. makeWidget calls it
// while the widget is being made, before applyCommon gives it a size.
void applyLayout(ui::Layout* layout, const Json& props) {
    using Type = ui::Layout::Type;
    // A box made as HBox, VBox or RelativeBox keeps its own arrangement unless the entry names
    // one; an unknown word then sets it to absolute.
    if (has(props, "layoutType")) {
        layout->setLayoutType(named<Type>(props, "layoutType",
                                          {{"absolute", Type::ABSOLUTE}, {"vertical", Type::VERTICAL},
                                           {"horizontal", Type::HORIZONTAL}, {"relative", Type::RELATIVE}},
                                          Type::ABSOLUTE));
    }
    if (has(props, "clipping")) layout->setClippingEnabled(flag(props, "clipping", false));
    using Fill = ui::Layout::BackGroundColorType;
    // The start colour is the switch for the whole block: type, end colour and opacity are not
    // read without it.
    if (has(props, "backgroundColor")) {
        const Color3B start = colour(props, "backgroundColor", Color3B(255, 255, 255));
        const Fill fill = named<Fill>(props, "backgroundColorType",
                                      {{"none", Fill::NONE}, {"solid", Fill::SOLID}, {"gradient", Fill::GRADIENT}},
                                      Fill::SOLID);
        layout->setBackGroundColorType(fill);
        if (fill == Fill::GRADIENT) {
            // Without an end colour the gradient runs from the start colour to itself and so looks
            // solid.
            layout->setBackGroundColor(start, colour(props, "backgroundEndColor", start));
        } else {
            layout->setBackGroundColor(start);
        }
        layout->setBackGroundColorOpacity(byteOf(props, "backgroundOpacity", 255));
    }
    // Cap insets are looked at inside this block, so they do nothing in an entry that names no
    // picture.
    const std::string image = str(props, "backgroundImage");
    if (!image.empty()) {
        layout->setBackGroundImage(image, resType(image));
        if (has(props, "backgroundCapInsets")) {
            layout->setBackGroundImageScale9Enabled(true);
            layout->setBackGroundImageCapInsets(rectOf(props, "backgroundCapInsets"));
        }
    }
}

void applyScroll(ui::ScrollView* scroll, const Json& props) {
    using Direction = ui::ScrollView::Direction;
    if (has(props, "direction")) {
        scroll->setDirection(named<Direction>(props, "direction",
                                              {{"none", Direction::NONE}, {"vertical", Direction::VERTICAL},
                                               {"horizontal", Direction::HORIZONTAL}, {"both", Direction::BOTH}},
                                              Direction::VERTICAL));
    }
    if (has(props, "innerWidth") || has(props, "innerHeight")) {
        // A side not given keeps the inner size the new view has. That is the size before
        // applyCommon sets width and height, as make runs first.
        const Size inner = scroll->getInnerContainerSize();
        scroll->setInnerContainerSize(Size(std::max(0.f, num(props, "innerWidth", inner.width)),
                                           std::max(0.f, num(props, "innerHeight", inner.height))));
    }
    if (has(props, "bounce")) scroll->setBounceEnabled(flag(props, "bounce", false));
    if (has(props, "inertia")) scroll->setInertiaScrollEnabled(flag(props, "inertia", true));
}

// Used for labels and for the Text widget alike. Text that gives no alignment, or an unknown one,
// stands left, and at the top by the function below.
ui::TextHAlignment hAlign(const Json& props) {
    return named<ui::TextHAlignment>(props, "hAlign",
                                     {{"left", ui::TextHAlignment::LEFT}, {"center", ui::TextHAlignment::CENTER},
                                      {"right", ui::TextHAlignment::RIGHT}},
                                     ui::TextHAlignment::LEFT);
}

ui::TextVAlignment vAlign(const Json& props) {
    return named<ui::TextVAlignment>(props, "vAlign",
                                     {{"top", ui::TextVAlignment::TOP}, {"center", ui::TextVAlignment::CENTER},
                                      {"bottom", ui::TextVAlignment::BOTTOM}},
                                     ui::TextVAlignment::TOP);
}

// Gives the first character of a character map as text that holds exactly one char, so callers may
// read start[0] without a check. A number is taken as a character code, 65 giving "A"; of a
// string, the first byte counts, "abc" giving "a"; empty or missing text gives "0".
std::string startCharOf(const Json& props) {
    const Json* v = member(props, "startChar");
    if (v && v->IsNumber()) return std::string(1, static_cast<char>(std::clamp(integer(props, "startChar", 48), 0, 255)));
    const std::string text = str(props, "startChar", "0");
    return text.empty() ? "0" : text.substr(0, 1);
}

// ---------------------------------------------------------------------------------------------
// The classes

struct Made {
    // Null means that no node could be made. For a result of makeWidget, make puts a plain node in
    // its place.
    Node* node = nullptr;
    bool takesSize = false;  // width and height give the content size
};

// Also the answer of several makers when their file cannot be read: the entry keeps its place in
// the tree, with its children, position and name.
Made plainNode() { return {Node::create(), true}; }

// The sprite frame comes before the picture file: an entry with both names uses the frame, and a
// frame that is not found does not fall back to the texture.
Made makeSprite(const Json& props) {
    const std::string frame = str(props, "frame");
    const std::string texture = str(props, "texture");
    Sprite* sprite = nullptr;
    if (!frame.empty()) {
        sprite = Sprite::createWithSpriteFrameName(frame);
        if (!sprite) log("NodeReader: no sprite frame \"%s\"", frame.c_str());
    } else if (!texture.empty()) {
        sprite = Sprite::create(texture);
        if (!sprite) log("NodeReader: cannot read the picture \"%s\"", texture.c_str());
    }
    // An empty sprite, not a plain node, stands for a missing picture, so blending and flipping in
    // applyCommon still find a Sprite.
    return {sprite ? sprite : Sprite::create(), false};
}

// Three classes share this maker. A bitmap label takes its text on creation, an atlas label takes
// it afterwards, and any other name leads to a font label, which alone reads font size, dimensions
// and text colour.
Made makeLabel(const std::string& className, const Json& props) {
    const std::string text = str(props, "text");
    Label* label = nullptr;
    if (className == "BitmapLabel") {
        const std::string fnt = str(props, "fntFile");
        label = Label::createWithBMFont(fnt, text);
        if (!label) log("NodeReader: cannot read the bitmap font \"%s\"", fnt.c_str());
    } else if (className == "AtlasLabel") {
        const std::string map = str(props, "charMap");
        const std::string start = startCharOf(props);
        // The cell sides are kept at 1 or more, so a missing or zero itemWidth cannot ask for
        // cells without width.
        label = Label::createWithCharMap(map, std::max(1, integer(props, "itemWidth", 1)),
                                         std::max(1, integer(props, "itemHeight", 1)),
                                         static_cast<unsigned char>(start[0]));
        if (label) {
            label->setString(text);
        } else {
            log("NodeReader: cannot read the character map \"%s\"", map.c_str());
        }
    } else {
        const std::string font = str(props, "font");
        const float size = std::clamp(num(props, "fontSize", 20), 1.f, 512.f);
        Size dimensions;
        // Leaves the dimensions at their default when the entry gives no side. They are passed on
        // creation because the label's Made says takesSize is false, so applyCommon will not set
        // them.
        sizeOf(props, dimensions);
        // The cast goes by number, so the alignment values of the two enum types have to stay
        // numbered alike.
        const auto h = static_cast<TextHAlignment>(hAlign(props));
        const auto v = static_cast<TextVAlignment>(vAlign(props));
        if (endsWithFold(font, ".ttf") || endsWithFold(font, ".otf")) {
            label = Label::createWithTTF(text, font, size, dimensions, h, v);
            if (!label) log("NodeReader: cannot read the font \"%s\"", font.c_str());
        }
        // Reached in two cases: the font name has neither file ending, so it is taken as a system
        // font's name, or the font file could not be read. In the second case the text still
        // shows, after the log line.
        if (!label) label = Label::createWithSystemFont(text, font, size, dimensions, h, v);
        if (label && has(props, "textColor")) label->setTextColor(colour4(props, "textColor", Color4B(255, 255, 255, 255)));
    }
    if (!label) return plainNode();
    return {label, false};
}

// A SkeletonNode is also a BoneNode, so both are handled through the bone pointer from the debug
// settings on. A null bone is not replaced by a plain node in make: build then leaves out the
// entry and its children.
Made makeBoneNode(const std::string& className, const Json& props) {
    timeline::BoneNode* bone = nullptr;
    if (className == "SkeletonNode") {
        auto* skeleton = timeline::SkeletonNode::create();
        if (skeleton) {
            const Json* groups = member(props, "skinGroups");
            if (groups && groups->IsObject()) {
                // Each group maps names to skin names. Values that are no strings are skipped, and
                // a group that is no object is still added, empty. The group to show is chosen
                // later, in finish.
                for (const auto& group : groups->GetObject()) {
                    std::map<std::string, std::string> skins;
                    if (group.value.IsObject()) {
                        for (const auto& pair : group.value.GetObject()) {
                            if (pair.value.IsString()) skins[pair.name.GetString()] = pair.value.GetString();
                        }
                    }
                    skeleton->addSkinGroup(group.name.GetString(), std::move(skins));
                }
            }
        }
        bone = skeleton;
    } else {
        bone = has(props, "length") ? timeline::BoneNode::create(std::clamp(integer(props, "length", 50), 0, 100000))
                                    : timeline::BoneNode::create();
    }
    if (!bone) return {};
    // Set again here although create may have had the length: a SkeletonNode is created without
    // one, and this setter takes the fraction that the integer for create cannot hold.
    if (has(props, "length")) bone->setDebugDrawLength(std::max(0.f, num(props, "length", 50)));
    if (has(props, "debugWidth")) bone->setDebugDrawWidth(std::max(0.f, num(props, "debugWidth", 20)));
    if (has(props, "debugColor")) bone->setDebugDrawColor(Color4F(colour4(props, "debugColor", Color4B(255, 0, 0, 255))));
    if (has(props, "debugDraw")) bone->setDebugDrawEnabled(flag(props, "debugDraw", false));
    return {bone, true};
}

Made makeArmature(const Json& props) {
    const std::string file = str(props, "file");
    // The data goes in before the armature is created by name. Without a "file" the name has to be
    // known to the data manager already.
    if (!file.empty()) ArmatureDataManager::getInstance()->addArmatureFileInfo(file);
    Armature* armature = Armature::create(str(props, "armature"));
    if (!armature) return plainNode();
    const std::string movement = str(props, "movement");
    if (!movement.empty() && armature->getAnimation()) armature->getAnimation()->play(movement);
    return {armature, false};
}

Made makeSpine(const Json& props) {
    // A null from here leads to a plain node, so the entry's children and place are kept. A
    // negative scale is raised to 0.
    auto* skeleton = spine::SkeletonAnimation::createWithFile(str(props, "file"), str(props, "atlas"),
                                                              std::max(0.f, num(props, "scale", 1)));
    if (!skeleton) return plainNode();
    const std::string skin = str(props, "skin");
    if (!skin.empty()) skeleton->setSkin(skin);
    const std::string animation = str(props, "animation");
    // The animation starts on track 0 and loops unless the entry says "loop": false. Without a
    // name none is started.
    if (!animation.empty()) skeleton->setAnimation(0, animation, flag(props, "loop", true));
    return {skeleton, false};
}

// One loader for the check box and the radio button. The table pairs each property name with a
// setter of their shared base class, so a new picture slot needs one new row.
template <class Check>
void loadCheckTextures(Check* check, const Json& props) {
    const std::pair<const char*, void (ui::AbstractCheckButton::*)(const std::string&, ui::Widget::TextureResType)> slots[] = {
        {"background", &ui::AbstractCheckButton::loadTextureBackGround},
        {"backgroundSelected", &ui::AbstractCheckButton::loadTextureBackGroundSelected},
        {"cross", &ui::AbstractCheckButton::loadTextureFrontCross},
        {"backgroundDisabled", &ui::AbstractCheckButton::loadTextureBackGroundDisabled},
        {"crossDisabled", &ui::AbstractCheckButton::loadTextureFrontCrossDisabled},
    };
    for (const auto& slot : slots) {
        const std::string name = str(props, slot.first);
        if (!name.empty()) (check->*slot.second)(name, resType(name));
    }
    // Follows the loading of the pictures, so the state is set on a button that already has them.
    if (has(props, "selected")) check->setSelected(flag(props, "selected", false));
}

// Makes the widget and sets what is special to its class; applyCommon and applyWidget add the rest
// in build. A null node, whether from an unknown class name or from a create that failed, tells
// make to log and use a plain node.
Made makeWidget(const std::string& className, const Json& props) {
    using TexType = ui::Widget::TextureResType;
    if (className == "Widget") return {ui::Widget::create(), true};
    if (className == "Layout" || className == "Panel" || className == "HBox" || className == "VBox" ||
        className == "RelativeBox") {
        // "Layout" and "Panel" mean the same thing here: both fall through to the last create.
        ui::Layout* layout = className == "HBox"          ? ui::HBox::create()
                             : className == "VBox"        ? ui::VBox::create()
                             : className == "RelativeBox" ? ui::RelativeBox::create()
                                                          : ui::Layout::create();
        if (layout) applyLayout(layout, props);
        return {layout, true};
    }
    if (className == "ScrollView" || className == "ListView") {
        ui::ScrollView* scroll = className == "ListView" ? ui::ListView::create() : ui::ScrollView::create();
        if (!scroll) return {};
        applyLayout(scroll, props);
        applyScroll(scroll, props);
        // The list is a scroll view with two more settings, so it has gone through applyLayout and
        // applyScroll like any other.
        if (auto* list = dynamic_cast<ui::ListView*>(scroll)) {
            if (has(props, "itemsMargin")) list->setItemsMargin(num(props, "itemsMargin", 0));
            using Gravity = ui::ListView::Gravity;
            if (has(props, "gravity")) {
                list->setGravity(named<Gravity>(props, "gravity",
                                                {{"left", Gravity::LEFT}, {"right", Gravity::RIGHT},
                                                 {"centerHorizontal", Gravity::CENTER_HORIZONTAL},
                                                 {"top", Gravity::TOP}, {"bottom", Gravity::BOTTOM},
                                                 {"centerVertical", Gravity::CENTER_VERTICAL}},
                                                Gravity::CENTER_HORIZONTAL));
            }
        }
        return {scroll, true};
    }
    // Takes the layout settings but does not go through applyScroll: bounce, inertia and the inner
    // size are not read for a page view. For the direction, any word but "vertical" means
    // horizontal.
    if (className == "PageView") {
        auto* pages = ui::PageView::create();
        if (!pages) return {};
        applyLayout(pages, props);
        if (has(props, "direction")) {
            pages->setDirection(str(props, "direction") == "vertical" ? ui::PageView::Direction::VERTICAL
                                                                     : ui::PageView::Direction::HORIZONTAL);
        }
        return {pages, true};
    }
    if (className == "Button") {
        auto* button = ui::Button::create();
        if (!button) return {};
        const std::string normal = str(props, "normal"), pressed = str(props, "pressed"),
                          disabled = str(props, "disabled");
        // A state without a name has no load call made for it. The nine-part settings follow once
        // the pictures are loaded.
        if (!normal.empty()) button->loadTextureNormal(normal, resType(normal));
        if (!pressed.empty()) button->loadTexturePressed(pressed, resType(pressed));
        if (!disabled.empty()) button->loadTextureDisabled(disabled, resType(disabled));
        applyScale9(button, props);
        if (has(props, "titleFont")) button->setTitleFontName(str(props, "titleFont"));
        if (has(props, "titleFontSize")) button->setTitleFontSize(std::clamp(num(props, "titleFontSize", 14), 1.f, 512.f));
        if (has(props, "titleColor")) button->setTitleColor(colour(props, "titleColor", Color3B(255, 255, 255)));
        if (has(props, "title")) button->setTitleText(str(props, "title"));
        return {button, true};
    }
    if (className == "CheckBox") {
        auto* check = ui::CheckBox::create();
        if (check) loadCheckTextures(check, props);
        return {check, true};
    }
    if (className == "RadioButton") {
        auto* radio = ui::RadioButton::create();
        if (radio) loadCheckTextures(radio, props);
        return {radio, true};
    }
    if (className == "RadioButtonGroup") {
        // The group starts without buttons. adopt adds them as children are read, and finish picks
        // the selected one.
        auto* group = ui::RadioButtonGroup::create();
        if (group) group->setAllowedNoSelection(flag(props, "allowNoSelection", false));
        return {group, true};
    }
    if (className == "ImageView") {
        auto* image = ui::ImageView::create();
        if (!image) return {};
        const std::string texture = str(props, "texture");
        if (!texture.empty()) image->loadTexture(texture, resType(texture));
        applyScale9(image, props);
        return {image, true};
    }
    if (className == "LoadingBar") {
        auto* bar = ui::LoadingBar::create();
        if (!bar) return {};
        const std::string texture = str(props, "texture");
        if (!texture.empty()) bar->loadTexture(texture, resType(texture));
        if (has(props, "direction")) {
            bar->setDirection(str(props, "direction") == "right" ? ui::LoadingBar::Direction::RIGHT
                                                                : ui::LoadingBar::Direction::LEFT);
        }
        applyScale9(bar, props);
        // Clamped to 0 to 100, so 150 shows a full bar. A present value that is no number counts
        // as 100.
        if (has(props, "percent")) bar->setPercent(std::clamp(num(props, "percent", 100), 0.f, 100.f));
        return {bar, true};
    }
    if (className == "Slider") {
        auto* slider = ui::Slider::create();
        if (!slider) return {};
        // The same table scheme as in loadCheckTextures, with the slider's own setters. An empty
        // name skips its slot.
        const std::pair<const char*, void (ui::Slider::*)(const std::string&, TexType)> slots[] = {
            {"bar", &ui::Slider::loadBarTexture},
            {"progressBar", &ui::Slider::loadProgressBarTexture},
            {"ball", &ui::Slider::loadSlidBallTextureNormal},
            {"ballPressed", &ui::Slider::loadSlidBallTexturePressed},
            {"ballDisabled", &ui::Slider::loadSlidBallTextureDisabled},
        };
        for (const auto& slot : slots) {
            const std::string name = str(props, slot.first);
            if (!name.empty()) (slider->*slot.second)(name, resType(name));
        }
        applyScale9(slider, props);
        // Goes before the percent, so the slider knows its range when the value arrives: with
        // "maxPercent": 200 and "percent": 150, the range is 200 by the time 150 is set. A maximum
        // of 0 or less becomes 1.
        if (has(props, "maxPercent")) slider->setMaxPercent(std::clamp(integer(props, "maxPercent", 100), 1, 1 << 24));
        if (has(props, "percent")) slider->setPercent(std::max(0, integer(props, "percent", 0)));
        return {slider, true};
    }
    if (className == "Text") {
        auto* text = ui::Text::create();
        if (!text) return {};
        if (has(props, "font")) text->setFontName(str(props, "font"));
        if (has(props, "fontSize")) text->setFontSize(std::clamp(num(props, "fontSize", 20), 1.f, 512.f));
        if (has(props, "textColor")) text->setTextColor(colour4(props, "textColor", Color4B(255, 255, 255, 255)));
        // Both alignments are set even when the entry names none, which makes left and top the
        // rule for this class whatever its own defaults are.
        text->setTextHorizontalAlignment(hAlign(props));
        text->setTextVerticalAlignment(vAlign(props));
        if (has(props, "areaWidth") || has(props, "areaHeight")) {
            text->setTextAreaSize(Size(std::max(0.f, num(props, "areaWidth", 0)), std::max(0.f, num(props, "areaHeight", 0))));
        }
        text->setString(str(props, "text"));
        return {text, true};
    }
    if (className == "TextAtlas") {
        auto* atlas = ui::TextAtlas::create();
        if (atlas) {
            // The text, map, cell size and start character go over in one call. startCharOf
            // returns one char at least, and the cells are at least 1 by 1.
            atlas->setProperty(str(props, "text"), str(props, "charMap"), std::max(1, integer(props, "itemWidth", 1)),
                               std::max(1, integer(props, "itemHeight", 1)), startCharOf(props));
        }
        return {atlas, true};
    }
    if (className == "TextBMFont") {
        auto* bitmap = ui::TextBMFont::create();
        if (bitmap) {
            bitmap->setFntFile(str(props, "fntFile"));
            bitmap->setString(str(props, "text"));
        }
        return {bitmap, true};
    }
    if (className == "TextField") {
        auto* field = ui::TextField::create();
        if (!field) return {};
        if (has(props, "font")) field->setFontName(str(props, "font"));
        if (has(props, "fontSize")) field->setFontSize(std::clamp(integer(props, "fontSize", 20), 1, 512));
        if (has(props, "textColor")) field->setTextColor(colour4(props, "textColor", Color4B(255, 255, 255, 255)));
        if (has(props, "placeholder")) field->setPlaceHolder(str(props, "placeholder"));
        if (has(props, "maxLength")) {
            // The limit has to be switched on as well as set. A negative length becomes 0.
            field->setMaxLengthEnabled(true);
            field->setMaxLength(std::max(0, integer(props, "maxLength", 0)));
        }
        if (has(props, "password")) field->setPasswordEnabled(flag(props, "password", false));
        // The text goes in last, with the length limit and the password mode already set. An entry
        // without "text" gives an empty string.
        field->setString(str(props, "text"));
        return {field, true};
    }
    if (className == "RichText") {
        auto* rich = ui::RichText::create();
        if (!rich) return {};
        if (has(props, "verticalSpace")) rich->setVerticalSpace(num(props, "verticalSpace", 0));
        const Json* elements = member(props, "elements");
        if (elements && elements->IsArray()) {
            int tag = 0;
            for (const auto& element : elements->GetArray()) {
                const Color3B c = colour(element, "color", Color3B(255, 255, 255));
                const uint8_t opacity = byteOf(element, "opacity", 255);
                ui::RichElement* made = nullptr;
                // An element with both names is taken as an image. One with neither makes nothing
                // and is skipped.
                if (has(element, "image")) {
                    made = ui::RichElementImage::create(tag, c, opacity, str(element, "image"));
                } else if (has(element, "text")) {
                    made = ui::RichElementText::create(tag, c, opacity, str(element, "text"), str(element, "font"),
                                                       std::clamp(num(element, "fontSize", 20), 1.f, 512.f));
                }
                if (made) rich->pushBackElement(made);
                // Counts skipped elements too, so the tag equals the element's index in the file:
                // of a text, an unknown element and an image, the made ones get tags 0 and 2.
                ++tag;
            }
        }
        return {rich, true};
    }
    if (className == "EditBox") {
        // The default for a box with a background picture and no size in its entry. Without a
        // picture the box is created bare, and width and height reach it through applyCommon.
        Size size(100, 30);
        sizeOf(props, size);
        const std::string background = str(props, "background");
        ui::EditBox* box = background.empty() ? ui::EditBox::create() : ui::EditBox::create(size, background, resType(background));
        if (!box) return {};
        if (has(props, "font")) box->setFontName(str(props, "font").c_str());
        if (has(props, "fontSize")) box->setFontSize(std::clamp(integer(props, "fontSize", 20), 1, 512));
        if (has(props, "fontColor")) box->setFontColor(colour4(props, "fontColor", Color4B(255, 255, 255, 255)));
        if (has(props, "placeholder")) box->setPlaceHolder(str(props, "placeholder").c_str());
        if (has(props, "maxLength")) box->setMaxLength(std::max(0, integer(props, "maxLength", 0)));
        if (has(props, "text")) box->setText(str(props, "text").c_str());
        return {box, true};
    }
    if (className == "Scale9Sprite") {
        const std::string frame = str(props, "frame"), texture = str(props, "texture");
        // The frame name wins over the texture, as in makeSprite.
        ui::Scale9Sprite* nine = !frame.empty()     ? ui::Scale9Sprite::createWithSpriteFrameName(frame)
                                 : !texture.empty() ? ui::Scale9Sprite::create(texture)
                                                    : nullptr;
        // Logs when a name was given but gave no picture; an entry that names none quietly gets an
        // empty sprite.
        if (!nine) {
            if (!frame.empty() || !texture.empty()) log("NodeReader: cannot read the picture of a Scale9Sprite");
            nine = ui::Scale9Sprite::create();
        }
        if (nine && has(props, "capInsets")) nine->setCapInsets(rectOf(props, "capInsets"));
        // The class is not handled as a widget: applyCommon gives it its size as the preferred
        // size, so takesSize is not needed.
        return {nine, false};
    }
    // The null node here is what marks a class name as unknown for make.
    return {};
}

// A widget child joins its container's own list: list items, pages, radio buttons.
void adopt(Node* parent, Node* child) {
    // A list takes widgets as items, and a page view takes layouts as pages. A child of another
    // kind falls through to the plain addChild below and hangs in the tree without being an item
    // or a page.
    if (auto* list = dynamic_cast<ui::ListView*>(parent)) {
        if (auto* item = dynamic_cast<ui::Widget*>(child)) {
            list->pushBackCustomItem(item);
            return;
        }
    } else if (auto* pages = dynamic_cast<ui::PageView*>(parent)) {
        if (auto* page = dynamic_cast<ui::Layout*>(child)) {
            pages->addPage(page);
            return;
        }
    }
    parent->addChild(child);
    // A radio button is added twice on purpose: as a child, which places it in the tree, and to
    // the group, which handles the selection. The order of the entries in the file is the order in
    // the group.
    if (auto* group = dynamic_cast<ui::RadioButtonGroup*>(parent)) {
        if (auto* radio = dynamic_cast<ui::RadioButton*>(child)) group->addRadioButton(radio);
    }
}

// What a class does once its children stand.
void finish(Node* node, const Json& props) {
    // Skins are chosen here and not in makeBoneNode because the bones and their skins are child
    // nodes, read after their parent was made.
    if (auto* skeleton = dynamic_cast<timeline::SkeletonNode*>(node)) {
        const std::string group = str(props, "skinGroup");
        if (!group.empty()) skeleton->changeSkins(group);
    }
    if (auto* bone = dynamic_cast<timeline::BoneNode*>(node)) {
        // A skeleton passes through here as well, so its own "skin" is shown after its skin group
        // has been applied.
        const std::string skin = str(props, "skin");
        if (!skin.empty()) bone->displaySkin(skin, true);
    }
    if (auto* group = dynamic_cast<ui::RadioButtonGroup*>(node)) {
        // The index counts the buttons that adopt has added, so it means something once all
        // children are in.
        if (has(props, "selectedIndex")) group->setSelectedButtonWithoutEvent(integer(props, "selectedIndex", 0));
    }
}

// The components whose node draws: the reader's node classes under a component entry.
bool isRenderComponent(const std::string& className) {
    return className == "Sprite" || className == "Armature" || className == "Particles" || className == "TileMap" ||
           className == "GUI";
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Callbacks

bool bindWidgetCallback(const std::string& callbackName, const std::string& callbackType, ui::Widget* sender,
                        Node* handler) {
    // The result tells whether a listener was added to the sender. A missing widget, handler or
    // name is answered without a log line; a wrong type or a function that is not found is logged.
    if (!sender || !handler || callbackName.empty()) return false;
    if (callbackType != "Touch" && callbackType != "Click" && callbackType != "Event") {
        log("NodeReader: unknown callback type \"%s\" for \"%s\"", callbackType.c_str(), callbackName.c_str());
        return false;
    }
    WidgetCallbackLocator::Callback callback;
    if (GUIReader* reader = GUIReader::getInstance()) {
        // Not every parse object can look up functions, so the cast picks out those that can. The
        // first one that returns a function ends the search.
        for (Ref* object : reader->getParseObjects()) {
            auto* locator = dynamic_cast<WidgetCallbackLocator*>(object);
            if (locator) callback = locator->locateCallback(handler, callbackName, sender);
            if (callback) break;
        }
    }
    if (!callback) {
        log("NodeReader: the handler of \"%s\" has no such function", callbackName.c_str());
        return false;
    }
    if (callbackType == "Touch") {
        sender->addTouchEventListener([callback](Ref* widget, ui::Widget::TouchEventType type) {
            // The callback gets the touch kind by pointer to a local, so the pointer is good
            // during the call alone. A click passes null instead, which lets one callback
            // signature serve all three types.
            const int kind = static_cast<int>(type);
            callback(widget, &kind);
        });
    } else if (callbackType == "Click") {
        sender->addClickEventListener([callback](Ref* widget) { callback(widget, nullptr); });
    } else {
        sender->addCCSEventListener([callback](Ref* widget, int kind) { callback(widget, &kind); });
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// The reader

NodeReader::NodeReader(NodeCallback callback) : _callback(std::move(callback)) {}

// Balances the retains made in build for callbacks that were queued but not yet taken by
// bindPending.
NodeReader::~NodeReader() {
    for (PendingCallback& pending : _pending) {
        pending.widget->release();
        pending.handler->release();
    }
}

// Accepts two layouts of an entry: {"classname": "Sprite", "options": {"x": 10}} and {"classname":
// "Sprite", "x": 10} read alike. Children and components are looked up on the entry itself, not in
// the options.
const Json& NodeReader::propertiesOf(const Json& entry) {
    const Json* options = member(entry, "options");
    return options && options->IsObject() ? *options : entry;
}

// Has to run before build: sprites are created from frame names, and pictures that are no files
// are looked up as frames, so the sheets must be in the cache first.
void NodeReader::loadSpriteSheets(const Json& file) {
    const Json* sheets = member(file, "spriteSheets");
    if (!sheets || !sheets->IsArray()) return;
    for (const auto& sheet : sheets->GetArray()) {
        if (sheet.IsString()) SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet.GetString());
    }
}

// Searches depth first, the node before its children and the first match winning, so of two
// widgets with the same tag the earlier one is found. Nodes that are no widgets are walked through
// as well, since widgets may hang below them.
ui::Widget* NodeReader::widgetByActionTag(Node* root, int actionTag) {
    if (!root) return nullptr;
    auto* widget = dynamic_cast<ui::Widget*>(root);
    if (widget && widget->getActionTag() == actionTag) return widget;
    for (Node* child : root->getChildren()) {
        if (ui::Widget* found = widgetByActionTag(child, actionTag)) return found;
    }
    if (widget) {
        // The protected children are not part of getChildren, so they need a walk of their own,
        // after the ordinary children.
        for (Node* child : widget->getProtectedChildren()) {
            if (ui::Widget* found = widgetByActionTag(child, actionTag)) return found;
        }
    }
    return nullptr;
}

Node* NodeReader::readNodeFile(const std::string& path) {
    const std::string content = FileUtils::getInstance()->getStringFromFile(path);
    // An empty file is treated like one that cannot be read.
    if (content.empty()) {
        log("NodeReader: cannot read %s", path.c_str());
        return nullptr;
    }
    return readNodeContent(content, path);
}

Node* NodeReader::readNodeContent(const std::string& content, const std::string& path) {
    rapidjson::Document json;
    parseJsonCutDeep(json, content);
    if (json.HasParseError() || !json.IsObject()) {
        log("NodeReader: %s is not a node file", path.empty() ? "the content" : path.c_str());
        return nullptr;
    }
    loadSpriteSheets(json);
    // While a place is on this stack, makeNested can see that a file is in use, and _files is not
    // empty, which holds back the binding of callbacks. An empty path is pushed too, for the
    // second reason.
    _files.push_back(placeOf(path));
    Node* root = build(json, nullptr, 0);
    _files.pop_back();
    // Callbacks are bound by the outermost reading, after the whole tree stands. A reading started
    // from within another one leaves its callbacks in the queue for the outer one.
    if (_files.empty()) bindPending();
    return root;
}

Node* NodeReader::readEntry(const Json& entry) {
    // Builds without pushing a file, so _files is empty unless the call comes from inside another
    // reading. In that case the binding is left to that reading.
    Node* node = build(entry, nullptr, 0);
    if (_files.empty()) bindPending();
    return node;
}

void NodeReader::bindPending() {
    std::vector<PendingCallback> pending;
    // The queue is emptied before the loop because looking up a function may run script code. If
    // that code reads more entries with this reader, they go into a fresh queue and do not disturb
    // the loop.
    pending.swap(_pending);
    for (PendingCallback& each : pending) {
        // Name and type are read from the widget now, not when it was queued, so a change made in
        // between counts. The result is not needed, as a failed binding logs itself.
        bindWidgetCallback(each.widget->getCallbackName(), each.widget->getCallbackType(), each.widget, each.handler);
        each.widget->release();
        each.handler->release();
    }
}

// Every way out but the last gives an empty node, so a bad file name costs the nested content but
// not the entry, whose position and children still apply.
Node* NodeReader::makeNested(const Json& props, int depth) {
    const std::string file = str(props, "file");
    if (file.empty()) return Node::create();
    const std::string place = placeOf(file);
    // Checks the files now open, not all files read. If a.json holds b.json and b.json holds
    // a.json, the stack is [a, b] at the second a.json, which is refused. The same file twice side
    // by side is fine, as it is popped after the first.
    if (std::find(_files.begin(), _files.end(), place) != _files.end() || _files.size() >= kMaxNestedFiles ||
        _nestedReads >= kMaxNestedReads) {
        log("NodeReader: the node file %s nests itself, too deep or too often; an empty node stands for it",
            file.c_str());
        return Node::create();
    }
    // Counted before the read, so files that fail to parse use up the total as well.
    ++_nestedReads;
    const std::string content = FileUtils::getInstance()->getStringFromFile(file);
    rapidjson::Document json;
    parseJsonCutDeep(json, content);
    if (content.empty() || json.HasParseError() || !json.IsObject()) {
        log("NodeReader: cannot read the node file %s", file.c_str());
        return Node::create();
    }
    loadSpriteSheets(json);
    _files.push_back(place);
    // The depth carries on from the outer file, so one limit covers the whole tree. The null
    // handler means that widgets of the nested file do not see scripted nodes of the file around
    // it.
    Node* root = build(json, nullptr, depth + 1);
    _files.pop_back();
    // build gives null when a limit is reached or the root could not be made.
    if (!root) return Node::create();
    // The nested file's timeline plays on its root, held at its first frame until an inner-action
    // frame of the file around it drives it.
    timeline::ActionTimeline* action =
        timeline::ActionTimelineCache::getInstance()->loadAnimationActionWithContent(file, content);
    if (action && !action->getTimelines().empty()) {
        // The action came from the cache, so a clone takes the tag, speed and playhead of this one
        // node. Two entries naming the same file can then run at different speeds.
        action = action->clone();
        action->setTag(timeline::ActionTimeline::INNER_ACTION_TAG);
        action->setTimeSpeed(num(props, "speed", 1));
        root->runAction(action);
        // Goes after runAction, which gives the action its target; the first frame is then put on
        // the nested root and held.
        action->gotoFrameAndPause(0);
    }
    // build goes on to apply the NodeFile entry's own properties to this root, so a position in
    // the outer entry replaces the one in the nested file.
    return root;
}

Node* NodeReader::make(const std::string& className, const Json& props, int depth, bool& scripted,
                       bool& takesSize) {
    // A class a script defined: its reader makes the object and takes its custom properties.
    GUIReader* guiReader = GUIReader::getInstance();
    // Asked before the built-in classes, so a script that registers a built-in name takes that
    // class over. Both the reader object and its parse operation must be there; otherwise the name
    // is looked up below.
    Ref* reader = guiReader ? guiReader->getParseObject(className) : nullptr;
    SEL_ParseEvent parse = guiReader ? guiReader->getParseCallBack(className) : nullptr;
    if (reader && parse) {
        Ref* made = ObjectFactory::getInstance()->createObject(className);
        auto* node = dynamic_cast<Node*>(made);
        if (node) node->retain();  // kept across the parse operation, which runs script code
        // Only a widget the create function made has properties to take.
        if (made) {
            rapidjson::Document custom;
            const std::string text = str(props, "customProperty");
            if (!text.empty()) parseJson(custom, text);
            // The custom properties are JSON text inside a string. Missing or broken text becomes
            // an empty object, so the parse operation gets a document it can look names up in.
            if (custom.HasParseError() || custom.IsNull()) custom.SetObject();
            // The reader is held during the call, since the script code it runs could drop it.
            reader->retain();
            (reader->*parse)(className, made, custom);
            reader->release();
        }
        if (node) node->autorelease();
        // Makes this node the handler of its own callback and of those below it in build. If the
        // created object is no Node, null goes back and build leaves the entry out.
        scripted = node != nullptr;
        takesSize = true;
        return node;
    }
    Made result;
    // An entry without a class name is a plain node and causes no log line.
    if (className.empty() || className == "Node") result = plainNode();
    else if (className == "Sprite") result = makeSprite(props);
    else if (className == "Label" || className == "BitmapLabel" || className == "AtlasLabel") result = makeLabel(className, props);
    else if (className == "Particles") {
        const std::string file = str(props, "file");
        auto* particles = file.empty() ? nullptr : ParticleSystemQuad::create(file);
        if (!particles) log("NodeReader: cannot read the particle system \"%s\"", file.c_str());
        result = particles ? Made{particles, false} : plainNode();
    } else if (className == "TileMap") {
        const std::string file = str(props, "file");
        auto* map = file.empty() ? nullptr : TMXTiledMap::create(file);
        if (!map) log("NodeReader: cannot read the tile map \"%s\"", file.c_str());
        result = map ? Made{map, false} : plainNode();
    } else if (className == "Armature") result = makeArmature(props);
    else if (className == "BoneNode" || className == "SkeletonNode") result = makeBoneNode(className, props);
    else if (className == "SpineSkeleton") result = makeSpine(props);
    else if (className == "NodeFile") result = {makeNested(props, depth), false};
    else {
        result = makeWidget(className, props);
        if (!result.node) {
            log("NodeReader: unknown class \"%s\"; a plain node stands for it", className.c_str());
            result = plainNode();
        }
    }
    takesSize = result.takesSize;
    return result.node;
}

// Takes the node by reference because a render component may replace it; build carries on with
// whatever node it holds afterwards. The caller owns one retain on the node, and that stays true
// after a replacement.
void NodeReader::addComponents(Node*& node, const Json& entry, int depth) {
    const Json* list = member(entry, "components");
    if (!list || !list->IsArray()) return;
    bool replaced = false;
    for (const auto& component : list->GetArray()) {
        if (!component.IsObject()) continue;
        const std::string className = str(component, "classname");
        Component* made = nullptr;
        if (isRenderComponent(className)) {
            Node* shown = nullptr;
            if (className == "GUI") {
                shown = GUIReader::getInstance()->widgetFromJsonFile(str(component, "file").c_str());
            } else {
                // The component is built as a full entry, with its own properties, children and
                // components, one level deeper. No handler is passed on to it.
                shown = build(component, nullptr, depth + 1);
            }
            if (!shown) continue;
            // The first render component takes the place of the object. Later ones, and all of
            // them when _renderNodeIsObject is off, are wrapped in a ComRender.
            if (_renderNodeIsObject && !replaced) {
                // The render node stands for the game object: it takes the object's place.
                replaced = true;
                // The new node is retained before the old one is released, and the retain passes
                // over to build, which balances it with its autorelease at the end.
                shown->retain();
                node->release();
                node = shown;
                continue;
            }
            made = ComRender::create(shown, str(component, "name", className).c_str());
        } else if (className == "ComAudio") {
            auto* audio = ComAudio::create();
            if (audio) {
                audio->setFile(str(component, "file").c_str());
                audio->setLoop(flag(component, "loop", false));
                // One flag decides both which volume is set and which kind of start is noted. The
                // volume is touched when the entry gives one, clamped to 0 to 1.
                const bool music = flag(component, "music", false);
                if (has(component, "volume")) {
                    const float volume = std::clamp(num(component, "volume", 1), 0.f, 1.f);
                    music ? audio->setBackgroundMusicVolume(volume) : audio->setEffectsVolume(volume);
                }
                if (flag(component, "play", false)) {
                    audio->setStartKind(music ? ComAudio::StartKind::MUSIC : ComAudio::StartKind::EFFECT);
                }
            }
            made = audio;
        } else if (className == "ComAttribute") {
            auto* attributes = ComAttribute::create();
            if (attributes) {
                const std::string file = str(component, "file");
                // The attributes written in the entry are set after those of the file.
                if (!file.empty()) attributes->parse(file);
                if (const Json* values = member(component, "attributes")) attributes->setValues(*values);
            }
            made = attributes;
        } else if (className == "ComController") {
            made = ComController::create();
        } else if (className == "ComExtensionData") {
            auto* data = ComExtensionData::create();
            if (data) {
                data->setCustomProperty(str(component, "customProperty"));
                data->setActionTag(integer(component, "actionTag", 0));
            }
            made = data;
        } else {
            // A component class a script defined.
            GUIReader* guiReader = GUIReader::getInstance();
            Ref* reader = guiReader ? guiReader->getParseObject(className) : nullptr;
            SEL_ParseEvent parse = guiReader ? guiReader->getParseCallBack(className) : nullptr;
            // The object is created when both the reader and its parse operation are known. An
            // object that is no Component is dropped by the cast and logged as unknown.
            Ref* object = reader && parse ? ObjectFactory::getInstance()->createObject(className) : nullptr;
            made = dynamic_cast<Component*>(object);
            if (made) {
                // Held across the parse operation, which runs script code; the autorelease after
                // it gives the hold back later, by which time addComponent has been called.
                made->retain();
                rapidjson::Document custom;
                const std::string text = str(component, "customProperty");
                if (!text.empty()) parseJson(custom, text);
                if (custom.HasParseError() || custom.IsNull()) custom.SetObject();
                reader->retain();
                (reader->*parse)(className, made, custom);
                reader->release();
                made->autorelease();
            } else {
                log("NodeReader: unknown component \"%s\"", className.c_str());
            }
        }
        if (!made) continue;
        // A render component got its name, or its class name for want of one, when ComRender was
        // created.
        if (has(component, "name") && !isRenderComponent(className)) made->setName(str(component, "name"));
        node->addComponent(made);
    }
}

// Turns one entry and all below it into a node. The order matters: make the node, let components
// replace it, set its properties, queue its callback, read the children, then finish. handler is
// the nearest scripted node above, or null. The result is autoreleased, so a caller that keeps it
// has to retain it or add it to a parent.
Node* NodeReader::build(const Json& entry, Node* handler, int depth) {
    if (!entry.IsObject()) return nullptr;
    // The root has depth 0, so entries down to depth 200 are made. Past a limit, entries give null
    // and their parents skip them, so what was built up to there is still returned.
    if (depth > kMaxDepth || _nodes >= kMaxNodes) {
        // Logs once per reader; without the flag each entry left out would write its own line.
        if (!_tooMany) log("NodeReader: the file nests too deep or holds too many nodes; the rest is left out");
        _tooMany = true;
        return nullptr;
    }
    const Json& props = propertiesOf(entry);
    // The class name is looked for on the entry first and in its options second, so either place
    // works.
    std::string className = str(entry, "classname");
    if (className.empty()) className = str(props, "classname");
    bool scripted = false, takesSize = false;
    Node* node = make(className, props, depth, scripted, takesSize);
    if (!node) return nullptr;
    ++_nodes;
    node->retain();  // kept across script code: custom readers, components, the callback
    // Goes before applyCommon because a render component may take the node's place: the properties
    // below must land on the node that stays.
    addComponents(node, entry, depth);
    applyCommon(node, props, takesSize);
    auto* widget = dynamic_cast<ui::Widget*>(node);
    if (widget) applyWidget(widget, props);
    // A widget's callback goes to the nearest node above it (itself included) that a script's
    // class made.
    Node* own = scripted ? node : handler;
    // A widget with no scripted node at or above it keeps its callback name, but nothing is
    // queued. The entry's own name counts here because applyWidget has just set it.
    if (widget && own && !widget->getCallbackName().empty()) {
        // Both are retained while queued, since script code may run before bindPending and let go
        // of them. bindPending or the destructor releases them.
        widget->retain();
        own->retain();
        _pending.push_back({widget, own});
    }
    Node* childHandler = own;
    // An entry may use either name or both; "children" are then added before "gameobjects".
    for (const char* list : {"children", "gameobjects"}) {
        const Json* children = member(entry, list);
        if (!children || !children->IsArray()) continue;
        for (const auto& child : children->GetArray()) {
            // A child that gives null is skipped and the ones after it are still read. The child
            // is finished, with everything below it, before it joins its parent.
            if (Node* childNode = build(child, childHandler, depth + 1)) adopt(node, childNode);
        }
    }
    // The children are in by now, which the choice of skins and of the selected radio button
    // depends on. The callback after it therefore sees children before their parents.
    finish(node, props);
    // A nested file's root was reported while its file was read.
    if (_callback && className != "NodeFile") _callback(node);
    // Balances the retain made after make, or the one addComponents took for a node that replaced
    // it.
    node->autorelease();
    return node;
}

} // namespace tavikstudio
