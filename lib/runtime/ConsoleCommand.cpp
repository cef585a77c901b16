// The console command handler: the "sendrequest" console command, whose JSON requests run on the
// main thread and are answered with a framed JSON reply on the same connection.
#include "lib/runtime/ConsoleCommand.h"

#include "engine/app/Director.h"
#include "engine/base/Console.h"
#include "engine/base/JsonText.h"
#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/platform/FileUtils.h"
#include "lib/ConfigJsonReader.h"
#include "lib/runtime/FileServer.h"
#include "lib/runtime/RuntimeEngine.h"
#include "lib/runtime/RuntimeSupport.h"
#include "lib/runtime/ShellServices.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>

using rapidjson::Document;
using rapidjson::Value;
using tavik2d::FileUtils;

namespace {

ConsoleCommand* s_instance = nullptr;

// The runtime the four runtime commands go to; null when none can be chosen.
RuntimeProtocol* commandRuntime() {
    RuntimeEngine* engine = RuntimeEngine::getInstance();
    if (!engine->getCurrentRuntime()) engine->selectRuntimeForEntry();
    return engine->getCurrentRuntime();
}

void addText(Value& object, const char* name, const std::string& text, Document::AllocatorType& allocator) {
    object.AddMember(Value(name, allocator), Value(text.c_str(), static_cast<rapidjson::SizeType>(text.size()), allocator),
                     allocator);
}

// "workdir" and "writablePath": apply the request's "path" and echo it.
template <class Apply>
void pathCommand(const Document& request, Document& reply, Apply apply) {
    auto& allocator = reply.GetAllocator();
    const auto path = request.FindMember("path");
    if (path != request.MemberEnd() && path->value.IsString()) {
        const std::string text(path->value.GetString(), path->value.GetStringLength());
        apply(text);
        Value body(rapidjson::kObjectType);
        addText(body, "path", text, allocator);
        reply.AddMember("body", body, allocator);
    }
    reply.AddMember("code", 0, allocator);
}

void removeFiles(const Document& request, Document& reply) {
    auto& allocator = reply.GetAllocator();
    const auto files = request.FindMember("files");
    if (files != request.MemberEnd() && files->value.IsArray()) {
        FileServer* server = FileServer::getInstance();
        RuntimeProtocol* runtime = RuntimeEngine::getInstance()->getCurrentRuntime();
        Value body(rapidjson::kObjectType);
        for (const Value& entry : files->value.GetArray()) {
            if (!entry.IsString()) continue;
            const std::string name(entry.GetString(), entry.GetStringLength());
            // Only files under the write directory can be removed: a name that leads out of it
            // (by its text, or through a link on the way) counts as one that cannot.
            if (isSafeRelativeName(name) && runtime) runtime->onRemoveFile(name);
            const int result = server->removePushedFile(name);
            if (result != 0) body.AddMember(Value(name.c_str(), allocator), Value(result), allocator);
            if (result != 2) server->removeFileInfo(name);
        }
        reply.AddMember("body", body, allocator);
    }
    reply.AddMember("code", 0, allocator);
}

} // namespace

ConsoleCommand* ConsoleCommand::getInstance() {
    if (!s_instance) s_instance = new ConsoleCommand();
    return s_instance;
}

void ConsoleCommand::destroyInstance() {
    tavik2d::Director::getInstance()->getConsole()->stop();
    delete s_instance;
    s_instance = nullptr;
}

void ConsoleCommand::init() {
    ConfigJsonReader* reader = ConfigJsonReader::getInstance();
    init(reader->getConsolePortNumber(), reader->getUploadPortNumber());
}

void ConsoleCommand::init(int consolePort, int uploadPort) {
    tavik2d::Console* console = tavik2d::Director::getInstance()->getConsole();
    static const tavik2d::Console::Command command{
        "sendrequest", "send command to runtime.Args[json format]",
        [](int socket, const std::string& args) {
            if (s_instance) s_instance->onSendCommand(socket, args);
        }};
    console->addCommand(command);
    console->setBindAddress(runtimeBindAddress());
    // A console a script opened before listens already, on its own port.
    const bool consoleListens = console->listenOnTCP(consolePort) || console->isListening();

    fileServer = FileServer::getInstance();
    const bool uploadListens = fileServer->listenOnPort(uploadPort) || fileServer->isListening();
    fileServer->readFileInfo();

    // What an IDE cannot reach is said on the waiting screen, with why.
    const std::string consoleWhy = consoleListens ? "" : console->getListenError();
    const std::string uploadWhy = uploadListens ? "" : fileServer->getListenError();
    deaf = !consoleListens && !uploadListens;
    in_addr address{};
    if (deaf && inet_pton(AF_INET, runtimeBindAddress().c_str(), &address) != 1) {
        listenProblem = consoleWhy;  // the address, whatever the port
    } else if (deaf && consoleWhy == uploadWhy) {
        listenProblem = "ports " + std::to_string(consolePort) + " and " + std::to_string(uploadPort) + ": " + consoleWhy;
    } else {
        listenProblem.clear();
        if (!consoleListens) listenProblem = "console port " + std::to_string(consolePort) + ": " + consoleWhy;
        if (!uploadListens) {
            if (!listenProblem.empty()) listenProblem += "; ";
            listenProblem += "upload port " + std::to_string(uploadPort) + ": " + uploadWhy;
        }
    }
    if (deaf) tavik2d::log("ConsoleCommand: nothing listens: %s", listenProblem.c_str());
    else if (!listenProblem.empty()) tavik2d::log("ConsoleCommand: not listening: %s", listenProblem.c_str());
}

