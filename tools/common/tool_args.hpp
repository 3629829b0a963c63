#pragma once
// The command lines of the content tools: options that take a value ("--out DIR"), flags
// ("--report") and --help. One parser, so every tool answers a mistake the same way.

#include <algorithm>
#include <initializer_list>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace tools {

struct ToolArgs {
    std::map<std::string, std::string, std::less<>> values;  // option -> its value
    std::set<std::string, std::less<>> flags;

    std::string Value(std::string_view option) const {
        auto it = values.find(option);
        return it == values.end() ? std::string() : it->second;
    }
    bool Flag(std::string_view flag) const { return flags.contains(flag); }
};

enum class ArgsOutcome { Run, Helped, Refused };

// Reads argv into `out`. --help prints `usage` to standard output (Helped); an unknown
// option, or one missing its value, prints "<tool>: ..." and `usage` to standard error
// (Refused, for exit status 2).
inline ArgsOutcome ParseToolArgs(int argc, char** argv, std::string_view tool,
                                 std::string_view usage,
                                 std::initializer_list<std::string_view> valueOptions,
                                 std::initializer_list<std::string_view> flagOptions,
                                 ToolArgs& out) {
    const auto among = [](std::initializer_list<std::string_view> list, std::string_view a) {
        return std::find(list.begin(), list.end(), a) != list.end();
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--help") {
            std::cout << usage;
            return ArgsOutcome::Helped;
        }
        if (among(flagOptions, a)) {
            out.flags.emplace(a);
            continue;
        }
        if (among(valueOptions, a) && hasValue) {
            out.values.insert_or_assign(std::string(a), std::string(argv[++i]));
            continue;
        }
        std::cerr << tool << ": "
                  << (among(valueOptions, a) ? "missing value for " : "unknown option ") << a
                  << "\n"
                  << usage;
        return ArgsOutcome::Refused;
    }
    return ArgsOutcome::Run;
}

// The exit status for an outcome that ends the tool (0 after --help, 2 for a refused command
// line), or none when it should run:
//   if (auto status = tools::ExitStatusOf(tools::ParseToolArgs(...))) return *status;
inline std::optional<int> ExitStatusOf(ArgsOutcome outcome) {
    switch (outcome) {
        case ArgsOutcome::Helped:
            return 0;
        case ArgsOutcome::Refused:
            return 2;
        case ArgsOutcome::Run:
            break;
    }
    return std::nullopt;
}

}  // namespace tools
