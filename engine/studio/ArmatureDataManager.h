// The one store of armature, animation and texture data, filled from armature files.
#pragma once

#include "engine/base/Map.h"
#include "engine/base/Ref.h"

#include <map>
#include <string>
#include <vector>

namespace tavikstudio {

class AnimationData;
class ArmatureData;
class TextureData;

// A loading target's progress operation: called with the share of the files loaded so far.
using SEL_ProgressFunc = void (tavik2d::Ref::*)(float);

class ArmatureDataManager : public tavik2d::Ref {
public:
    static ArmatureDataManager* getInstance();
    static void destroyInstance();
    ~ArmatureDataManager() override;

    virtual bool init();

    // Data filed under an id; the config file path (may be empty) lets removeArmatureFileInfo
    // drop everything one file brought.
    void addArmatureData(const std::string& id, ArmatureData* armatureData,
                         const std::string& configFilePath = "");
    ArmatureData* getArmatureData(const std::string& id);
    void removeArmatureData(const std::string& id);
    void addAnimationData(const std::string& id, AnimationData* animationData,
                          const std::string& configFilePath = "");
    AnimationData* getAnimationData(const std::string& id);
    void removeAnimationData(const std::string& id);
    void addTextureData(const std::string& id, TextureData* textureData,
                        const std::string& configFilePath = "");
    TextureData* getTextureData(const std::string& id);
    void removeTextureData(const std::string& id);
    const tavik2d::Map<std::string, ArmatureData*>& getArmatureDatas() const { return _armatureDatas; }
    const tavik2d::Map<std::string, AnimationData*>& getAnimationDatas() const { return _animationDatas; }
    const tavik2d::Map<std::string, TextureData*>& getTextureDatas() const { return _textureDatas; }

    // Reads an armature file (the JSON form, see ArmatureFile.h) and files its armatures,
    // animations and textures under their names, loading the sprite sheets it names (relative to
    // it); with three paths, the given sprite sheet too. A file that cannot be read is logged and
    // recorded all the same.
    void addArmatureFileInfo(const std::string& configFilePath);
    void addArmatureFileInfo(const std::string& imagePath, const std::string& plistPath,
                             const std::string& configFilePath);
    // Loads on the main thread during the next frames, calling the target's progress operation
    // after each file with the share loaded so far (1 after the last). The target is kept alive
    // until its last report.
    void addArmatureFileInfoAsync(const std::string& configFilePath, tavik2d::Ref* target,
                                  SEL_ProgressFunc selector);
    void addArmatureFileInfoAsync(const std::string& imagePath, const std::string& plistPath,
                                  const std::string& configFilePath, tavik2d::Ref* target,
                                  SEL_ProgressFunc selector);
    // Drops the data, sprite sheets and record that the file brought.
    void removeArmatureFileInfo(const std::string& configFilePath);
    void addSpriteFrameFromFile(const std::string& plistPath, const std::string& imagePath,
                                const std::string& configFilePath = "");
    bool isAutoLoadSpriteFile() const { return _autoLoadSpriteFile; }
    bool isArmatureFileLoaded(const std::string& configFilePath) const;

private:
    struct RelativeData {
        std::vector<std::string> armatures, animations, textures, plistFiles;
    };

    ArmatureDataManager() = default;
    RelativeData* relativeData(const std::string& configFilePath);
    void loadAsync(std::vector<std::string> files, const std::string& configFilePath,
                   tavik2d::Ref* target, SEL_ProgressFunc selector);

    tavik2d::Map<std::string, ArmatureData*> _armatureDatas;
    tavik2d::Map<std::string, AnimationData*> _animationDatas;
    tavik2d::Map<std::string, TextureData*> _textureDatas;
    std::map<std::string, RelativeData> _relativeDatas;
    bool _autoLoadSpriteFile = true;
};

} // namespace tavikstudio
