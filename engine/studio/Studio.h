// Every class of the scene editor's runtime in one include.
#pragma once

#include "engine/studio/AnimationInfo.h"
#include "engine/studio/Armature.h"
#include "engine/studio/ArmatureAnimation.h"
#include "engine/studio/ArmatureDataManager.h"
#include "engine/studio/ArmatureDatas.h"
#include "engine/studio/Bone.h"
#include "engine/studio/Components.h"
#include "engine/studio/DisplayManager.h"
#include "engine/studio/GUIReader.h"
#include "engine/studio/LegacyActions.h"
#include "engine/studio/SceneReader.h"
#include "engine/studio/Skin.h"
#include "engine/studio/timeline/ActionTimeline.h"
#include "engine/studio/timeline/Frames.h"
#include "engine/studio/timeline/SkeletonNodes.h"
#include "engine/studio/ObjectFactory.h"
