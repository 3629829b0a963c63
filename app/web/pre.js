// Runs inside the module, before main(): the content the page downloaded goes into the file
// system, the config the page made beside it, and the data directory is mounted from the
// browser's IndexedDB and read back before the game reads its settings. Also the page's and
// the tests' view of the running game (Module.brovikState and friends).
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function() {
  var content = Module['brovikContent'];
  var offset = 0;
  content['index'].forEach(function(entry) {
    var path = '/content/' + entry[0];
    var folder = path.substring(0, path.lastIndexOf('/'));
    FS.mkdirTree(folder);
    FS.writeFile(path, content['bytes'].subarray(offset, offset + entry[1]));
    offset += entry[1];
  });
  Module['brovikContent'] = null;  // the file system holds its own copy now
  FS.writeFile('/web-config.json', Module['brovikConfig']);
  // A replay to play back instead of a game (the page's ?replay=URL).
  if (Module['brovikReplay']) FS.writeFile('/replay.brvr', Module['brovikReplay']);

  FS.mkdir('/data');
  FS.mount(IDBFS, {}, '/data');
  addRunDependency('brovik-data');
  FS.syncfs(true, function(error) {
    // A browser without IndexedDB (a private window may refuse it) plays without saves.
    if (error) err('web storage: IndexedDB cannot be read (' + error + '); nothing is kept');
    if (Module['brovikStep']) Module['brovikStep']('storage');
    removeRunDependency('brovik-data');
  });
});

Module['brovikState'] = function() {
  var state = JSON.parse(UTF8ToString(_brovik_state()));
  if (state) {
    state['heapBytes'] = HEAP8.length;
    state['audio'] = [];
    if (typeof AL !== 'undefined' && AL.contexts) {
      for (var id in AL.contexts) {
        if (AL.contexts[id]) state['audio'].push(AL.contexts[id].audioCtx.state);
      }
    }
  }
  return state;
};

// The run so far as a replay (the bytes of the data directory's newest ring entry, just
// kept and synced), or null when it could not be kept.
Module['brovikReplayBytes'] = function() {
  var file = UTF8ToString(_brovik_keep_replay());
  return file ? FS.readFile(file) : null;
};
