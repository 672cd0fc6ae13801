// Runs inside the game's script before it starts: the browser's side of the
// records, the video driver, and sound that starts on the first touch.
var Module = typeof Module != 'undefined' ? Module : {};

// The records live in IndexedDB: the records folder is mounted on it and loaded
// before the game reads its store; each save of the store copies it back.
Module.skyRecordsDir = '/records/skyshaft';
Module.skyRecordsSaved = 0;     // copies to IndexedDB finished
Module.skyRecordsBusy = false;  // a copy is on its way (or one more is asked for)
Module.skyRecordsUnsaved = false;  // the store holds writes not saved yet
Module.preRun = (Module.preRun || []).concat([function () {
  ENV.SDL_VIDEODRIVER = 'emscripten';
  ENV.XDG_DATA_HOME = '/records';
  FS.mkdirTree(Module.skyRecordsDir);
  FS.mount(IDBFS, {}, Module.skyRecordsDir);
  addRunDependency('records');
  FS.syncfs(true, function (err) {
    if (err) console.warn('skyshaft: the stored records could not be read (' + err + '); starting without them');
    removeRunDependency('records');
  });
}]);

(function () {
  var busy = false, again = false;
  Module.skySyncRecords = function () {
    Module.skyRecordsBusy = true;
    if (busy) { again = true; return; }
    busy = true;
    FS.syncfs(false, function (err) {
      busy = false;
      Module.skyRecordsBusy = again;
      if (err) console.warn('skyshaft: the records could not be stored (' + err + ')');
      else Module.skyRecordsSaved++;
      if (again) { again = false; Module.skySyncRecords(); }
    });
  };
})();

// Browsers start sound only after a gesture; a touch that ends (the earliest
// moment a phone browser allows) or a click or key wakes SDL's audio context.
(function () {
  function wake() {
    var ctx = Module.SDL2 && Module.SDL2.audioContext;
    if (ctx && ctx.state === 'suspended') ctx.resume();
  }
  ['touchend', 'pointerup', 'click', 'keydown'].forEach(function (ev) {
    document.addEventListener(ev, wake, {capture: true, passive: true});
  });
})();
