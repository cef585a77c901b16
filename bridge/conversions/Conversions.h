// Every Lua conversion a binding needs: scalars and strings, engine Values, objects and containers.
#pragma once

#include "bridge/conversions/ObjectConversions.h"
#include "bridge/conversions/ScalarConversions.h"
#include "bridge/conversions/ValueConversions.h"
#include "bridge/conversions/GeometryConversions.h"
#include "bridge/conversions/RenderRecordConversions.h"
#include "bridge/conversions/SceneRecordConversions.h"
#include "bridge/conversions/EngineContainerConversions.h"
