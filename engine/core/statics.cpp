/*
 * Keeps two process-wide lists, the reset functions and the named start-up hooks. Both live in
 * function-local statics, built on first use, so a static object in another source file can
 * register during its own construction.
 */
#include "engine/core/statics.hpp"

#include <vector>

#include "engine/log/log.hpp"

namespace engine {
namespace {

std::vector<std::function<void()>>& resets() {
    static std::vector<std::function<void()>> r;
    return r;
}

struct Hook {
    std::string name;
    std::function<void()> run;
    bool done = false;
};

std::vector<Hook>& hooks() {
    static std::vector<Hook> h;
    return h;
}

}  // namespace

void RegisterStaticReset(std::function<void()> reset) {
    resets().push_back(std::move(reset));
}

void ResetAllStatics() {
    for (auto& r : resets()) r();
}

void AddStartupHook(std::string name, std::function<void()> hook) {
    for (Hook& h : hooks()) {
        if (h.name == name) {
            // Only the function is replaced: done stays as it was, so a hook that has already run
            // does not run again under its new function.
            h.run = std::move(hook);
            return;
        }
    }
    hooks().push_back(Hook{std::move(name), std::move(hook)});
}

int RunStartupHooks() {
    int ran = 0;
    // Indexing and copying run let a hook add further hooks, which this same loop then reaches.
    for (size_t i = 0; i < hooks().size(); ++i) {
        if (hooks()[i].done) continue;
        hooks()[i].done = true;
        auto run = hooks()[i].run;
        run();
        ++ran;
    }
    return ran;
}

void ResetStartupHooks() {
    for (Hook& h : hooks()) h.done = false;
}

}  // namespace engine
