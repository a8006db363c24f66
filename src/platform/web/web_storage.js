// The data folder on the browser's storage (see web_storage.h), linked with --pre-js and
// -lidbfs.js. Before main() runs, the folder (Module.jadeDataFolder, else "/data") is mounted on
// IndexedDB, the tab's Web Lock is asked for and what an earlier visit kept is read in; main()
// waits for that (a run dependency). The game finds the folder as $JADE_DATA_DIR.
//
// The state is globalThis.jadeStorage: state 0 loading, 1 ready, 2 unavailable (memory only);
// lock 0 pending, 1 held, 2 busy (another tab), 3 unavailable; syncs and failures counted.

// Emscripten 3.1.6's MEMFS leaves the node that a rename replaces in the file system's name
// cache, behind the new one: once the new file is removed, its name finds the replaced file
// again, so a removed save came back with an older position. POSIX drops the replaced file.
function jadeMendRename() {
  if (typeof MEMFS === "undefined" || MEMFS.jadeRenameMended) return;
  MEMFS.jadeRenameMended = true;
  var rename = MEMFS.node_ops.rename;
  var mended = function (node, dir, name) {
    var replaced = null;
    try {
      replaced = FS.lookupNode(dir, name);
    } catch (e) {
      // nothing there
    }
    rename(node, dir, name);
    if (replaced && replaced !== node) FS.hashRemoveNode(replaced);
  };
  MEMFS.node_ops.rename = mended;
  // Folders made before this share one table of operations, which holds its own copy.
  if (MEMFS.ops_table && MEMFS.ops_table.dir.node.rename === rename) MEMFS.ops_table.dir.node.rename = mended;
}

function jadeStorageMount(folder, loaded) {
  if (globalThis.jadeStorage) {
    if (loaded) loaded();
    return;
  }
  jadeMendRename();
  while (folder.length > 1 && folder.charAt(folder.length - 1) === "/") folder = folder.slice(0, -1);
  var s = { folder: folder, state: 0, lock: 0, pending: false, running: false, again: false, syncs: 0, failures: 0 };
  globalThis.jadeStorage = s;
  FS.mkdirTree(folder);
  var inside = function (path) { return typeof path === "string" && path.indexOf(folder + "/") === 0; };
  var hidden = function () { return typeof document !== "undefined" && document.visibilityState === "hidden"; };
  var done = function (state) {
    s.state = state;
    if (loaded) loaded();
    loaded = null;
  };

  // One sync at a time; changes made while one runs are written by one more after it.
  var run = function () {
    s.pending = false;
    if (s.running) {
      s.again = true;
      return;
    }
    s.running = true;
    var failed = function (error) {
      s.failures++;
      console.error("Storage: cannot write the data folder to IndexedDB: " + error);
    };
    try {
      FS.syncfs(false, function (error) {
        s.running = false;
        if (error) failed(error);
        else s.syncs++;
        if (s.again) {
          s.again = false;
          run();
        }
      });
    } catch (e) {
      s.running = false;
      failed(e);
    }
  };
  // Never before the folder is read in, and never from a tab that does not own it.
  var writable = function () { return s.state === 1 && s.lock !== 2; };
  // After the code that changed the files has returned, so that a save (temp file, rename) is
  // whole: in the next task, or, on a hidden page, which may be gone by then, in a microtask.
  s.request = function () {
    if (!writable() || s.pending) return;
    s.pending = true;
    if (hidden()) queueMicrotask(run);
    else setTimeout(run, 0);
  };
  s.now = function () { if (writable()) run(); };

  if (typeof indexedDB === "undefined" || !indexedDB) {
    s.lock = 3;
    console.warn("Storage: no IndexedDB in this browser; results last until the page is closed");
    done(2);
    return;
  }
  FS.mount(IDBFS, {}, folder);

  // Where a file of the folder changes for good: a rename (every save ends with one), a removal,
  // and the close of a file written in place (an appended log). A save's temp file counts at its
  // rename only.
  var rename = FS.rename;
  FS.rename = function (from, to) {
    rename(from, to);
    if (inside(to) || inside(from)) s.request();
  };
  var unlink = FS.unlink;
  FS.unlink = function (path) {
    unlink(path);
    if (inside(path)) s.request();
  };
  var close = FS.close;
  FS.close = function (stream) {
    var written = stream && (stream.flags & 3) !== 0 && inside(stream.path) && stream.path.indexOf(".tmp-") < 0;
    close(stream);
    if (written) s.request();
  };
  // A hidden page may be closed or discarded without another event. On the window, so that it
  // runs after the game's own listeners on the document, which save.
  if (typeof window !== "undefined") {
    window.addEventListener("pagehide", function () { s.now(); });
    window.addEventListener("visibilitychange", function () { if (hidden()) s.now(); });
  }

  var load = function () {
    try {
      FS.syncfs(true, function (error) {
        if (error) console.error("Storage: cannot read the data folder from IndexedDB: " + error);
        done(error ? 2 : 1);
      });
    } catch (e) {
      console.error("Storage: cannot read the data folder from IndexedDB: " + e);
      done(2);
    }
  };
  if (typeof navigator === "undefined" || !navigator.locks) {
    s.lock = 3;
    load();
    return;
  }
  navigator.locks.request("jade-data:" + folder, { ifAvailable: true }, function (granted) {
    s.lock = granted ? 1 : 2;
    if (!granted) console.warn("Storage: the game is open in another tab; this one keeps nothing");
    load();
    return granted ? new Promise(function () {}) : undefined;  // held for the page's life
  }).catch(function () {
    s.lock = 3;
    if (s.state === 0) load();
  });
}

Module["preRun"] = [].concat(Module["preRun"] || []);
Module["preRun"].push(function () {
  var folder = Module["jadeDataFolder"] || "/data";
  if (typeof ENV !== "undefined" && !ENV["JADE_DATA_DIR"]) ENV["JADE_DATA_DIR"] = folder;
  addRunDependency("jade-storage");
  jadeStorageMount(folder, function () { removeRunDependency("jade-storage"); });
});
