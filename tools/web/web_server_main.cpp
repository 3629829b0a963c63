// brovik-web-server: serves the web build's site (see web_server.hpp).

#include <iostream>
#include <string>
#include <vector>

#include "tools/web/web_server.hpp"

namespace {

void SayWhere(const web_server::Options& options, int port) {
    const bool everywhere = options.host == "0.0.0.0" || options.host == "::";
    std::cout << "brovik-web-server: serving " << options.root.string() << " on http://"
              << (everywhere ? "127.0.0.1" : options.host) << ":" << port << "/";
    if (everywhere) {
        std::cout << " (and on this machine's network addresses, port " << port
                  << ", for a phone on the same network)";
    }
    // The flush matters: Run comes next, and piped output could otherwise sit in the buffer while
    // the server works.
    std::cout << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    std::string error;
    const auto options = web_server::ParseArguments(args, error);
    // Bad arguments exit with 2, a failed Bind with 1, so scripts can tell them apart.
    if (!options) {
        std::cerr << "brovik-web-server: " << error << "\n" << web_server::Usage();
        return 2;
    }
    if (options->help) {
        std::cout << web_server::Usage();
        return 0;
    }
    web_server::StaticServer server(*options);
    if (!server.Bind(error)) {
        std::cerr << "brovik-web-server: " << error << "\n";
        return 1;
    }
    // Must follow Bind: with --port 0 the real port is known only then.
    SayWhere(*options, server.Port());
    server.Run();
    return 0;
}
