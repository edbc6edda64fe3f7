// A tiny HTTP-ish server on 127.0.0.1 (port chosen by the system) for the HTTP client tests.
// Each connection is handed to the test's handler with the request head already read (or the
// first bytes of a TLS handshake); the
// handler writes whatever it likes (a reply, garbage, nothing) and returns. It runs on the
// server's own thread, one connection at a time, and must return once `stop` turns true.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LoopbackServer {
public:
    using Handler = std::function<void(int fd, const std::string& head, const std::atomic<bool>& stop)>;

    explicit LoopbackServer(Handler handler) : handler_(std::move(handler)) {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        if (::bind(listen_, (sockaddr*)&addr, sizeof addr) != 0 || ::listen(listen_, 16) != 0) return;
        socklen_t len = sizeof addr;
        ::getsockname(listen_, (sockaddr*)&addr, &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~LoopbackServer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        ::close(listen_);
    }

    int port() const { return port_; }
    std::string url(const std::string& path, const char* scheme = "http") const {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_) + path;
    }
    /// Request heads received so far.
    std::vector<std::string> heads() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return heads_;
    }

    /// Writes all of `data` unless the peer goes away or the server stops; false then.
    static bool sendAll(int fd, const std::string& data, const std::atomic<bool>& stop) {
        size_t done = 0;
        while (done < data.size() && !stop) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return false;
            done += (size_t)n;
        }
        return done == data.size();
    }
    /// Blocks until the server stops or the peer closes the connection (at most 10 s).
    static void waitForClose(int fd, const std::atomic<bool>& stop) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        char buf[256];
        while (!stop && std::chrono::steady_clock::now() < until) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0 && ::recv(fd, buf, sizeof buf, 0) <= 0) return;
        }
    }

private:
    void run() {
        while (!stop_) {
            pollfd p{listen_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            std::string head = readHead(fd);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                heads_.push_back(head);
            }
            handler_(fd, head, stop_);
            ::close(fd);
        }
    }
    std::string readHead(int fd) {
        std::string head;
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        char buf[1024];
        while (head.find("\r\n\r\n") == std::string::npos && !stop_ && std::chrono::steady_clock::now() < until) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            head.append(buf, (size_t)n);
            if ((unsigned char)head[0] == 0x16) break;  // a TLS handshake: there is no head to wait for
        }
        return head;
    }

    Handler handler_;
    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<std::string> heads_;
};
