// Fuzz target: scene-editor UI files. The bytes are read as a UI file; the widget tree is shown,
// and each of its actions (named by the file) is played frame by frame, moved to times and stopped.
#include "engine/base/JsonText.h"
#include "engine/studio/ActionManagerEx.h"
#include "engine/studio/ActionObject.h"
#include "engine/studio/GUIReader.h"
#include "engine/ui/Widget.h"
#include "tests/fuzz/EngineFuzzSupport.h"
#include "tests/fuzz/FuzzSupport.h"

#include <rapidjson/document.h>

#include <string>
#include <vector>

using namespace tavik2d;
using namespace tavikstudio;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AutoreleasePool pool;
    const std::string path = fuzz::Scratch::get().write("ui.json", data, size);
    ui::Widget* widget = GUIReader::getInstance()->widgetFromJsonFile(path.c_str());
    fuzz::showNode(widget);

    // The actions' names, as a script would know them from the file.
    std::vector<std::string> names;
    rapidjson::Document json;
    parseJson(json, fuzz::text(data, size));
    if (!json.HasParseError() && json.IsObject()) {
        auto actions = json.FindMember("actions");
        if (actions != json.MemberEnd() && actions->value.IsArray()) {
            for (const auto& action : actions->value.GetArray()) {
                auto name = action.IsObject() ? action.FindMember("name") : action.MemberEnd();
                if (action.IsObject() && name != action.MemberEnd() && name->value.IsString()) {
                    names.push_back(name->value.GetString());
                }
                if (names.size() >= 8) break;
            }
        }
    }
    ActionManagerEx* manager = ActionManagerEx::getInstance();
    for (const std::string& name : names) {
        ActionObject* action = manager->playActionByName("ui.json", name.c_str());
        if (!action) continue;
        for (int i = 0; i < 3; ++i) {
            action->simulationActionUpdate(0.25f);
            fuzz::showNode(widget);
        }
        action->updateToFrameByTime(action->getTotalTime() / 2);
        action->pause();
        manager->stopActionByName("ui.json", name.c_str());
    }
    manager->releaseActions();
    return 0;
}
