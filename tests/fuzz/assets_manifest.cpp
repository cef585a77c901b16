// Fuzz target: assets manifests (JSON), read as a manager's local and remote manifests whose
// versions, search paths and assets are compared, each asset placed inside a storage folder.
#include "engine/extension/assets/Manifest.h"
#include "engine/extension/assets/PackageFiles.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace tavik2d;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = fuzz::text(data, size);
    extension::Manifest remote;
    if (!remote.parseText(text)) return 0;
    extension::Manifest local;
    local.parseText(R"({"version": "1.0", "assets": {"a.png": {"md5": "00"}}})");
    (void)(local.getVersion() == remote.getVersion());
    remote.getPackageUrl();
    remote.getManifestFileUrl();
    remote.getVersionFileUrl();
    remote.getSearchPaths();
    for (const auto& [id, asset] : remote.getAssets()) {
        auto found = local.getAssets().find(id);
        (void)(found != local.getAssets().end() && found->second.md5 == asset.md5);
        extension::pathInside("/storage/", asset.path);
    }
    return 0;
}
