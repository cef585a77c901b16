// The legacy action manager: the actions of UI files by file and name.
#pragma once

#include "engine/base/Ref.h"
#include "engine/base/Vector.h"
#include "engine/studio/ActionObject.h"

#include <rapidjson/document.h>

#include <map>
#include <string>

namespace tavik2d {
class CallFunc;
class Node;
} // namespace tavik2d

namespace tavikstudio {

class ActionManagerEx : public tavik2d::Ref {
public:
    static ActionManagerEx* getInstance();
    static void destroyInstance();

    // Files the action under the UI file's name (without its folder).
    void addActionObject(const std::string& jsonName, ActionObject* action);
    // The actions of a UI file ("actions", see the README), acting on the widgets of the root
    // by their action tags; they replace the actions read from a file of the same name before.
    void readActions(const rapidjson::Value& file, const std::string& jsonName, tavik2d::Node* root);
    ActionObject* getActionByName(const char* jsonName, const char* actionName);
    ActionObject* playActionByName(const char* jsonName, const char* actionName);
    ActionObject* playActionByName(const char* jsonName, const char* actionName, tavik2d::CallFunc* func);
    ActionObject* stopActionByName(const char* jsonName, const char* actionName);
    void releaseActions();

private:
    ActionManagerEx() = default;
    std::map<std::string, tavik2d::Vector<ActionObject*>> _actionDic;
};

} // namespace tavikstudio
