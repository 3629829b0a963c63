/*
 * Runs a real AccessServer on a second thread, so that a test can post forms to it over HTTP and
 * then check its answers, its file and its console. The constructor starts the server on the
 * test's own thread, so the port is known once it returns, and only then hands Run() to the new
 * thread. A failed start is reported as a test failure and leaves no thread. Stopping ends Run()
 * and joins the thread, and the console text is read only after that.
 */
#pragma once
// The access server on a thread of the test, on 127.0.0.1 and a port the system picks. Its
// clock reads 2024-03-10T12:00:00Z; its console is read once it has stopped.

#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <thread>

#include "tools/access-server/access_server.hpp"

namespace access_server::testing {

inline constexpr std::int64_t kReceived = 1710072000;

class RunningServer {
  public:
    explicit RunningServer(ServerOptions options)
        : server_(WithAnyPort(std::move(options)), console_, [] { return kReceived; }) {
        std::string error;
        const bool started = server_.Start(error);
        EXPECT_TRUE(started) << error;
        if (started) thread_ = std::thread([this] { server_.Run(); });
    }
    ~RunningServer() { Stop(); }
    RunningServer(const RunningServer&) = delete;
    RunningServer& operator=(const RunningServer&) = delete;

    struct Answer {
        int status = -1;
        std::string body;
    };
    Answer PostForAnswer(const std::string& body,
                         const std::string& contentType = "application/x-www-form-urlencoded") {
        httplib::Client client("127.0.0.1", server_.Port());
        const auto result = client.Post(std::string(kAccessPath), body, contentType.c_str());
        // No HTTP answer at all gives status -1, which no expected status can match.
        if (!result) return {};
        return {result->status, result->body};
    }
    int Post(const std::string& body,
             const std::string& contentType = "application/x-www-form-urlencoded") {
        return PostForAnswer(body, contentType).status;
    }
    int Port() const { return server_.Port(); }
    std::string Url() const {
        return "http://127.0.0.1:" + std::to_string(Port()) + std::string(kAccessPath);
    }
    std::string StopAndReadConsole() {
        Stop();
        return console_.str();
    }

  private:
    // Overrides whatever host and port the test passed, so runs neither clash over a port nor
    // listen beyond loopback.
    static ServerOptions WithAnyPort(ServerOptions options) {
        options.host = "127.0.0.1";
        options.port = 0;
        return options;
    }
    void Stop() {
        server_.Stop();
        // The check lets Stop() run twice, from StopAndReadConsole() and again from the
        // destructor, and covers a server that never started.
        if (thread_.joinable()) thread_.join();
    }

    // Declared before server_, which writes to it, so it is built first and destroyed last.
    std::ostringstream console_;
    AccessServer server_;
    std::thread thread_;
};

}  // namespace access_server::testing
