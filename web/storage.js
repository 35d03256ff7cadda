// Runs inside the game's module before main: the data folder lives in the page's IndexedDB.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  FS.mkdir('/data');
  FS.mount(IDBFS, {}, '/data');
  addRunDependency('wildkin-saves');
  FS.syncfs(true, function (error) {
    if (error) console.error('wildkin: the saved game could not be read from IndexedDB:', error);
    removeRunDependency('wildkin-saves');
  });
});

// Copies /data into IndexedDB; a flush asked for while one runs is done once more after it.
(function () {
  var running = false, again = false;
  Module.wildkinFlush = function () {
    if (running) { again = true; return; }
    running = true;
    FS.syncfs(false, function (error) {
      running = false;
      if (error) console.error('wildkin: the game could not be saved to IndexedDB:', error);
      if (again) { again = false; Module.wildkinFlush(); }
      else if (Module.onFlushed) Module.onFlushed();
    });
  };
  Module.wildkinFlushing = function () { return running || again; };
})();

// What the page (and the browser tests) may ask of the running game.
Module.report = function () { return JSON.parse(UTF8ToString(Module._wk_report())); };
Module.commit = function () { Module._wk_commit(); };
Module.takeTiming = function () { return JSON.parse(UTF8ToString(Module._wk_take_timing())); };
// Calls `fn` with `text` as a C string of the module's memory.
function withCString(text, fn) {
  var length = lengthBytesUTF8(text) + 1, at = _malloc(length);
  stringToUTF8(text, at, length);
  try { return fn(at); } finally { _free(at); }
}
Module.elementRect = function (path) {
  return withCString(path, function (at) {
    return JSON.parse(UTF8ToString(Module._wk_element_rect(at)));
  });
};
Module.storedInt = function (key, fallback) {
  return withCString(key, function (at) { return Module._wk_stored_int(at, fallback | 0); });
};
