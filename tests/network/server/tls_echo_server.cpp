// A wss:// echo server on 127.0.0.1 for the tests: echoes every message as it came (text as text,
// binary as binary). Started by TlsEchoServer with the certificate and key to use and the pid of
// the test; writes the port it listens on (an int) to its standard output, then serves until
// killed or until the test is gone.
//   tls_echo_server <cert.pem> <key.pem> <test pid>
#include <libwebsockets.h>

#include <sys/prctl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <utility>

namespace {

std::string partial;
std::deque<std::pair<bool, std::string>> pending;

int callback(lws* wsi, lws_callback_reasons reason, void* user, void* in, size_t len) {
    switch (reason) {
    case LWS_CALLBACK_RECEIVE:
        if (lws_is_first_fragment(wsi)) partial.clear();
        partial.append(static_cast<const char*>(in), len);
        if (lws_is_final_fragment(wsi) && lws_remaining_packet_payload(wsi) == 0) {
            pending.emplace_back(lws_frame_is_binary(wsi) != 0, partial);
            lws_callback_on_writable(wsi);
        }
        return 0;
    case LWS_CALLBACK_SERVER_WRITEABLE: {
        if (pending.empty()) return 0;
        std::pair<bool, std::string> message = std::move(pending.front());
        pending.pop_front();
        std::string buffer(LWS_PRE, '\0');
        buffer += message.second;
        lws_write(wsi, reinterpret_cast<unsigned char*>(&buffer[LWS_PRE]), message.second.size(),
                  message.first ? LWS_WRITE_BINARY : LWS_WRITE_TEXT);
        if (!pending.empty()) lws_callback_on_writable(wsi);
        return 0;
    }
    default:
        return lws_callback_http_dummy(wsi, reason, user, in, len);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    // A test that dies without stopping the server takes the server along.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != static_cast<pid_t>(std::atol(argv[3]))) return 1;

    lws_set_log_level(LLL_ERR, nullptr);
    lws_protocols protocols[2];
    std::memset(protocols, 0, sizeof protocols);
    protocols[0].name = "echo";
    protocols[0].callback = callback;
    protocols[0].rx_buffer_size = 65536;
    lws_context_creation_info info;
    std::memset(&info, 0, sizeof info);
    info.port = 0;  // any free port
    info.iface = "127.0.0.1";
    info.protocols = protocols;
    info.gid = -1;
    info.uid = -1;
    info.fd_limit_per_thread = 64;
    info.options = LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT;
    info.ssl_cert_filepath = argv[1];
    info.ssl_private_key_filepath = argv[2];
    lws_context* context = lws_create_context(&info);
    const int port = context ? lws_get_vhost_listen_port(lws_get_vhost_by_name(context, "default")) : -1;
    if (::write(STDOUT_FILENO, &port, sizeof port) != static_cast<ssize_t>(sizeof port) || !context) return 1;
    for (;;) lws_service(context, 0);
}
