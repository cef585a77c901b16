// The engine's factory of objects by class name, which file readers use for classes they do not
// know themselves.
#pragma once

#include "engine/base/Ref.h"

#include <functional>
#include <string>
#include <unordered_map>

namespace tavikstudio {

class ObjectFactory {
public:
    using Instance = std::function<tavik2d::Ref*()>;

    struct TInfo {
        TInfo() = default;
        TInfo(const std::string& type, Instance instance) : _class(type), _fun(std::move(instance)) {}
        std::string _class;
        Instance _fun;
    };

    static ObjectFactory* getInstance();
    static void destroyInstance();

    // A later registration of a class name replaces the earlier one.
    void registerType(const TInfo& t);
    // What the class's creation function returns (not retained); null for an unknown class.
    tavik2d::Ref* createObject(const std::string& name);
    void unregisterType(const std::string& name) { _typeMap.erase(name); }
    void removeAll() { _typeMap.clear(); }

private:
    std::unordered_map<std::string, TInfo> _typeMap;
};

} // namespace tavikstudio
