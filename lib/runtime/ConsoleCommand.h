// The console command handler: the "sendrequest" console command, whose JSON requests run on the
// main thread and are answered with a framed JSON reply on the same connection.
#pragma once

#include <string>

class FileServer;

class ConsoleCommand {
public:
    static ConsoleCommand* getInstance();
    // Stops the engine console and deletes the handler.
    static void destroyInstance();

    // Adds "sendrequest" to the director's console, listens on the console port and opens the
    // file server on the upload port, both from "config.json" (6010 and 6020 by default), at
    // the configured listen address (the loopback address when none is configured).
    void init();
    // The same on the given ports (0: any free port).
    void init(int consolePort, int uploadPort);
    // After init: "" when both ports listen; otherwise what does not listen and why (logged).
    const std::string& getListenProblem() const { return listenProblem; }
    // Whether neither port listens.
    bool isDeaf() const { return deaf; }

    // The console's callback (console thread): hands the request to the main thread.
    void onSendCommand(int socket, const std::string& args);
    // Runs one request and sends its reply (main thread). A request that is not a JSON object
    // with a text "cmd" gets no reply.
    void handleRequest(const std::string& text, int socket);
    // The framed reply to one request (main thread); empty when it gets none.
    std::string replyTo(const std::string& text);

    // The reply frame: the byte 0x01, the JSON length in decimal, ":", the JSON text.
    static std::string frameReply(const std::string& json);

private:
    ConsoleCommand() = default;
    FileServer* fileServer = nullptr;
    std::string listenProblem;
    bool deaf = false;
};
