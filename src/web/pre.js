// Runs before the game's main: restores the save from IndexedDB into /save, and gives the C++
// side its page helpers (messages, the loading note, syncing the save after each write).
var Module = typeof Module !== "undefined" ? Module : {};
Module.preRun = Module.preRun || [];
Module.garrisonStorage = { refused: false, syncing: false, again: false, writes: 0, synced: 0, error: "" };

function garrisonPageMessage(text) {
  var box = document.getElementById("message");
  if (box) { box.textContent = text; box.hidden = false; }
}
function garrisonHideLoading() {
  var note = document.getElementById("loading");
  if (note) note.hidden = true;
  Module.garrisonFirstFrame = performance.now();
}
function garrisonStorageRefused() { return Module.garrisonStorage.refused; }
function garrisonRefuseStorage(reason) {
  var s = Module.garrisonStorage;
  if (s.refused) return;
  s.refused = true;
  s.error = String(reason || "");
  var note = document.getElementById("storage");
  if (note) {
    note.textContent = "This browser refuses to store data for this page, so your progress will not be saved.";
    note.hidden = false;
  }
}

// One copy to IndexedDB at a time; writes that land meanwhile are taken by one more copy. The
// copy of all files is taken in one go and written in one transaction, so a tab closed at any
// moment keeps either the previous save or the new one.
function garrisonSyncSave() {
  var s = Module.garrisonStorage;
  if (s.refused) return;
  s.writes++;
  if (s.syncing) { s.again = true; return; }
  s.syncing = true;
  var upTo = s.writes;
  FS.syncfs(false, function(err) {
    s.syncing = false;
    if (err) { garrisonRefuseStorage(err); return; }
    s.synced = upTo;
    if (s.again) { s.again = false; s.writes--; garrisonSyncSave(); }
  });
}
// True once every write so far is on persistent storage (the browser tests wait for it).
Module.garrisonSaved = function() {
  var s = Module.garrisonStorage;
  return s.refused || (!s.syncing && !s.again && s.synced >= s.writes);
};

Module.preRun.push(function() {
  FS.mkdir("/save");
  var ok = typeof indexedDB !== "undefined";
  try { if (ok) FS.mount(IDBFS, {}, "/save"); } catch (e) { ok = false; }
  if (!ok) { garrisonRefuseStorage("no IndexedDB"); return; }
  addRunDependency("garrison-save");
  FS.syncfs(true, function(err) {
    if (err) garrisonRefuseStorage(err);
    removeRunDependency("garrison-save");
  });
});
