// The assets managers against tiny HTTP servers on 127.0.0.1: version checks and downloads off the
// frame, the package stored under a safe name and unpacked inside the storage folder, damaged
// packages, and manifest updates that keep assets inside the storage folder and refuse those whose
// checksum does not match.
#include "engine/extension/assets/AssetsManager.h"
#include "engine/extension/assets/AssetsManagerEx.h"
#include "engine/extension/assets/EventAssetsManagerEx.h"
#include "engine/extension/assets/EventListenerAssetsManagerEx.h"
#include "engine/extension/assets/Manifest.h"

#include "engine/app/Director.h"
#include "engine/base/AsyncTaskPool.h"
#include "engine/base/Log.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/UserDefault.h"
#include "engine/events/EventDispatcher.h"
#include "engine/network/HttpClient.h"
#include "tests/network/LoopbackSupport.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <zip.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <fstream>
#include <map>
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

// Steps director frames until done() holds; the number of frames stepped goes to *frames.
bool stepUntil(const std::function<bool()>& done, int* frames = nullptr,
               std::chrono::milliseconds timeout = loopback::kTimeout) {
    return loopback::waitUntil(
        done,
        [frames] {
            Director::getInstance()->stepFrame(1.f / 60);
            if (frames) ++*frames;
        },
        timeout);
}

// Serves one GET with a body of 512 MB of zero bytes and no length (as good as endless: the
// client knows its size only when it ends), counting the bytes the client took.
class EndlessServer {
public:
    EndlessServer() {
        listenFd = loopback::listenOnFreePort(&port);
        thread = std::thread([this] {
            const int fd = ::accept(listenFd, nullptr, nullptr);
            if (fd < 0) return;
            std::string head;
            char byte;
            while (head.find("\r\n\r\n") == std::string::npos && ::recv(fd, &byte, 1, 0) == 1) head += byte;
            loopback::sendText(fd, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
            const std::string piece(1 << 20, '\0');
            while (sent < (uint64_t(512) << 20) && loopback::sendText(fd, piece)) sent += piece.size();
            ::close(fd);
        });
    }
    ~EndlessServer() {
        ::shutdown(listenFd, SHUT_RDWR);
        thread.join();
        ::close(listenFd);
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
    std::atomic<uint64_t> sent{0};

private:
    int listenFd = -1;
    int port = 0;
    std::thread thread;
};

// Steps frames until every task queued on the I/O worker so far has run.
void drainIoTasks() {
    bool done = false;
    AsyncTaskPool::getInstance()->enqueue(AsyncTaskPool::TaskType::TASK_IO, [&](void*) { done = true; }, nullptr, [] {});
    ASSERT_TRUE(stepUntil([&] { return done; }));
}

// A zip archive of the entries (name, bytes), deflated, as bytes.
std::string zipOf(const fs::path& scratch, const std::vector<std::pair<std::string, std::string>>& entries) {
    zipFile zip = zipOpen64(scratch.string().c_str(), APPEND_STATUS_CREATE);
    for (const auto& [name, bytes] : entries) {
        zip_fileinfo info{};
        zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                              Z_DEFAULT_COMPRESSION, 0);
        zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size()));
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
    const std::string archive = readFile(scratch);
    fs::remove(scratch);
    return archive;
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

TEST_F(AssetsManagersTest, APackageIsUnpackedInsideTheStoreOnceForEachNewVersion) {
    loopback::TinyHttpServer versions(200, "v2");
    fs::create_directories(folder / "elsewhere");
    fs::create_symlink(folder / "elsewhere", folder / "store" / "link");
    const std::string package = zipOf(folder / "scratch.zip", {{"a.txt", "AAA"},
                                                               {"dir/", ""},
                                                               {"dir/b.txt", std::string(100000, 'b')},
                                                               {"../escape.txt", "out"},
                                                               {"/tmp/assets-absolute.txt", "out"},
                                                               {"link/through.txt", "out"}});
    loopback::TinyHttpServer packages(200, package);
    Reports reports;
    auto* manager = new AssetsManager(packages.url("/files/..game.zip?x=1").c_str(), versions.url("/version").c_str(),
                                      store().c_str());
    manager->setDelegate(&reports);
    manager->deleteVersion();

    manager->update();
    ASSERT_TRUE(stepUntil([&] { return reports.successes == 1 || !reports.errors.empty(); }));
    EXPECT_TRUE(reports.errors.empty());
    // 0, what of the download had arrived by a frame (rising, below 100), then 100 once applied.
    ASSERT_GE(reports.progress.size(), 2u);
    EXPECT_EQ(reports.progress.front(), 0);
    EXPECT_EQ(reports.progress.back(), 100);
    for (size_t i = 1; i + 1 < reports.progress.size(); ++i) {
        EXPECT_GT(reports.progress[i], reports.progress[i - 1]);
        EXPECT_LT(reports.progress[i], 100);
    }
    EXPECT_EQ(readFile(folder / "store" / "a.txt"), "AAA");
    EXPECT_EQ(readFile(folder / "store" / "dir" / "b.txt"), std::string(100000, 'b'));
    EXPECT_FALSE(fs::exists(folder / "escape.txt"));
    EXPECT_FALSE(fs::exists("/tmp/assets-absolute.txt"));
    EXPECT_FALSE(fs::exists(folder / "elsewhere" / "through.txt"));
    // The package itself is kept, named from the URL's last part without its leading dots or query.
    EXPECT_EQ(manager->getPackageFile(), store() + "/game.zip");
    EXPECT_EQ(readFile(folder / "store" / "game.zip"), package);
    EXPECT_EQ(manager->getVersion(), "v2");

    // The same version again is no news; a forgotten one is news again (progress 0), and nothing
    // is downloaded for a check alone.
    EXPECT_TRUE(manager->checkUpdate());
    EXPECT_FALSE(manager->checkUpdate()) << "one check at a time";
    ASSERT_TRUE(stepUntil([&] { return !reports.errors.empty(); }));
    EXPECT_EQ(reports.errors, (std::vector<int>{static_cast<int>(AssetsManager::ErrorCode::NO_NEW_VERSION)}));
    manager->deleteVersion();
    const size_t reported = reports.progress.size();
    EXPECT_TRUE(manager->checkUpdate());
    ASSERT_TRUE(stepUntil([&] { return reports.progress.size() == reported + 1; }));
    EXPECT_EQ(reports.progress.back(), 0);
    EXPECT_EQ(manager->getVersion(), "");
    manager->setDelegate(nullptr);
    manager->release();
}

// Every file under the folder with its bytes, links as "-> target".
std::map<std::string, std::string> contentsOf(const fs::path& folder) {
    std::map<std::string, std::string> contents;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = fs::relative(it->path(), folder).string();
        if (it->is_symlink()) contents[name] = "-> " + fs::read_symlink(it->path()).string();
        else if (it->is_directory()) contents[name + "/"] = "";
        else contents[name] = readFile(it->path());
    }
    return contents;
}

