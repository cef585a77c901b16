// The assets manifest: a JSON file naming the package, the remote files, the version and the assets.
#pragma once

#include "engine/base/Ref.h"

#include <map>
#include <string>
#include <vector>

namespace tavik2d {
namespace extension {

// A manifest: a JSON file naming the package URL, the remote manifest and version files, the
// version, the search paths and the assets with their checksums.
class Manifest : public Ref {
public:
    struct Asset {
        std::string md5;
        std::string path;
    };

    Manifest() = default;
    // Reads the file through the file utilities; an unreadable or malformed file leaves the
    // manifest unloaded.
    explicit Manifest(const std::string& manifestUrl);
    // Reads the JSON text; false (and nothing loaded) when it is not a manifest.
    bool parseText(const std::string& text);

    bool isLoaded() const { return _loaded; }
    bool isVersionLoaded() const { return _versionLoaded; }
    const std::string& getPackageUrl() const { return _packageUrl; }
    const std::string& getManifestFileUrl() const { return _remoteManifestUrl; }
    const std::string& getVersionFileUrl() const { return _remoteVersionUrl; }
    const std::string& getVersion() const { return _version; }
    std::vector<std::string> getSearchPaths() const { return _searchPaths; }
    const std::map<std::string, Asset>& getAssets() const { return _assets; }

private:
    bool _loaded = false;
    bool _versionLoaded = false;
    std::string _packageUrl, _remoteManifestUrl, _remoteVersionUrl, _version;
    std::vector<std::string> _searchPaths;
    std::map<std::string, Asset> _assets;
};

} // namespace extension
} // namespace tavik2d
