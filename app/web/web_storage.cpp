#include "app/web/web_storage.hpp"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <string>

#include "engine/log/log.hpp"

namespace app {

namespace {

WebStorageCounts state;
double retryPauseSeconds = 1;
constexpr double kLongestRetryPause = 60;

void Start();

// EM_JS reads its parameter names from the text, so function pointers go by type names.
using SyncDone = void (*)(const char*);
using Later = void (*)();

// FS.syncfs(false, ...) writes the memory's side of the mount to IndexedDB.
// clang-format off
EM_JS(void, BrovikSyncToIndexedDb, (SyncDone done), {
    FS.syncfs(
        false, function(error) {
            if (!error) {
                wasmTable.get(done)(0);
                return;
            }
            var text = String(error.message || error.name || error);
            var size = lengthBytesUTF8(text) + 1;
            var stack = stackSave();
            var pointer = stackAlloc(size);
            stringToUTF8(text, pointer, size);
            wasmTable.get(done)(pointer);
            stackRestore(stack);
        });
});
// clang-format on

// clang-format off
EM_JS(void, BrovikAfterSeconds, (double seconds, Later then), {
    setTimeout(
        function() { wasmTable.get(then)(); }, seconds * 1000);
});
// clang-format on

void Retry() {
    state.queued = false;
    SyncWebStorage();
}

void Finished(const char* error) {
    state.running = false;
    if (error) {
        ++state.failed;
        engine::Log::Warning(std::string("web storage: saving to IndexedDB failed (") + error +
                             "); trying again in " + std::to_string(retryPauseSeconds) + " s");
        if (!state.queued) {
            state.queued = true;
            BrovikAfterSeconds(retryPauseSeconds, Retry);
        }
        retryPauseSeconds = std::min(retryPauseSeconds * 2, kLongestRetryPause);
        return;
    }
    ++state.synced;
    retryPauseSeconds = 1;
    if (state.queued) {
        state.queued = false;
        Start();
    }
}

void Start() {
    state.running = true;
    BrovikSyncToIndexedDb(Finished);
}

}  // namespace

void SyncWebStorage() {
    if (state.running) {
        state.queued = true;  // what changed after this sync began needs another one
        return;
    }
    Start();
}

WebStorageCounts WebStorageState() {
    return state;
}

}  // namespace app