// A package that does not unpack whole changes nothing in the storage folder: not the files an
// earlier version left, not the package kept from it, and no file of its own.
TEST_F(AssetsManagersTest, APackageThatDoesNotUnpackWholeLeavesTheStoreAsItWas) {
    const int uncompress = static_cast<int>(AssetsManager::ErrorCode::UNCOMPRESS);
    const int createFile = static_cast<int>(AssetsManager::ErrorCode::CREATE_FILE);
    std::string corrupt = zipOf(folder / "scratch.zip", {{"data.bin", std::string(5000, 'x')}});
    corrupt[corrupt.size() / 3] ^= 0x55;  // inside the deflated bytes
    // The second entry's deflated bytes spoiled, the first one whole and new.
    std::string badSecond = zipOf(folder / "scratch.zip", {{"a.txt", "new a"}, {"dir/b.txt", std::string(5000, 'y')}});
    badSecond[badSecond.find("dir/b.txt") + 9 + 3] ^= 0x55;
    // A whole archive whose second entry cannot be written: a folder of that name is there.
    const std::string blocked = zipOf(folder / "scratch.zip", {{"a.txt", "new a"}, {"folder", "a file"}});
    const struct {
        const char* what;
        std::string package;
        int error;
    } cases[] = {
        {"not an archive", "PACKAGE BYTES", uncompress},
        {"a damaged only entry", corrupt, uncompress},
        {"a damaged second entry", badSecond, uncompress},
        {"a second entry that cannot be written", blocked, createFile},
    };
    for (const auto& c : cases) {
        fs::remove_all(folder / "store");
        fs::create_directories(folder / "store" / "dir");
        fs::create_directories(folder / "store" / "folder");
        std::ofstream(folder / "store" / "a.txt") << "old a";
        std::ofstream(folder / "store" / "dir" / "b.txt") << "old b";
        std::ofstream(folder / "store" / "p.zip") << "the last package";
        const auto before = contentsOf(folder / "store");
        loopback::TinyHttpServer versions(200, "v3");
        loopback::TinyHttpServer packages(200, c.package);
        Reports reports;
        auto* manager = new AssetsManager(packages.url("/p.zip").c_str(), versions.url("/v").c_str(), store().c_str());
        manager->setDelegate(&reports);
        manager->deleteVersion();
        manager->update();
        ASSERT_TRUE(stepUntil([&] { return reports.successes == 1 || !reports.errors.empty(); })) << c.what;
        EXPECT_EQ(reports.errors, std::vector<int>{c.error}) << c.what;
        EXPECT_EQ(reports.successes, 0) << c.what;
        EXPECT_EQ(manager->getVersion(), "") << "the next check finds the version new again: " << c.what;
        EXPECT_EQ(contentsOf(folder / "store"), before) << c.what;
        manager->setDelegate(nullptr);
        manager->release();
    }
}

