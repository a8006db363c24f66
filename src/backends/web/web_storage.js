// The data folder on the browser's storage (see web_storage.h), linked with --pre-js and
// -lidbfs.js. Before main() runs, the folder (Module.jadeDataFolder, else "/data") is mounted, the
// tab's Web Lock is asked for and what an earlier visit kept is read in; main() waits for that (a
// run dependency). The game finds the folder as $JADE_DATA_DIR.
//
// The folder is an in-memory one (IDBFS, which is MEMFS underneath); its files are kept in the
// IndexedDB database named after it, in IDBFS's layout (store FILE_DATA, key the file's path,
// value { timestamp, mode, contents }), so that what earlier builds kept is read. The copying is
// done here rather than by IDBFS's own sync, which never calls back when IndexedDB aborts its
// transaction (the storage is full) and takes a write that failed for one that worked.
//
// The state is globalThis.jadeStorage: state 0 loading, 1 ready, 2 unavailable (memory only);
// lock 0 pending, 1 held, 2 busy (another tab), 3 unavailable; syncs and failures counted, the
// last failure's text in problem (empty after a sync that worked).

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
  var s = { folder: folder, state: 0, lock: 0, pending: false, running: false, again: false, syncs: 0, failures: 0,
            problem: "" };
  globalThis.jadeStorage = s;
  FS.mkdirTree(folder);
  var inside = function (path) { return typeof path === "string" && path.indexOf(folder + "/") === 0; };
  var hidden = function () { return typeof document !== "undefined" && document.visibilityState === "hidden"; };
  var done = function (state) {
    s.state = state;
    if (loaded) loaded();
    loaded = null;
  };
  var describe = function (error) {
    if (error && error.name) return error.name + (error.message ? ": " + error.message : "");
    return String(error || "failed");
  };

  // IndexedDB, in the layout of Emscripten's IDBFS.
  var VERSION = 21, STORE = "FILE_DATA";
  var db = null;  // the open connection, dropped when it fails or the browser closes it
  var connect = function (then) {
    if (db) return then(null, db);
    var ended = false;
    var end = function (error, result) {
      if (ended) return;
      ended = true;
      then(error, result);
    };
    var req;
    try {
      req = indexedDB.open(folder, VERSION);
    } catch (e) {
      return end(e);  // a sandboxed frame, storage blocked for the site
    }
    req.onupgradeneeded = function () {
      var d = req.result;
      var store = d.objectStoreNames.contains(STORE) ? req.transaction.objectStore(STORE) : d.createObjectStore(STORE);
      if (!store.indexNames.contains("timestamp")) store.createIndex("timestamp", "timestamp", { unique: false });
    };
    req.onsuccess = function () {
      var d = req.result;
      // The browser closes it when the site's data is cleared; another version of the page may
      // want to upgrade it. The next sync opens a new one.
      d.onclose = function () { forget(d); };
      d.onversionchange = function () {
        d.close();
        forget(d);
      };
      db = d;
      end(null, d);
    };
    req.onerror = function (e) {
      e.preventDefault();
      end(req.error || new Error("IndexedDB cannot be opened"));
    };
  };

  // The files as IndexedDB last took them: path -> { node, timestamp, size } (folders: node only).
  var kept = {};
  // After a failure or a lost connection nobody knows what the database holds (its data may have
  // been cleared): the next sync writes every file.
  var forget = function (d) {
    if (d && db !== d) return;
    db = null;
    kept = {};
  };
  var entryOf = function (node) {
    return FS.isDir(node.mode) ? { node: node } : { node: node, timestamp: node.timestamp, size: node.usedBytes };
  };
  var same = function (a, b) { return a && b && a.node === b.node && a.timestamp === b.timestamp && a.size === b.size; };
  // Every file and folder inside the folder, path -> node.
  var walk = function () {
    var found = {};
    var visit = function (dir) {
      FS.readdir(dir).forEach(function (name) {
        if (name === "." || name === "..") return;
        var path = dir + "/" + name;
        var node = FS.lookupPath(path).node;
        if (!FS.isDir(node.mode) && !FS.isFile(node.mode)) return;
        found[path] = node;
        if (FS.isDir(node.mode)) visit(path);
      });
    };
    visit(folder);
    return found;
  };

  // Writes what changed since the last sync and removes what is gone, in one transaction: all of
  // it is kept or none. `then(error)` is called once, whatever happens.
  var push = function (then) {
    var ended = false;
    var end = function (error) {
      if (ended) return;
      ended = true;
      if (error) forget(null);
      then(error);
    };
    try {
      var now = walk();
      var next = {};
      var changed = [];
      Object.keys(now).forEach(function (path) {
        next[path] = entryOf(now[path]);
        if (!same(kept[path], next[path])) changed.push(path);
      });
      // Folders before the files in them, as IDBFS reads them back in key order.
      changed.sort();
      connect(function (error, d) {
        if (error) return end(error);
        try {
          var tx = d.transaction([STORE], "readwrite");
          tx.oncomplete = function () {
            kept = next;
            end(null);
          };
          // An error of one request (no room left) aborts the whole transaction: nothing of it is
          // kept, and the abort is the end of it.
          tx.onabort = function () { end(tx.error || new Error("the transaction was aborted")); };
          var store = tx.objectStore(STORE);
          changed.forEach(function (path) {
            var node = now[path];
            var entry = { timestamp: new Date(node.timestamp), mode: node.mode };
            if (FS.isFile(node.mode)) entry.contents = MEMFS.getFileDataAsTypedArray(node);
            store.put(entry, path);  // the value is copied here
          });
          store.getAllKeys().onsuccess = function (e) {
            e.target.result.forEach(function (path) { if (!(path in now)) store.delete(path); });
          };
        } catch (e) {
          end(e);  // the connection was closed under us
        }
      });
    } catch (e) {
      end(e);
    }
  };

  // Reads what IndexedDB holds into the folder. `then(error)` is called once.
  var pull = function (then) {
    var ended = false;
    var end = function (error) {
      if (ended) return;
      ended = true;
      then(error);
    };
    connect(function (error, d) {
      if (error) return end(error);
      try {
        var tx = d.transaction([STORE], "readonly");
        var entries = {};
        tx.onabort = function () { end(tx.error || new Error("the transaction was aborted")); };
        tx.oncomplete = function () {
          try {
            Object.keys(entries).sort().forEach(function (path) {
              if (!inside(path)) return;
              var entry = entries[path];
              if (FS.isDir(entry.mode)) FS.mkdirTree(path, entry.mode);
              else if (FS.isFile(entry.mode)) FS.writeFile(path, entry.contents, { canOwn: true });
              else return;
              FS.chmod(path, entry.mode);
              var time = entry.timestamp instanceof Date ? entry.timestamp.getTime() : Number(entry.timestamp) || 0;
              FS.utime(path, time, time);
            });
            var now = walk();
            kept = {};
            Object.keys(now).forEach(function (path) { kept[path] = entryOf(now[path]); });
            end(null);
          } catch (e) {
            end(e);
          }
        };
        tx.objectStore(STORE).openCursor().onsuccess = function (e) {
          var cursor = e.target.result;
          if (!cursor) return;
          entries[cursor.primaryKey] = cursor.value;
          cursor.continue();
        };
      } catch (e) {
        end(e);
      }
    });
  };

  var failed = function (error) {
    s.failures++;
    var text = describe(error);
    // Once per cause: every later change fails the same way until the storage takes it again.
    if (text !== s.problem) console.error("Storage: cannot write the data folder to IndexedDB: " + text);
    s.problem = text;
    // The failed save's notice is the game's to show: a resting frame loop is woken for it.
    if (typeof Module !== "undefined" && typeof Module._jade_web_wake === "function") Module._jade_web_wake();
  };

  // One sync at a time; changes made while one runs are written by one more after it. Every sync
  // ends as done or failed, and a failed one leaves the next change to try again.
  var run = function () {
    s.pending = false;
    if (s.running) {
      s.again = true;
      return;
    }
    if (s.state === 2) {
      // Nothing can be kept: each change is a save that failed. A folder that was never read in
      // is never written either, which would replace what an earlier visit kept.
      failed(s.unavailable || "the browser keeps no data for this page");
      return;
    }
    s.running = true;
    push(function (error) {
      s.running = false;
      if (error) {
        failed(error);
      } else {
        s.syncs++;
        s.problem = "";
      }
      if (s.again) {
        s.again = false;
        run();
      }
    });
  };
  // Never before the folder is read in, and never from a tab that does not own it.
  var writable = function () { return s.state !== 0 && s.lock !== 2; };
  // After the code that changed the files has returned, so that a save (temp file, rename) is
  // whole: in the next task, or, on a hidden page, which may be gone by then, in a microtask.
  s.request = function () {
    if (!writable() || s.pending) return;
    s.pending = true;
    if (hidden()) queueMicrotask(run);
    else setTimeout(run, 0);
  };
  s.now = function () { if (writable() && s.state === 1) run(); };

  var unavailable = function (why, warning) {
    s.unavailable = why;
    console.warn("Storage: " + warning + "; results last until the page is closed");
    done(2);
  };
  var indexedDBThere = false;
  try {
    indexedDBThere = typeof indexedDB !== "undefined" && !!indexedDB;
  } catch (e) {
    // reading it throws where storage is refused outright
  }
  if (!indexedDBThere) {
    s.lock = 3;
    unavailable("the browser has no IndexedDB here", "no IndexedDB in this browser");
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
    pull(function (error) {
      if (!error) return done(1);
      console.error("Storage: cannot read the data folder from IndexedDB: " + describe(error));
      unavailable(describe(error), "the data folder cannot be kept");
    });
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
