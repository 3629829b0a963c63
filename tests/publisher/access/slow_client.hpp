#pragma once
// A client of a server on 127.0.0.1 that writes raw bytes when the test says so: nothing, part
// of a request, a request a byte at a time, or bytes that are no HTTP at all.

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <string_view>

namespace access_server::testing {

class SlowClient {
  public:
    SlowClient(int port, const std::string& sent) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                     Send(sent);
    }
    ~SlowClient() { ::close(fd_); }
    SlowClient(const SlowClient&) = delete;
    SlowClient& operator=(const SlowClient&) = delete;

    bool Connected() const { return connected_; }
    // Sends all of `bytes`; false once the connection is gone.
    bool Send(std::string_view bytes) {
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(bytes.size());
    }
    // True while the server has neither answered nor closed the connection.
    bool StillWaiting() const {
        char byte = 0;
        const ssize_t got = ::recv(fd_, &byte, 1, MSG_DONTWAIT | MSG_PEEK);
        return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    // Reads until the server closes the connection; false if it is still open after `bound`.
    bool ClosedByServerWithin(std::chrono::seconds bound) const {
        std::string ignored;
        return ReadUntil(bound, ignored, /*headEnough=*/false);
    }
    // The status of the answer's head (its status line and headers), -1 when none arrives
    // within `bound`.
    int AnswerStatus(std::chrono::seconds bound) const {
        std::string answer;
        ReadUntil(bound, answer, /*headEnough=*/true);
        // "HTTP/1.1 400 Bad Request"
        if (!answer.starts_with("HTTP/1.") || answer.size() < 12) return -1;
        return std::stoi(answer.substr(9, 3));
    }

  private:
    // Reads into `read` until the server closes the connection (true), or with `headEnough`
    // until a whole answer head has arrived (true); false when `bound` passes first.
    bool ReadUntil(std::chrono::seconds bound, std::string& read, bool headEnough) const {
        const auto end = std::chrono::steady_clock::now() + bound;
        char buffer[512];
        while (std::chrono::steady_clock::now() < end) {
            pollfd waiting{fd_, POLLIN, 0};
            if (::poll(&waiting, 1, 100) <= 0) continue;
            const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
            if (got <= 0) return true;  // closed (or reset)
            read.append(buffer, static_cast<size_t>(got));
            if (headEnough && read.find("\r\n\r\n") != std::string::npos) return true;
        }
        return false;
    }

    int fd_ = -1;
    bool connected_ = false;
};

}  // namespace access_server::testing
