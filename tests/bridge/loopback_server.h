// A one-thread HTTP server on 127.0.0.1 for the analytics tests: accepts connections on an
// ephemeral port, records each request line and answers with a fixed status and body. It can
// hold its answers back until released, so a test can act while a request is in flight.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LoopbackServer {
public:
    LoopbackServer(int status, std::string body, bool holdReplies = false)
        : status_(status), body_(std::move(body)), hold_(holdReplies) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(fd_, 8);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~LoopbackServer() {
        release();
        stop_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }
    std::string address() const { return "http://127.0.0.1:" + std::to_string(port_); }
    /// Request lines received so far ("GET /collect?... HTTP/1.1").
    std::vector<std::string> requests() {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }
    /// Lets held replies go out.
    void release() {
        std::lock_guard<std::mutex> lock(mutex_);
        hold_ = false;
        cv_.notify_all();
    }

private:
    void serve() {
        while (!stop_) {
            int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            std::string in;
            char buf[4096];
            while (in.find("\r\n\r\n") == std::string::npos) {
                ssize_t n = ::recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                in.append(buf, static_cast<size_t>(n));
            }
            {
                std::unique_lock<std::mutex> lock(mutex_);
                requests_.push_back(in.substr(0, in.find("\r\n")));
                cv_.wait(lock, [this] { return !hold_; });
            }
            std::string reply = "HTTP/1.1 " + std::to_string(status_) + " X\r\nContent-Type: image/gif\r\nContent-Length: " +
                                std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_;
            ::send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
            ::close(c);
        }
    }

    int status_;
    std::string body_;
    bool hold_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::string> requests_;
    std::thread thread_;
};
