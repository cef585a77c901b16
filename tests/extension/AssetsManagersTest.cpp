// The assets managers against tiny HTTP servers on 127.0.0.1: version checks, the package stored
// under a safe name, and manifest updates that keep assets inside the storage folder and refuse
// those whose checksum does not match.
#include "engine/extension/assets/AssetsManager.h"
#include "engine/extension/assets/AssetsManagerEx.h"
#include "engine/extension/assets/EventAssetsManagerEx.h"
#include "engine/extension/assets/EventListenerAssetsManagerEx.h"
#include "engine/extension/assets/Manifest.h"

#include "engine/app/Director.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/UserDefault.h"
#include "engine/events/EventDispatcher.h"
#include "engine/network/HttpClient.h"
#include "tests/network/LoopbackSupport.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace tavik2d;
using namespace tavik2d::extension;
namespace fs = std::filesystem;

struct Reports : AssetsManagerDelegateProtocol {
    std::vector<int> errors;
    std::vector<int> progress;
    int successes = 0;
    void onUpdateError(int code) override { errors.push_back(code); }
    void onUpdateProgress(int percent) override { progress.push_back(percent); }
    void onUpdateSuccess() override { ++successes; }
};

std::string readFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string md5(const std::string& data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), digest, &length, EVP_md5(), nullptr);
    std::string hex;
    char byte[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(byte, sizeof byte, "%02x", digest[i]);
        hex += byte;
    }
    return hex;
}

bool stepUntil(const std::function<bool()>& done) {
    return loopback::waitUntil(done, [] { Director::getInstance()->stepFrame(1.f / 60); });
}

class AssetsManagersTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("assets-test-" + std::to_string(::getpid()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder / "store");
        UserDefault::setXMLFilePath((folder / "defaults.xml").string());
    }
    void TearDown() override {
        network::HttpClient::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
        UserDefault::destroyInstance();
        fs::remove_all(folder);
    }

    std::string store() const { return (folder / "store").string(); }

    fs::path folder;
};

TEST_F(AssetsManagersTest, APackageArrivesOnceForEachNewVersion) {
    loopback::TinyHttpServer versions(200, "v2");
    loopback::TinyHttpServer packages(200, "PACKAGE BYTES");
    Reports reports;
    auto* manager = new AssetsManager(packages.url("/files/..game.zip?x=1").c_str(), versions.url("/version").c_str(),
                                      store().c_str());
    manager->setDelegate(&reports);
    manager->deleteVersion();

    manager->update();
    ASSERT_TRUE(stepUntil([&] { return reports.successes == 1 || !reports.errors.empty(); }));
    EXPECT_TRUE(reports.errors.empty());
    EXPECT_EQ(reports.progress, (std::vector<int>{0, 100}));
    // The name comes from the URL's last part, without its leading dots or query.
    EXPECT_EQ(manager->getPackageFile(), store() + "/game.zip");
    EXPECT_EQ(readFile(folder / "store" / "game.zip"), "PACKAGE BYTES");
    EXPECT_EQ(manager->getVersion(), "v2");

    // The same version again is no news.
    EXPECT_FALSE(manager->checkUpdate());
    EXPECT_EQ(reports.errors, (std::vector<int>{static_cast<int>(AssetsManager::ErrorCode::NO_NEW_VERSION)}));
    manager->deleteVersion();
    EXPECT_TRUE(manager->checkUpdate());
    manager->setDelegate(nullptr);
    delete manager;
}

TEST_F(AssetsManagersTest, VersionFilesOnlyComeFromWorkingHttpServers) {
    loopback::TinyHttpServer missing(404, "v9");
    const int network = static_cast<int>(AssetsManager::ErrorCode::NETWORK);
    for (const std::string& url : {std::string("file:///etc/hostname"), std::string("ftp://127.0.0.1/v"),
                                   missing.url("/v"), std::string()}) {
        Reports reports;
        AssetsManager manager("http://127.0.0.1:1/p.zip", url.c_str(), store().c_str());
        manager.setDelegate(&reports);
        EXPECT_FALSE(manager.checkUpdate()) << url;
        EXPECT_EQ(reports.errors, std::vector<int>{network}) << url;
        manager.setDelegate(nullptr);
    }
}

TEST_F(AssetsManagersTest, AManifestUpdateKeepsOnlyCheckedAssetsInsideTheStore) {
    const std::string body = "asset body";
    loopback::TinyHttpServer assets(200, body);
    std::string remote = R"({"version": "2", "packageUrl": ")" + assets.url("/") + R"(", "assets": {
        "good": {"path": "dir/good.txt", "md5": ")" + md5(body) + R"("},
        "tampered": {"path": "bad.txt", "md5": "00000000000000000000000000000000"},
        "escape": {"path": "../escaped.txt", "md5": ")" + md5(body) + R"("},
        "absolute": {"path": "/tmp/absolute.txt"}}})";
    loopback::TinyHttpServer manifests(200, remote);
    const fs::path local = folder / "project.manifest";
    std::ofstream(local) << R"({"version": "1", "remoteManifestUrl": ")" << manifests.url("/project.manifest")
                         << R"(", "searchPaths": ["a", "b"], "assets": {}})";

    auto* manager = AssetsManagerEx::create(local.string(), store());
    manager->retain();
    ASSERT_TRUE(manager->getLocalManifest()->isLoaded());
    EXPECT_EQ(manager->getLocalManifest()->getSearchPaths(), (std::vector<std::string>{"a", "b"}));
    std::vector<EventAssetsManagerEx::EventCode> codes;
    std::vector<std::string> failed;
    auto* listener = EventListenerAssetsManagerEx::create(manager, [&](EventAssetsManagerEx* event) {
        codes.push_back(event->getEventCode());
        if (event->getEventCode() == EventAssetsManagerEx::EventCode::ERROR_UPDATING) {
            failed.push_back(event->getAssetId() + ": " + event->getMessage());
        }
    });
    Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);

    using Code = EventAssetsManagerEx::EventCode;
    manager->checkUpdate();
    ASSERT_TRUE(stepUntil([&] { return !codes.empty(); }));
    EXPECT_EQ(codes, std::vector<Code>{Code::NEW_VERSION_FOUND});
    EXPECT_EQ(manager->getState(), AssetsManagerEx::State::NEED_UPDATE);

    manager->update();
    ASSERT_TRUE(stepUntil([&] { return manager->getState() != AssetsManagerEx::State::UPDATING; }));
    EXPECT_EQ(manager->getState(), AssetsManagerEx::State::FAIL_TO_UPDATE);
    EXPECT_EQ(codes.back(), Code::UPDATE_FAILED);
    std::sort(failed.begin(), failed.end());
    EXPECT_EQ(failed, (std::vector<std::string>{"absolute: asset path outside the storage folder",
                                                "escape: asset path outside the storage folder",
                                                "tampered: checksum mismatch"}));
    EXPECT_EQ(readFile(folder / "store" / "dir" / "good.txt"), body);
    EXPECT_FALSE(fs::exists(folder / "store" / "bad.txt"));
    EXPECT_FALSE(fs::exists(folder / "escaped.txt"));

    Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
    manager->release();
}

} // namespace
