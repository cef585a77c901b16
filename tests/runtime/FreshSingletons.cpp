// Every runtime test starts from fresh process-wide objects, whichever tests ran before it in the
// same process: the runtime engine (and with it the console commands and the configuration
// reader), the file server, the director and the file utilities.
#include "engine/app/Director.h"
#include "engine/platform/FileUtils.h"
#include "lib/ConfigJsonReader.h"
#include "lib/runtime/FileServer.h"
#include "lib/runtime/RuntimeEngine.h"
#include "lib/runtime/ShellServices.h"

#include <gtest/gtest.h>

namespace {

class FreshSingletons : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo&) override {
        RuntimeEngine::destroyInstance();
        FileServer::destroyInstance();
        ConfigJsonReader::destroyInstance();
        tavik2d::Director::destroyInstance();
        tavik2d::FileUtils::destroyInstance();
        setCloseMainWindowHandler(nullptr);
    }
};

const bool installed = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new FreshSingletons());
    return true;
}();

} // namespace
