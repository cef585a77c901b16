// The scene-file runtime: shows a scene editor's file (".tsb" binary or ".tsd") directly,
// without scripts.
#include "lib/runtime/RuntimeTVSImpl.h"

#include "engine/2d/Node.h"
#include "engine/2d/Scene.h"
#include "engine/app/Director.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/studio/TSLoader.h"
#include "engine/studio/timeline/ActionTimeline.h"
#include "engine/studio/timeline/ActionTimelineCache.h"
#include "engine/ui/Helper.h"
#include "lib/ConfigJsonReader.h"

#include <expat.h>

#include <cstring>

using tavik2d::Director;

namespace {

// The scene editor's own loader: binary files through TSLoader::createNode, scene files through
// its simulator path with their timeline.
SceneFileLoader studioLoader() {
    SceneFileLoader loader;
    loader.loadBinary = [](const std::string& file) { return tavik2d::TSLoader::getInstance()->createNode(file); };
    loader.loadForSimulator = [](const std::string& file) -> tavik2d::Node* {
        using tavikstudio::timeline::ActionTimelineCache;
        tavik2d::Node* node = tavik2d::TSLoader::getInstance()->createNodeWithFlatBuffersForSimulator(file);
        if (!node) return nullptr;
        // A file without a timeline action is still shown; its node simply runs no action.
        if (auto* action = ActionTimelineCache::getInstance()->createActionWithFlatBuffersForSimulator(file)) {
            node->runAction(action);
            action->gotoFrameAndPlay(0);
        }
        return node;
    };
    loader.doLayout = [](tavik2d::Node* node) { tavik2d::ui::Helper::doLayout(node); };
    return loader;
}

// The one loader every load goes through, built on first use. It is returned by reference so that
// setLoader can overwrite it in place.
SceneFileLoader& sceneLoader() {
    static SceneFileLoader loader = studioLoader();
    return loader;
}

// Sizes the node to the visible area and lays it out.
void fitToVisibleSize(tavik2d::Node* node) {
    // The size is set before the layout, so that the layout works with the new size.
    node->setContentSize(Director::getInstance()->getVisibleSize());
    // A loader given to setLoader may leave this callback unset; the node is then only resized.
    if (sceneLoader().doLayout) sceneLoader().doLayout(node);
}

// A new scene holding the node replaces the running scene, or becomes the first one.
void showInNewScene(tavik2d::Node* node) {
    tavik2d::Scene* scene = tavik2d::Scene::create();
    scene->addChild(node);
    Director* director = Director::getInstance();
    if (director->getRunningScene()) director->replaceScene(scene);
    else director->runWithScene(scene);
}

// What the scan of a scene file's root looks for.
struct RootScan {
    // Kept here because the element callbacks receive only this struct, and the start callback
    // needs the parser to stop it.
    XML_Parser parser;
    int depth = 0;
    bool found = false;
    bool centered = false;
};

// Depth counts the open elements, so the root makes it 1 and the root's first child makes it 2.
// For a root whose first child is <PropertyGroup Type="Node">, the second call sets both found and
// centered.
void XMLCALL onStartElement(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto* scan = static_cast<RootScan*>(data);
    if (++scan->depth != 2) return;
    // The root's first child element decides; nothing after it matters.
    scan->found = true;
    // Expat passes attributes as name and value pairs ended by a null, so attributes[0] is null
    // for an element without any. Only the first pair is looked at: a Type written after another
    // attribute does not count.
    if (std::strcmp(name, "PropertyGroup") == 0 && attributes[0] && std::strcmp(attributes[0], "Type") == 0) {
        const char* type = attributes[1];
        scan->centered = std::strcmp(type, "Skeleton") == 0 || std::strcmp(type, "Node") == 0;
    }
    // XML_FALSE ends the parse for good rather than suspending it. Expat may still report the end
    // of an empty element afterwards, which only lowers the depth.
    XML_StopParser(scan->parser, XML_FALSE);
}

void XMLCALL onEndElement(void* data, const XML_Char*) { --static_cast<RootScan*>(data)->depth; }

} // namespace

// Gives false for empty text, for a root without child elements and when no parser can be created,
// so the caller then leaves the node where it is.
bool isCenteredSceneRoot(const std::string& xml) {
    RootScan scan;
    scan.parser = XML_ParserCreate(nullptr);
    if (!scan.parser) return false;
    XML_SetUserData(scan.parser, &scan);
    XML_SetElementHandler(scan.parser, onStartElement, onEndElement);
    // The result is not used: a deliberate stop in the callback also makes XML_Parse report an
    // error, so the flags in scan carry the answer.
    XML_Parse(scan.parser, xml.data(), static_cast<int>(xml.size()), XML_TRUE);
    XML_ParserFree(scan.parser);
    return scan.found && scan.centered;
}

// Replaces all the callbacks at once, for later loads only; a scene already shown stays as it is.
void RuntimeTVSImpl::setLoader(const SceneFileLoader& loader) { sceneLoader() = loader; }

bool RuntimeTVSImpl::findsEntry() const {
    return tavik2d::FileUtils::getInstance()->isFileExist(ConfigJsonReader::getInstance()->getEntry());
}

// Here the argument is a scene file's name, not code to run, and an empty one means the configured
// entry. The extension is searched for anywhere in the name and ".tsd" is tried first, so
// "a.tsd.tsb" loads as a .tsd file. A name with neither extension does nothing.
void RuntimeTVSImpl::startScript(const std::string& file) {
    const std::string name = file.empty() ? ConfigJsonReader::getInstance()->getEntry() : file;
    if (name.find(".tsd") != std::string::npos) loadTsdFile(name);
    else if (name.find(".tsb") != std::string::npos) loadTsbFile(name);
}

void loadTsbFile(const std::string& file) {
    tavik2d::log("\n------------------------------------------------\n");
    tavik2d::log("[WARNING]: using **SUITABLE** Tavik Studio generate tsb file!!");
    tavik2d::log("LOAD Tavik Studio FILE (.tsb): %s", file.c_str());
    tavik2d::log("\n------------------------------------------------\n");
    tavik2d::Node* node = sceneLoader().loadBinary ? sceneLoader().loadBinary(file) : nullptr;
    // On a failed load the function returns before any scene is created, so whatever is running
    // stays on screen.
    if (!node) return;
    fitToVisibleSize(node);
    showInNewScene(node);
}

void loadTsdFile(const std::string& file) {
    tavik2d::log("------------------------------------------------");
    tavik2d::log("LOAD Tavik Studio FILE (.tsd): %s", file.c_str());
    tavik2d::log("------------------------------------------------");
    // An unset callback is treated like a failed load: node is null and the running scene is left
    // alone.
    tavik2d::Node* node = sceneLoader().loadForSimulator ? sceneLoader().loadForSimulator(file) : nullptr;
    if (!node) return;
    fitToVisibleSize(node);
    // The file is read here as XML text, separately from the loader, because the node it built
    // does not tell which type the root had.
    if (isCenteredSceneRoot(tavik2d::FileUtils::getInstance()->getStringFromFile(file))) {
        const auto size = Director::getInstance()->getVisibleSize();
        // Puts the node's origin in the middle of the visible area: 960 by 640 gives (480, 320).
        // Other roots keep the position they were loaded with.
        node->setPosition(size.width / 2, size.height / 2);
    }
    showInNewScene(node);
}
