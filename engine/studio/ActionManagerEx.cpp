// The legacy action manager: reading the actions of UI files and finding them by file and name.
#include "engine/studio/ActionManagerEx.h"

#include "engine/2d/Node.h"
#include "engine/actions/Easing.h"
#include "engine/actions/InstantActions.h"
#include "engine/base/Log.h"
#include "engine/base/NumberCast.h"
#include "engine/studio/ActionFrame.h"
#include "engine/studio/ActionObject.h"
#include "engine/studio/NodeReader.h"
#include "engine/ui/Widget.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tavikstudio {

namespace {

// Frame indices in files beyond this are taken as this.
constexpr int kMaxFrameIndex = 1 << 20;

// Null until the first getInstance() and again after destroyInstance(), so a later getInstance()
// makes a new manager with no actions.
ActionManagerEx* sharedActionManager = nullptr;

// The name a UI file's actions are filed under: the file's name without its folder.
std::string fileKey(const char* jsonName) {
    const std::string path = jsonName ? jsonName : "";
    const size_t slash = path.find_last_of('/');
    // "ui/menu.json" becomes "menu.json", so files of the same name in different folders share one
    // entry. A key without a slash comes back unchanged, which lets readActions pass its key
    // through addActionObject again.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

const rapidjson::Value* member(const rapidjson::Value& object, const char* name) {
    // FindMember may only be called on an object, so this check lets callers pass any JSON value.
    // The pointer returned points into the document and is valid only while that lives.
    if (!object.IsObject()) return nullptr;
    auto it = object.FindMember(name);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

float number(const rapidjson::Value& object, const char* name, float otherwise) {
    const rapidjson::Value* v = member(object, name);
    if (!v || !v->IsNumber()) return otherwise;
    const float value = static_cast<float>(v->GetDouble());
    // A value that is not finite as a float counts as missing, so no infinity gets into positions,
    // scales or times.
    return std::isfinite(value) ? value : otherwise;
}

std::string text(const rapidjson::Value& object, const char* name) {
    const rapidjson::Value* v = member(object, name);
    return v && v->IsString() ? v->GetString() : "";
}

// A frame of a UI file's action: {"frame", "type", the kind's values, "easing", "easingParams"}.
ActionFrame* readFrame(const rapidjson::Value& json) {
    const std::string type = text(json, "type");
    ActionFrame* frame = nullptr;
    if (type == "move") {
        auto* f = ActionMoveFrame::create();
        f->setPosition(tavik2d::Vec2(number(json, "x", 0), number(json, "y", 0)));
        frame = f;
    } else if (type == "scale") {
        auto* f = ActionScaleFrame::create();
        f->setScaleX(number(json, "scaleX", 1));
        f->setScaleY(number(json, "scaleY", 1));
        frame = f;
    } else if (type == "rotation") {
        auto* f = ActionRotationFrame::create();
        f->setRotation(number(json, "rotation", 0));
        frame = f;
    } else if (type == "fade") {
        auto* f = ActionFadeFrame::create();
        // Converted with saturation first and clamped after, so 300 gives 255 and -20 gives 0.
        f->setOpacity(std::clamp(tavik2d::saturatingCast<int>(number(json, "opacity", 255)), 0, 255));
        frame = f;
    } else if (type == "tint") {
        auto* f = ActionTintFrame::create();
        tavik2d::Color3B colour(255, 255, 255);
        // Without "color" the tint stays white, but within a given one each missing channel is 0:
        // {"r": 255} is pure red, and a "color" that is not an object comes out black.
        if (const rapidjson::Value* c = member(json, "color")) {
            auto channel = [&](const char* name) {
                return static_cast<uint8_t>(std::clamp(tavik2d::saturatingCast<int>(number(*c, name, 0)), 0, 255));
            };
            colour = tavik2d::Color3B(channel("r"), channel("g"), channel("b"));
        }
        f->setColor(colour);
        frame = f;
    }
    // An unknown or missing type gives null, and readActions passes over that frame while keeping
    // the others.
    if (!frame) return nullptr;
    // Keeps the index between 0 and kMaxFrameIndex: -5 becomes 0 and 2000000 becomes 1048576.
    frame->setFrameIndex(std::clamp(tavik2d::saturatingCast<int>(number(json, "frame", 0)), 0, kMaxFrameIndex));
    const int easing = tavik2d::saturatingCast<int>(number(json, "easing", 0));
    // A curve number the easing table does not accept from files falls back to 0, which eased()
    // treats as no easing.
    frame->setEasingType(tavik2d::isFileEaseCurve(easing) ? easing : 0);
    if (const rapidjson::Value* params = member(json, "easingParams")) {
        std::vector<float> values;
        if (params->IsArray()) {
            for (const auto& p : params->GetArray()) {
                // At most four numbers are kept; entries of other types are passed over and take
                // no place in the list.
                if (p.IsNumber() && values.size() < 4) values.push_back(static_cast<float>(p.GetDouble()));
            }
        }
        frame->setEasingParameter(values);
    }
    return frame;
}

} // namespace

ActionManagerEx* ActionManagerEx::getInstance() {
    if (!sharedActionManager) sharedActionManager = new (std::nothrow) ActionManagerEx();
    return sharedActionManager;
}

void ActionManagerEx::destroyInstance() {
    ActionManagerEx* manager = sharedActionManager;
    // The pointer is cleared before the release, so it never refers to a manager that is already
    // gone.
    sharedActionManager = nullptr;
    tavik2d::safeRelease(manager);
}

void ActionManagerEx::addActionObject(const std::string& jsonName, ActionObject* action) {
    // Null is ignored. Actions keep the order they were added in, and a repeated name is not
    // replaced, which matters for the search in getActionByName.
    if (action) _actionDic[fileKey(jsonName.c_str())].pushBack(action);
}

void ActionManagerEx::readActions(const rapidjson::Value& file, const std::string& jsonName, tavik2d::Node* root) {
    const rapidjson::Value* list = member(file, "actions");
    // Without an "actions" array the actions read earlier stay as they are; an empty array gets
    // past this check and removes them.
    if (!list || !list->IsArray()) return;
    const std::string key = fileKey(jsonName.c_str());
    auto old = _actionDic.find(key);
    if (old != _actionDic.end()) {
        // The list is copied before the erase because erasing destroys old->second. The old
        // actions are then stopped from the copy, when the manager no longer finds them by name.
        const tavik2d::Vector<ActionObject*> replaced = old->second;
        _actionDic.erase(old);
        for (ActionObject* action : replaced) action->stop();
    }
    for (const auto& entry : list->GetArray()) {
        if (!entry.IsObject()) continue;
        ActionObject* action = ActionObject::create();
        if (!action) continue;
        // Set before the nodes are read, since the log message below prints it. An entry without a
        // name gets an empty one.
        action->setName(text(entry, "name").c_str());
        const rapidjson::Value* loop = member(entry, "loop");
        // Only a JSON true makes the action loop; a 1 or the string "true" counts as false.
        action->setLoop(loop && loop->IsBool() && loop->GetBool());
        // Defaults to 0.1 when missing or not a number, and is cut to 60 at the top, so 120
        // becomes 60.
        action->setUnitTime(std::min(number(entry, "unitTime", 0.1f), 60.f));
        if (const rapidjson::Value* nodes = member(entry, "nodes"); nodes && nodes->IsArray()) {
            for (const auto& nodeEntry : nodes->GetArray()) {
                const int actionTag = tavik2d::saturatingCast<int>(number(nodeEntry, "actionTag", 0));
                // Tags are looked up under the given root at reading time, so the widgets must
                // already be in its tree. A node entry whose widget is not found is logged and
                // left out, and the action keeps its other nodes.
                tavik2d::ui::Widget* widget = NodeReader::widgetByActionTag(root, actionTag);
                if (!widget) {
                    tavik2d::log("ActionManagerEx: no widget of action tag %d for the action \"%s\"", actionTag,
                                 action->getName());
                    continue;
                }
                ActionNode* node = ActionNode::create();
                node->setObject(widget);
                if (const rapidjson::Value* frames = member(nodeEntry, "frames"); frames && frames->IsArray()) {
                    for (const auto& frameEntry : frames->GetArray()) {
                        ActionFrame* frame = readFrame(frameEntry);
                        if (!frame) continue;
                        node->addFrame(frame);
                        // A widget shows a tint or a fade through the pictures inside it.
                        if (frame->getFrameType() == kKeyframeTint) widget->setCascadeColorEnabled(true);
                        // Set once while reading, and left on after the action has stopped.
                        if (frame->getFrameType() == kKeyframeFade) widget->setCascadeOpacityEnabled(true);
                    }
                }
                action->addActionNode(node);
            }
        }
        // Filed only after its nodes and frames are in place.
        addActionObject(key, action);
    }
}

ActionObject* ActionManagerEx::getActionByName(const char* jsonName, const char* actionName) {
    if (!jsonName || !actionName) return nullptr;
    auto it = _actionDic.find(fileKey(jsonName));
    if (it == _actionDic.end()) return nullptr;
    for (ActionObject* action : it->second) {
        // The comparison is exact and case-sensitive, and the first match in filing order wins: of
        // two actions named "open", the later one is not reachable by name.
        if (std::strcmp(action->getName(), actionName) == 0) return action;
    }
    return nullptr;
}

ActionObject* ActionManagerEx::playActionByName(const char* jsonName, const char* actionName) {
    return playActionByName(jsonName, actionName, nullptr);
}

ActionObject* ActionManagerEx::playActionByName(const char* jsonName, const char* actionName,
                                                tavik2d::CallFunc* func) {
    ActionObject* action = getActionByName(jsonName, actionName);
    // func is null when the call comes through the two-argument form. The action is returned
    // whether or not it was already playing, and null means that no such action is filed.
    if (action) action->play(func);
    return action;
}

ActionObject* ActionManagerEx::stopActionByName(const char* jsonName, const char* actionName) {
    ActionObject* action = getActionByName(jsonName, actionName);
    if (action) action->stop();
    return action;
}

void ActionManagerEx::releaseActions() {
    std::map<std::string, tavik2d::Vector<ActionObject*>> actions;
    // The swap empties the manager before the first stop(), so a lookup made meanwhile finds
    // nothing and a change to the manager's map cannot upset this loop. The local map lets go of
    // the actions when the function ends.
    actions.swap(_actionDic);
    for (auto& entry : actions) {
        for (ActionObject* action : entry.second) action->stop();
    }
}

} // namespace tavikstudio
