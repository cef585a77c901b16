// What the skeleton fuzz targets share: a skeleton node made from a file and an atlas, given
// every skin and animation the file names, played and drawn with its debug lines.
#pragma once

#include "engine/base/JsonText.h"
#include "engine/spine/SkeletonAnimation.h"
#include "tests/fuzz/EngineFuzzSupport.h"
#include "tests/fuzz/FuzzSupport.h"

#include <rapidjson/document.h>

#include <string>
#include <vector>

namespace fuzz {

inline void playSkeleton(const std::string& skeletonPath, const std::string& atlasPath, const std::string& skeletonText) {
    tavik2d::AutoreleasePool pool;
    spine::SkeletonAnimation* skeleton = spine::SkeletonAnimation::createWithFile(skeletonPath, atlasPath);
    skeleton->setDebugBonesEnabled(true);
    skeleton->setDebugSlotsEnabled(true);

    // The names a script would ask for are the file's own.
    std::vector<std::string> names{"", "default"};
    rapidjson::Document json;
    tavik2d::parseJson(json, skeletonText);
    if (!json.HasParseError() && json.IsObject()) {
        for (const char* member : {"animations", "skins"}) {
            const auto found = json.FindMember(member);
            if (found == json.MemberEnd()) continue;
            if (found->value.IsObject()) {
                for (const auto& entry : found->value.GetObject()) names.push_back(entry.name.GetString());
            } else if (found->value.IsArray()) {
                for (const auto& skin : found->value.GetArray()) {
                    if (skin.IsObject() && skin.HasMember("name") && skin["name"].IsString())
                        names.push_back(skin["name"].GetString());
                }
            }
        }
    }
    // A few dozen names show every path; each setSkin walks every slot, so all of a huge file's
    // names would only measure the loop.
    if (names.size() > 40) names.resize(40);
    int track = 0;
    for (const std::string& name : names) {
        skeleton->setSkin(name);
        skeleton->setMix(names[size_t(track) % names.size()], name, 0.2f);
        skeleton->setAnimation(track % 3, name, track % 2 == 0);
        skeleton->addAnimation(track % 3, name, false, track % 4 == 0 ? 0.0f : 0.1f);
        ++track;
    }
    showNode(skeleton);
    skeleton->setToSetupPose();
    skeleton->clearTracks();
    showNode(skeleton);
}

} // namespace fuzz
