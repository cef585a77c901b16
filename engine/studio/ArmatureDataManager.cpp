// The armature data store: data by id, what each armature file brought, and loading on later
// frames.
#include "engine/studio/ArmatureDataManager.h"

#include "engine/2d/SpriteFrameCache.h"
#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/base/Stage.h"
#include "engine/platform/FileUtils.h"
#include "engine/studio/ArmatureDatas.h"
#include "engine/studio/ArmatureFile.h"

#include <algorithm>
#include <memory>
#include <new>

namespace tavikstudio {

namespace {

// Files armature, animation and texture data in three maps by id, and notes under each config file
// path which ids and plists came with it, so that one call can drop them again. Reading a file
// goes in a fixed order: its record, its sprite sheets, then its data. Loading on later frames
// runs that same blocking read inside a scheduler step, with a shared job carrying the target and
// the count from step to step. All of it hangs off one manager, made by the first getInstance and
// made afresh when asked for after destroyInstance.
ArmatureDataManager* sharedManager = nullptr;

// Keeps a record's lists free of duplicates, so loading the same file twice does not make its
// removal go over an id twice.
void addOnce(std::vector<std::string>* names, const std::string& name) {
    if (std::find(names->begin(), names->end(), name) == names->end()) names->push_back(name);
}

// Keeps a loading target alive between the frames that report to it.
struct LoadJob {
    std::vector<std::string> files;
    std::string configFilePath;
    tavik2d::Ref* target = nullptr;
    SEL_ProgressFunc selector = nullptr;
    size_t loaded = 0;