// The checks run off the frame: a version server that takes the connection and never answers
// holds up no frame, and the check gives up at the script's timeout.
TEST_F(AssetsManagersTest, ChecksAndUpdatesReturnAtOnceAndReportWhenTheServerAnswersOrNot) {
    loopback::TinyHttpServer missing(404, "v9");
    loopback::TinyHttpServer silent;
    silent.setHold(true);
    const int network = static_cast<int>(AssetsManager::ErrorCode::NETWORK);
    for (const std::string& url : {std::string("file:///etc/hostname"), std::string("ftp://127.0.0.1/v"), std::string()}) {
        Reports reports;
        AssetsManager manager("http://127.0.0.1:1/p.zip", url.c_str(), store().c_str());
        manager.setDelegate(&reports);
        EXPECT_FALSE(manager.checkUpdate()) << url;
        EXPECT_EQ(reports.errors, std::vector<int>{network}) << url;
        manager.setDelegate(nullptr);
    }
    for (const std::string& url : {missing.url("/v"), silent.url("/v")}) {
        Reports reports;
        auto* manager = new AssetsManager("http://127.0.0.1:1/p.zip", url.c_str(), store().c_str());
        manager->setDelegate(&reports);
        manager->setConnectionTimeout(1);
        manager->update();
        EXPECT_TRUE(reports.errors.empty()) << "nothing is known yet: " << url;
        int frames = 0;
        ASSERT_TRUE(stepUntil([&] { return !reports.errors.empty(); }, &frames)) << url;
        EXPECT_EQ(reports.errors, std::vector<int>{network}) << url;
        if (url == silent.url("/v")) EXPECT_GT(frames, 30) << "frames went on while the server kept silent";
        manager->setDelegate(nullptr);
        manager->release();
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

TEST_F(AssetsManagersTest, AFailedManifestDownloadCarriesTheTransferCode) {
    const fs::path local = folder / "project.manifest";
    std::ofstream(local) << R"({"version": "1", "remoteManifestUrl": "http://127.0.0.1:1/m", "assets": {}})";
    auto* manager = AssetsManagerEx::create(local.string(), store());
    manager->retain();
    std::vector<std::pair<EventAssetsManagerEx::EventCode, int>> events;
    auto* listener = EventListenerAssetsManagerEx::create(manager, [&](EventAssetsManagerEx* event) {
        events.emplace_back(event->getEventCode(), event->getCURLECode());
        EXPECT_EQ(event->getCURLMCode(), 0);
    });
    Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    manager->checkUpdate();
    ASSERT_TRUE(stepUntil([&] { return !events.empty(); }));
    EXPECT_EQ(events, (std::vector<std::pair<EventAssetsManagerEx::EventCode, int>>{
                          {EventAssetsManagerEx::EventCode::ERROR_DOWNLOAD_MANIFEST, CURLE_COULDNT_CONNECT}}));
    Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
    manager->release();
}

// An asset without an end in sight is cut at the bound a package has: it fails to update,
// nothing of it is kept, and no more than the bound (and what was on its way) was taken.
TEST_F(AssetsManagersTest, AnEndlessAssetIsCutAtThePackagesBound) {
    EndlessServer endless;
    loopback::TinyHttpServer manifests(200, R"({"version": "2", "packageUrl": ")" + endless.url("/") +
                                                R"(", "assets": {"endless": {"path": "endless.bin"}}})");
    const fs::path local = folder / "project.manifest";
    std::ofstream(local) << R"({"version": "1", "remoteManifestUrl": ")" << manifests.url("/m") << R"(", "assets": {}})";
    auto* manager = AssetsManagerEx::create(local.string(), store());
    manager->retain();
    std::vector<std::string> failed;
    auto* listener = EventListenerAssetsManagerEx::create(manager, [&](EventAssetsManagerEx* event) {
        if (event->getEventCode() == EventAssetsManagerEx::EventCode::ERROR_UPDATING)
            failed.push_back(event->getAssetId() + ": " + event->getMessage());
    });
    Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    tavik2d::LogCapture log;
    // However slow the machine, the transfer ends at the size bound, not at the time bound.
    network::HttpClient::getInstance()->setTimeoutForRead(24 * 3600);
    manager->update();
    ASSERT_TRUE(stepUntil(
        [&] {
            return manager->getState() == AssetsManagerEx::State::FAIL_TO_UPDATE ||
                   manager->getState() == AssetsManagerEx::State::UP_TO_DATE;
        },
        nullptr, std::chrono::hours(1)));
    EXPECT_EQ(manager->getState(), AssetsManagerEx::State::FAIL_TO_UPDATE);
    EXPECT_EQ(failed, std::vector<std::string>{"endless: the asset is larger than 268435456 bytes"});
    EXPECT_TRUE(log.contains("AssetsManagerEx: the asset 'endless' is larger than 268435456 bytes"));
    EXPECT_LT(endless.sent, (uint64_t(256) << 20) + (uint64_t(64) << 20));
    EXPECT_FALSE(fs::exists(folder / "store" / "endless.bin"));
    Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
    manager->release();
}

