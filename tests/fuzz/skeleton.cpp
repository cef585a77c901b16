// Fuzz target: skeleton files, read into a skeleton node whose animations are set, queued and run.
#include "engine/base/JsonText.h"
#include "engine/spine/SkeletonAnimation.h"
#include "tests/fuzz/EngineFuzzSupport.h"
#include "tests/fuzz/FuzzSupport.h"

#include <rapidjson/document.h>

using namespace tavik2d;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AutoreleasePool pool;
    const std::string path = fuzz::Scratch::get().write("skeleton.json", data, size);
    spine::SkeletonAnimation* skeleton = spine::SkeletonAnimation::createWithFile(path, "skeleton.atlas");

    // The names a script would ask for are the file's own.
    std::vector<std::string> names{"", "default"};
    rapidjson::Document json;
    parseJson(json, fuzz::text(data, size).c_str());
    if (!json.HasParseError() && json.IsObject()) {
        const auto animations = json.FindMember("animations");
        if (animations != json.MemberEnd() && animations->value.IsObject())
            for (const auto& entry : animations->value.GetObject()) names.push_back(entry.name.GetString());
    }
    int track = 0;
    for (const std::string& name : names) {
        skeleton->setSkin(name);
        skeleton->setAnimation(track % 3, name, track % 2 == 0);
        skeleton->addAnimation(track % 3, name, false, 0.1f);
        ++track;
    }
    fuzz::showNode(skeleton);
    return 0;
}
