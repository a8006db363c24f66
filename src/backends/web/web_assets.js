// The game's assets in the browser, linked with --pre-js. The site (web/build_site.py) holds them
// in packs: the first ones (what the first screen needs) are read into the file system before
// main() runs, a run dependency; the others (a tile set, a theme, a picker's thumbnails) when the
// game first asks for one of their paths (Resources::Fetch), in the background.
//
// The page hands over Module.jadeSite, the site's description ({packs: {name: {url, bytes,
// paths}}, first: [names]}), and may have started the first packs' downloads already
// (Module.jadeFirst: name -> Promise of an ArrayBuffer). A pack is a little-endian 32-bit length,
// that many bytes of JSON ({files: [[path, size], ...]}) and the files' bytes one after another.
//
// The state is globalThis.jadeAssets: packs[name].state 0 not asked for, 1 on its way, 2 in,
// 3 could not be fetched (tried again when asked for, a few seconds on).

var jadeAssets = (function () {
  var site = Module["jadeSite"] || { packs: {}, first: [] };
  var RETRY_MS = 5000;
  var packs = {};
  Object.keys(site.packs || {}).forEach(function (name) {
    var p = site.packs[name];
    packs[name] = { name: name, url: p.url, bytes: p.bytes, paths: p.paths || [], state: 0, failedAt: 0 };
  });

  // The files of a pack, each a view on the pack's buffer (MEMFS keeps it: no copy).
  function install(pack, buffer) {
    var length = new DataView(buffer).getUint32(0, true);
    var header = JSON.parse(new TextDecoder().decode(new Uint8Array(buffer, 4, length)));
    var offset = 4 + length;
    header.files.forEach(function (entry) {
      var path = entry[0], size = entry[1];
      if (offset + size > buffer.byteLength) throw new Error(pack.name + " is cut short at " + path);
      var slash = path.lastIndexOf("/");
      var dir = path.slice(0, slash), name = path.slice(slash + 1);
      FS.mkdirTree(dir);
      try { FS.unlink(path); } catch (e) { /* not there yet */ }
      FS.createDataFile(dir, name, new Uint8Array(buffer, offset, size), true, true, true);
      offset += size;
    });
    pack.state = 2;
    pack.files = header.files.length;
    if (typeof Module["jadeKeep"] === "function") Module["jadeKeep"](pack.url);
  }

  function download(pack) {
    return fetch(pack.url).then(function (r) {
      if (!r.ok) throw new Error("HTTP " + r.status);
      return r.arrayBuffer();
    });
  }

  function start(pack) {
    pack.state = 1;
    var began = performance.now();
    download(pack).then(function (buffer) {
      install(pack, buffer);
      console.log("Assets: " + pack.name + " in, " + pack.files + " files, " + buffer.byteLength + " bytes, " +
                  Math.round(performance.now() - began) + " ms");
    }).catch(function (error) {
      pack.state = 3;
      pack.failedAt = performance.now();
      console.log("Assets: " + pack.name + " could not be fetched: " + (error && error.message || error));
    });
  }

  function packOf(path) {
    for (var name in packs) {
      var paths = packs[name].paths;
      for (var i = 0; i < paths.length; i++)
        if (path === paths[i] || path.indexOf(paths[i] + "/") === 0) return packs[name];
    }
    return null;
  }

  return {
    packs: packs,
    // For Resources::Fetch: 0 at hand, 1 on its way, 2 could not be fetched.
    fetch: function (path) {
      var pack = packOf(path);
      if (!pack) return 0;
      if (pack.state === 0 || (pack.state === 3 && performance.now() - pack.failedAt >= RETRY_MS)) start(pack);
      return pack.state === 2 ? 0 : pack.state === 1 ? 1 : 2;
    },
    // Every pack not in yet (an installed game is played offline as a whole).
    fetchAll: function () {
      for (var name in packs)
        if (packs[name].state === 0 || packs[name].state === 3) start(packs[name]);
    },
    // Before main(): the first packs, from the page's downloads where it started them.
    loadFirst: function (done, failed) {
      var early = Module["jadeFirst"] || {};
      var names = (site.first || []).filter(function (name) { return packs[name]; });
      names.forEach(function (name) { packs[name].state = 1; });
      Promise.all(names.map(function (name) {
        return (early[name] || download(packs[name])).then(function (buffer) { install(packs[name], buffer); });
      })).then(done, failed);
    },
  };
})();
globalThis.jadeAssets = jadeAssets;

Module["preRun"] = [].concat(Module["preRun"] || []);
Module["preRun"].push(function () {
  addRunDependency("jade-assets");
  jadeAssets.loadFirst(function () { removeRunDependency("jade-assets"); }, function (error) {
    console.error("Assets: the game's files could not be loaded: " + (error && error.message || error));
    if (typeof Module["onAssetsFailed"] === "function") Module["onAssetsFailed"](error);
  });
});
