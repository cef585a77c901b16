// Scene files (".tsd"): the XML form of a node file, turned into the node file's JSON so the
// node reader and the timeline cache read it as they read any node file. The README ("Scene
// files") says what the form holds.
#pragma once

#include <string>

namespace tavikstudio {

struct SceneFileJson {
    std::string nodeFile;      // the node file's JSON text; empty when the XML is no scene file
    bool hasTimeline = false;  // whether the file holds a Timeline element
    std::string problem;       // why it is no scene file
};

// Whether a file name is that of a scene file in the XML form (".tsd" anywhere in it, as the
// scene-file runtime picks it).
bool isSceneFileXmlName(const std::string& name);

SceneFileJson sceneFileToNodeJson(const std::string& xml);

} // namespace tavikstudio