void ConsoleCommand::onSendCommand(int socket, const std::string& args) {
    // The handler may be gone by the time the main thread gets to the request, and the
    // connection as well: the reply goes to the connection that asked or nowhere, never to a
    // later one on the same descriptor. The connection is held until then, so a client that
    // ended its input after asking still gets the reply.
    tavik2d::Console* console = tavik2d::Director::getInstance()->getConsole();
    const unsigned long long connection = console->holdConnection(socket);
    tavik2d::Director::getInstance()->getScheduler()->performFunctionInTavikThread([socket, connection, args] {
        tavik2d::Console* console = tavik2d::Director::getInstance()->getConsole();
        if (s_instance) {
            const std::string frame = s_instance->replyTo(args);
            if (!frame.empty()) console->sendToConnection(socket, connection, frame);
        }
        console->releaseConnection(socket, connection);
    });
}

std::string ConsoleCommand::frameReply(const std::string& json) {
    char length[32];
    std::snprintf(length, sizeof length, "%ld:", static_cast<long>(json.size()));
    return std::string(1, '\x01') + length + json;
}

void ConsoleCommand::handleRequest(const std::string& text, int socket) {
    const std::string frame = replyTo(text);
    if (!frame.empty()) sendAll(socket, frame.data(), frame.size());
}

std::string ConsoleCommand::replyTo(const std::string& text) {
    Document request;
    tavik2d::parseJson(request, text);
    if (request.HasParseError() || !request.IsObject()) return "";
    const auto cmdMember = request.FindMember("cmd");
    if (cmdMember == request.MemberEnd() || !cmdMember->value.IsString()) return "";
    const std::string cmd(cmdMember->value.GetString(), cmdMember->value.GetStringLength());

    Document reply(rapidjson::kObjectType);
    auto& allocator = reply.GetAllocator();
    addText(reply, "cmd", cmd, allocator);
    const auto seq = request.FindMember("seq");
    if (seq != request.MemberEnd()) reply.AddMember("seq", Value(seq->value, allocator), allocator);

    Value body(rapidjson::kObjectType);
    auto replyWithBody = [&] {
        reply.AddMember("body", body, allocator);
        reply.AddMember("code", 0, allocator);
    };

    if (cmd == "start-logic") {
        // With no runtime for the entry nothing starts, and the log says why, as for PLAY.
        if (RuntimeProtocol* runtime = commandRuntime()) runtime->onStartDebuger(request, reply);
        else RuntimeEngine::getInstance()->canStartEntry();
    } else if (cmd == "clearcompile") {
        if (RuntimeProtocol* runtime = commandRuntime()) runtime->onClearCompile(request, reply);
    } else if (cmd == "precompile") {
        if (RuntimeProtocol* runtime = commandRuntime()) runtime->onPrecompile(request, reply);
    } else if (cmd == "reload") {
        if (RuntimeProtocol* runtime = commandRuntime()) runtime->onReload(request, reply);
    } else if (cmd == "getversion") {
        body.AddMember("version", Value(getRuntimeVersion(), allocator), allocator);
        replyWithBody();
    } else if (cmd == "getfileinfo") {
        (fileServer ? fileServer : FileServer::getInstance())->copyFileInfo(body, allocator);
        replyWithBody();
    } else if (cmd == "getEntryfile") {
        addText(body, "entryfile", ConfigJsonReader::getInstance()->getEntry(), allocator);
        replyWithBody();
    } else if (cmd == "getIP") {
        addText(body, "IP", getLocalIPAddress(), allocator);
        replyWithBody();
    } else if (cmd == "remove") {
        removeFiles(request, reply);
    } else if (cmd == "shutdownapp") {
        closeMainWindow();
    } else if (cmd == "getplatform") {
        body.AddMember("platform", "WIN32", allocator);
        replyWithBody();
    } else if (cmd == "usewritablepath") {
        reply.AddMember("code", 0, allocator);
    } else if (cmd == "workdir") {
        pathCommand(request, reply, [](const std::string& path) { FileUtils::getInstance()->setDefaultResourceRootPath(path); });
    } else if (cmd == "writablePath") {
        pathCommand(request, reply, [](const std::string& path) { FileUtils::getInstance()->setWritablePath(path); });
    }

    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    reply.Accept(writer);
    return frameReply(std::string(buffer.GetString(), buffer.GetSize()));
}
