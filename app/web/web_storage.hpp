#pragma once
// The web app's data directory: a folder of Emscripten's file system kept in the browser's
// IndexedDB (IDBFS). The page's start-up code mounts it and reads it back before main()
// (app/web/pre.js); writes land in memory and last only once synced to IndexedDB, so the app
// syncs after every settings flush and whenever the page is hidden or left.
//
// One sync runs at a time: a sync asked for while one runs follows it. A failed sync is logged
// as a warning and tried again after a pause (doubling up to a minute), until one succeeds.

namespace app {

inline constexpr const char* kWebDataDir = "/data";

// Starts a sync of the data directory to IndexedDB (or queues one behind the running one).
void SyncWebStorage();

// Syncs done, failed and running, for the test hook.
struct WebStorageCounts {
    int synced = 0;
    int failed = 0;
    bool running = false;
    bool queued = false;
};
WebStorageCounts WebStorageState();

}  // namespace app
