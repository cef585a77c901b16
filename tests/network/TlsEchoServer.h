// A wss:// echo server on 127.0.0.1 for tests, with a certificate made on the spot: echoes every
// message as it came (text as text, binary as binary). The certificate signs itself and names
// 127.0.0.1 unless told otherwise, so a client trusts it only when told to (SSL_CERT_FILE).
#pragma once

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

namespace wstest {

// A self-signed certificate for the names given (subject alternative names) and its key,
// written as PEM files into a folder of their own.
class TestCertificate {
public:
    explicit TestCertificate(const char* names = "DNS:localhost,IP:127.0.0.1") {
        char pattern[] = "/tmp/wss-test-XXXXXX";
        if (!::mkdtemp(pattern)) throw std::runtime_error("cannot make a folder for the certificate");
        _folder = pattern;
        _certPath = _folder + "/cert.pem";
        _keyPath = _folder + "/key.pem";
        EVP_PKEY* key = EVP_EC_gen("P-256");
        X509* cert = X509_new();
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), static_cast<long>(::getpid()));
        X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
        X509_set_issuer_name(cert, name);
        addExtension(cert, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert, NID_subject_alt_name, names);
        X509_sign(cert, key, EVP_sha256());
        write(certificatePath(), [&](FILE* f) { return PEM_write_X509(f, cert); });
        write(keyPath(), [&](FILE* f) { return PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr); });
        X509_free(cert);
        EVP_PKEY_free(key);
    }
    ~TestCertificate() {
        std::remove(certificatePath().c_str());
        std::remove(keyPath().c_str());
        ::rmdir(_folder.c_str());
    }

    const std::string& certificatePath() const { return _certPath; }
    const std::string& keyPath() const { return _keyPath; }

private:
    static void addExtension(X509* cert, int nid, const char* value) {
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
        X509_add_ext(cert, extension, -1);
        X509_EXTENSION_free(extension);
    }
    template <typename Writer>
    static void write(const std::string& path, Writer writer) {
        FILE* f = std::fopen(path.c_str(), "w");
        if (!f || !writer(f)) throw std::runtime_error("cannot write " + path);
        std::fclose(f);
    }

    std::string _folder, _certPath, _keyPath;
};

// The server is a program of its own (tls_echo_server), started afresh: a fork of a test process
// that already runs threads can stop forever on a lock another thread held, and the web-socket
// library never frees the certificate store of a server context, which the program takes along
// when it ends.
class TlsEchoServer {
public:
    explicit TlsEchoServer(const char* names = "DNS:localhost,IP:127.0.0.1") : _certificate(names) {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe for the TLS echo server");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        const std::string program = TLS_ECHO_SERVER_PROGRAM, parent = std::to_string(::getpid());
        const std::string cert = _certificate.certificatePath(), key = _certificate.keyPath();
        char* const argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(cert.c_str()),
                              const_cast<char*>(key.c_str()), const_cast<char*>(parent.c_str()), nullptr};
        const int spawned = ::posix_spawn(&_child, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (spawned != 0) {
            ::close(out[0]);
            _child = -1;
            throw std::runtime_error("cannot start the TLS echo server");
        }
        // The program writes its port once it listens; a busy machine may take a while.
        pollfd ready{out[0], POLLIN, 0};
        ssize_t n = 0;
        if (::poll(&ready, 1, 60000) == 1) n = ::read(out[0], &_port, sizeof _port);
        ::close(out[0]);
        if (n != static_cast<ssize_t>(sizeof _port) || _port <= 0) {
            stop();
            throw std::runtime_error("the TLS echo server did not start");
        }
    }
    ~TlsEchoServer() { stop(); }
    TlsEchoServer(const TlsEchoServer&) = delete;
    TlsEchoServer& operator=(const TlsEchoServer&) = delete;

    std::string url() const { return "wss://127.0.0.1:" + std::to_string(_port) + "/echo"; }
    const std::string& certificatePath() const { return _certificate.certificatePath(); }

private:
    void stop() {
        if (_child <= 0) return;
        ::kill(_child, SIGKILL);
        ::waitpid(_child, nullptr, 0);
        _child = -1;
    }

    TestCertificate _certificate;
    pid_t _child = -1;
    int _port = 0;
};

// Sets SSL_CERT_FILE for its lifetime (unset: the system's bundle), then restores it.
class TrustedCertificates {
public:
    explicit TrustedCertificates(const std::string& path) {
        if (const char* old = std::getenv("SSL_CERT_FILE")) _old = old, _had = true;
        ::setenv("SSL_CERT_FILE", path.c_str(), 1);
    }
    ~TrustedCertificates() {
        if (_had) ::setenv("SSL_CERT_FILE", _old.c_str(), 1);
        else ::unsetenv("SSL_CERT_FILE");
    }

private:
    std::string _old;
    bool _had = false;
};

} // namespace wstest
