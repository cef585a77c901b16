// The reader of scene-editor UI files: builds widget trees from them.
#pragma once

#include "engine/base/Ref.h"

#include <rapidjson/document.h>

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tavik2d {
class Node;
namespace ui {
class Widget;
}
} // namespace tavik2d

namespace tavikstudio {

// A parse operation for the custom properties of one widget class: (class name, widget, options).
using SEL_ParseEvent = void (tavik2d::Ref::*)(const std::string&, tavik2d::Ref*, const rapidjson::Value&);

// What the reader of a script-defined class can do besides making objects and taking their
// properties: find, on an object it made, the function that a widget's callback names.
class WidgetCallbackLocator {
public:
    // Called with the widget and its event kind (null for a click, which has none).
    using Callback = std::function<void(tavik2d::Ref* sender, const int* eventType)>;
    virtual ~WidgetCallbackLocator() = default;
    // The callable for the function of the name on the handler, living as long as the sender;
    // empty when the handler is not an object of this reader's class or has no such function.
    virtual Callback locateCallback(tavik2d::Node* handler, const std::string& name, tavik2d::Ref* sender) = 0;
};

class GUIReader : public tavik2d::Ref {
public:
    static GUIReader* getInstance();
    static void destroyInstance();
    // Whether the singleton exists (getInstance would make one).
    static bool hasInstance();
    ~GUIReader() override;

    // Reads a UI file ({"version", "spriteSheets", "widgetTree": entry, "actions": [...]}): the
    // widget tree of its entries (see NodeReader) and its actions, which the action manager
    // files under the file's name. Null when the file cannot be read or its root is no widget.
    tavik2d::ui::Widget* widgetFromJsonFile(const char* fileName);
    // Binary UI files are not read by this engine: null.
    tavik2d::ui::Widget* widgetFromBinaryFile(const char* fileName);

    // "1.2.3.4" -> 1234; 0 for an empty or malformed text.
    int getVersionInteger(const char* str);
    void setFilePath(const std::string& path) { _filePath = path; }
    const std::string& getFilePath() const { return _filePath; }

    // The class name's reader object and parse operation, replacing earlier ones. The reader keeps
    // a reference to the object until it is replaced or the reader is destroyed.
    void registerTypeAndCallBack(const std::string& classType, tavik2d::Ref* object, SEL_ParseEvent callBack);
    tavik2d::Ref* getParseObject(const std::string& classType) const;
    SEL_ParseEvent getParseCallBack(const std::string& classType) const;
    // Every registered reader object.
    std::vector<tavik2d::Ref*> getParseObjects() const;

private:
    GUIReader() = default;

    std::string _filePath;
    std::unordered_map<std::string, tavik2d::Ref*> _mapObject;  // retained
    std::unordered_map<std::string, SEL_ParseEvent> _mapParseSelector;
};

} // namespace tavikstudio