    // Pairs with the retain in loadAsync. It runs when the last queued step holding the job is
    // gone, so the target is released even if the steps end without a report.
    ~LoadJob() { tavik2d::safeRelease(target); }
};

// Loads one file of the job on the next frame and reports it; the manager may be destroyed
// meanwhile, so each step finds it anew.
void queueLoadStep(tavik2d::Scheduler* scheduler, std::shared_ptr<LoadJob> job) {
    scheduler->performFunctionInTavikThread([scheduler, job]() {
        // After destroyInstance this makes a new manager, and the file is then filed there; null
        // is left only when creating one fails.
        ArmatureDataManager* manager = ArmatureDataManager::getInstance();
        ++job->loaded;
        // Only the last step reads anything; earlier ones just count. For an image and a config
        // file, step one reports 1/2 and step two reads the config and reports 2/2.
        if (job->loaded == job->files.size() && manager) manager->addArmatureFileInfo(job->configFilePath);
        const float progress = static_cast<float>(job->loaded) / static_cast<float>(job->files.size());
        // Reported after the read, so a target told 1 can already look up the data that was filed.
        if (job->target && job->selector) (job->target->*(job->selector))(progress);
        if (job->loaded < job->files.size()) queueLoadStep(scheduler, job);
    });
}

} // namespace

ArmatureDataManager* ArmatureDataManager::getInstance() {
    if (!sharedManager) {
        sharedManager = new (std::nothrow) ArmatureDataManager();
        // A manager whose init fails is deleted and the pointer cleared, so this call returns null
        // and the next one tries again.
        if (sharedManager && !sharedManager->init()) {
            delete sharedManager;
            sharedManager = nullptr;
        }
    }
    return sharedManager;
}

void ArmatureDataManager::destroyInstance() {
    ArmatureDataManager* manager = sharedManager;
    // Cleared before the release, so a getInstance call made while the old manager is being torn
    // down does not hand out the dying object.
    sharedManager = nullptr;
    tavik2d::safeRelease(manager);
}

ArmatureDataManager::~ArmatureDataManager() {
    // A manager that someone retained can outlive destroyInstance and a successor; the comparison
    // keeps its late destruction from clearing the successor's pointer.
    if (sharedManager == this) sharedManager = nullptr;
}

bool ArmatureDataManager::init() {
    _armatureDatas.clear();
    _animationDatas.clear();
    _textureDatas.clear();
    _relativeDatas.clear();
    return true;
}

ArmatureDataManager::RelativeData* ArmatureDataManager::relativeData(const std::string& configFilePath) {
    if (configFilePath.empty()) return nullptr;
    // Indexing creates an empty record on first use, which is what makes isArmatureFileLoaded true
    // for the path. The pointer stays valid while other records are added, until this one is
    // erased.
    return &_relativeDatas[configFilePath];
}

void ArmatureDataManager::addArmatureData(const std::string& id, ArmatureData* armatureData,
                                          const std::string& configFilePath) {
    // Tested before the record is touched, so null data neither creates a record nor lists an id.
    if (!armatureData) return;
    if (RelativeData* data = relativeData(configFilePath)) addOnce(&data->armatures, id);
    _armatureDatas.insert(id, armatureData);
}

ArmatureData* ArmatureDataManager::getArmatureData(const std::string& id) { return _armatureDatas.at(id); }

// Takes the data out of the map but leaves the id listed in its file's record.
void ArmatureDataManager::removeArmatureData(const std::string& id) { _armatureDatas.erase(id); }

void ArmatureDataManager::addAnimationData(const std::string& id, AnimationData* animationData,
                                           const std::string& configFilePath) {
    if (!animationData) return;
    if (RelativeData* data = relativeData(configFilePath)) addOnce(&data->animations, id);
    _animationDatas.insert(id, animationData);
}

AnimationData* ArmatureDataManager::getAnimationData(const std::string& id) { return _animationDatas.at(id); }

void ArmatureDataManager::removeAnimationData(const std::string& id) { _animationDatas.erase(id); }

void ArmatureDataManager::addTextureData(const std::string& id, TextureData* textureData,
                                         const std::string& configFilePath) {
    if (!textureData) return;
    if (RelativeData* data = relativeData(configFilePath)) addOnce(&data->textures, id);
    _textureDatas.insert(id, textureData);
}

TextureData* ArmatureDataManager::getTextureData(const std::string& id) { return _textureDatas.at(id); }

void ArmatureDataManager::removeTextureData(const std::string& id) { _textureDatas.erase(id); }

void ArmatureDataManager::addArmatureFileInfo(const std::string& configFilePath) {
    // Recorded even when it cannot be read, so that removing it is always possible.
    relativeData(configFilePath);
    if (configFilePath.empty()) return;
    if (!isJsonArmatureFileName(configFilePath)) {
        tavik2d::log("Armature file %s is not read: only the JSON form (.ExportJson, .json) is", configFilePath.c_str());
        return;
    }
    tavik2d::FileUtils* files = tavik2d::FileUtils::getInstance();
    // A missing file and an empty one both end up as empty text and are treated alike below.
    const std::string text = files->isFileExist(configFilePath) ? files->getStringFromFile(configFilePath) : "";
    if (text.empty()) {
        tavik2d::log("Armature file %s cannot be read", configFilePath.c_str());
        return;
    }
    ArmatureFileContent content;
    // On failure the path stays recorded, but no sheet or data of the file is filed.
    if (!readArmatureFile(configFilePath, text, &content)) return;
    // The sheets first: the armatures' displays look their pictures up there.
    if (_autoLoadSpriteFile) {
        // The pair holds the plist path first and the image path second, the reverse of the public
        // three-path overload.
        for (const auto& sheet : content.spriteSheets) addSpriteFrameFromFile(sheet.first, sheet.second, configFilePath);
    }
    for (ArmatureData* data : content.armatures) addArmatureData(data->name, data, configFilePath);
    for (AnimationData* data : content.animations) addAnimationData(data->name, data, configFilePath);
    for (TextureData* data : content.textures) addTextureData(data->name, data, configFilePath);
}

void ArmatureDataManager::addArmatureFileInfo(const std::string& imagePath, const std::string& plistPath,
                                              const std::string& configFilePath) {
    // This sheet is loaded whatever _autoLoadSpriteFile says, and before the config file for the
    // same reason as the sheets named inside it.
    addSpriteFrameFromFile(plistPath, imagePath, configFilePath);
    addArmatureFileInfo(configFilePath);
}

bool ArmatureDataManager::isArmatureFileLoaded(const std::string& configFilePath) const {
    // Tells whether a record exists, not whether the file was read: an unreadable file counts, and
    // so does a path that has had just a sprite sheet added under it.
    return _relativeDatas.count(configFilePath) != 0;
}

void ArmatureDataManager::addArmatureFileInfoAsync(const std::string& configFilePath, tavik2d::Ref* target,
                                                   SEL_ProgressFunc selector) {
    loadAsync({configFilePath}, configFilePath, target, selector);
}

void ArmatureDataManager::addArmatureFileInfoAsync(const std::string& imagePath, const std::string& plistPath,
                                                   const std::string& configFilePath, tavik2d::Ref* target,
                                                   SEL_ProgressFunc selector) {
    // The sheet is loaded during this call; what waits for later frames is the config file. The
    // image still counts as a step, so the target hears 0.5 and then 1.
    addSpriteFrameFromFile(plistPath, imagePath, configFilePath);
    loadAsync({imagePath, configFilePath}, configFilePath, target, selector);
}

void ArmatureDataManager::loadAsync(std::vector<std::string> files, const std::string& configFilePath,
                                    tavik2d::Ref* target, SEL_ProgressFunc selector) {
    tavik2d::Scheduler* scheduler = tavik2d::Stage::get()->getScheduler();
    // Leaves before the target is retained, so nothing needs undoing; the target then gets no
    // report.
    if (!scheduler) return;
    tavik2d::safeRetain(target);
    auto job = std::make_shared<LoadJob>();
    // Must not be empty, since the steps divide by its size and stop by comparing with it; the
    // callers here pass one or two paths.
    job->files = std::move(files);
    job->configFilePath = configFilePath;
    job->target = target;
    job->selector = selector;
    queueLoadStep(scheduler, std::move(job));
}

void ArmatureDataManager::removeArmatureFileInfo(const std::string& configFilePath) {
    auto it = _relativeDatas.find(configFilePath);
    if (it == _relativeDatas.end()) return;
    // Moved out and erased first, so the path already counts as not loaded while its data is
    // dropped, and the loops run over a local copy.
    RelativeData data = std::move(it->second);
    _relativeDatas.erase(it);
    for (const std::string& id : data.armatures) removeArmatureData(id);
    for (const std::string& id : data.animations) removeAnimationData(id);
    for (const std::string& id : data.textures) removeTextureData(id);
    for (const std::string& plist : data.plistFiles) {
        // The cache is shared, so frames of this plist go for its other users too.
        tavik2d::SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(plist);
    }
}

void ArmatureDataManager::addSpriteFrameFromFile(const std::string& plistPath, const std::string& imagePath,
                                                 const std::string& configFilePath) {
    // With an empty config path nothing is noted, and removeArmatureFileInfo will not drop the
    // sheet.
    if (RelativeData* data = relativeData(configFilePath)) addOnce(&data->plistFiles, plistPath);
    tavik2d::SpriteFrameCache* cache = tavik2d::SpriteFrameCache::getInstance();
    if (imagePath.empty()) {
        cache->addSpriteFramesWithFile(plistPath);
    } else {
        cache->addSpriteFramesWithFile(plistPath, imagePath);
    }
}

} // namespace tavikstudio
