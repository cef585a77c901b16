// Widget classes that scripts define for the GUI reader and the object factory.
#pragma once

#include "engine/base/Ref.h"
#include "engine/studio/GUIReader.h"

#include <rapidjson/document.h>

#include <string>

struct lua_State;

namespace tavikstudio {

// A class name with two Lua functions: one makes an object of the class, one receives the
// custom properties that a file gives such an object (as JSON text). The reader also finds the
// functions that the widgets' callbacks of a file name on an object it made (see bindCallback of
// the node loader): the object's own fields or those of its script class.
class CustomGUIReader : public tavik2d::Ref, public WidgetCallbackLocator {
public:
    // A reader registered with the object factory and the GUI reader under the class name; the GUI
    // reader keeps it until a later reader of the class replaces it.
    static CustomGUIReader* create(const std::string& className, int createFunc, int setPropsFunc);
    ~CustomGUIReader() override;

    void init(const std::string& className, int createFunc, int setPropsFunc);
    // The object the create function returns (any engine object; not retained); null otherwise.
    tavik2d::Ref* createObject();
    void applyCustomProperties(const std::string& classType, tavik2d::Ref* widget,
                               const rapidjson::Value& customOptions);

    const std::string& getClassName() const { return _className; }
    Callback locateCallback(tavik2d::Node* handler, const std::string& name, tavik2d::Ref* sender) override;

private:
    CustomGUIReader() = default;

    std::string _className;
    int _createFunc = 0;
    int _setPropsFunc = 0;
};

} // namespace tavikstudio
