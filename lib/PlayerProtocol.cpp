// The player's single-instance rule and the report of broken service contracts.
#include "lib/PlayerProtocol.h"

#include "engine/base/Log.h"
#include "engine/base/ScriptSupport.h"

namespace player {

namespace {

PlayerProtocol* instance = nullptr;

} // namespace

PlayerProtocol::PlayerProtocol() {
    if (instance) {
        reportContractFailure("CAN NOT CREATE MORE PLAYER INSTANCE");
        return;
    }
    instance = this;
}

PlayerProtocol::~PlayerProtocol() {
    // A refused second player must not take the instance pointer away from the first.
    if (instance == this) instance = nullptr;
}

PlayerProtocol* PlayerProtocol::getInstance() { return instance; }

void PlayerProtocol::destroyInstance() { delete instance; }

void reportContractFailure(const char* message) {
    if (!tavik2d::tv_assert_script_compatible(message)) tavik2d::log("Assert failed: %s", message);
}

} // namespace player