// A staging folder that a player closed in the middle of an unpack left is removed by the next
// check of a manager of that storage folder, but not while an unpack (of another player, here
// the lock it holds) is under way there; a file of a staging folder's name is the game's.
TEST_F(AssetsManagersTest, StagingFoldersLeftByAnUnpackThatDidNotEndAreRemovedByTheNextCheck) {
    const fs::path left = folder / "store" / ".unpacking-Ab12Cd";
    fs::create_directories(left / "files");
    std::ofstream(left / "files" / "big.bin") << std::string(100000, 'x');
    std::ofstream(folder / "store" / ".unpacking-note") << "the game's";
    loopback::TinyHttpServer versions(200, "v1");
    Reports reports;
    auto* manager = new AssetsManager("http://127.0.0.1:1/p.zip", versions.url("/v").c_str(), store().c_str());
    manager->setDelegate(&reports);
    auto check = [&] {
        const size_t heard = reports.progress.size() + reports.errors.size();
        ASSERT_TRUE(manager->checkUpdate());
        ASSERT_TRUE(stepUntil([&] { return reports.progress.size() + reports.errors.size() > heard; }));
        drainIoTasks();
    };

    const int unpacking = ::open(store().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(::flock(unpacking, LOCK_SH), 0);
    check();
    EXPECT_TRUE(fs::exists(left / "files" / "big.bin")) << "an unpack is under way";
    ::close(unpacking);

    tavik2d::LogCapture log;
    check();
    EXPECT_FALSE(fs::exists(left));
    EXPECT_EQ(readFile(folder / "store" / ".unpacking-note"), "the game's");
    EXPECT_TRUE(log.contains("AssetsManager: removed " + left.string() + ", left by an unpack that did not end"));
    manager->setDelegate(nullptr);
    manager->release();
}

} // namespace

