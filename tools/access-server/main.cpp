// access-server: see access_server.hpp. Ends on SIGINT or SIGTERM.

#include <pthread.h>
#include <signal.h>

#include <iostream>
#include <string_view>
#include <thread>
#include <vector>

#include "tools/access-server/access_server.hpp"

namespace {

bool IsLoopbackHost(const std::string& host) {
    return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    const access_server::CommandLine line = access_server::ParseCommandLine(args);
    // Errors are tested before help, so "--help --bogus" prints the error and exits with 2.
    if (!line.error.empty()) {
        std::cerr << "access-server: " << line.error << "\n\n" << access_server::Usage();
        return 2;
    }
    if (line.help) {
        std::cout << access_server::Usage();
        return 0;
    }
    if (!IsLoopbackHost(line.options.host)) {
        std::cerr << "access-server: warning: listening on " << line.options.host
                  << ", not a loopback address: other machines can post reports\n";
    }

    // Signals are taken by sigwait below, so the server threads must not receive them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // New threads inherit this mask, so it must be set before any are started. A signal that
    // arrives during Start stays pending until sigwait takes it.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    access_server::AccessServer server(line.options, std::cout);
    std::string error;
    if (!server.Start(error)) {
        std::cerr << "access-server: " << error << "\n";
        return 1;
    }
    std::cout << "access-server: listening on http://" << line.options.host << ":" << server.Port()
              << access_server::kAccessPath;
    if (!line.options.out.empty())
        std::cout << ", appending reports to " << line.options.out.string();
    std::cout << std::endl;

    // Run blocks, so it gets its own thread while this one waits for a signal.
    std::thread serving([&server] { server.Run(); });
    int signal = 0;
    sigwait(&stopSignals, &signal);
    server.Stop();
    // The thread uses `server` by reference, so it must finish before `server` is destroyed.
    serving.join();
    return 0;
}
