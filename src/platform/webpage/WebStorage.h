#pragma once
// The browser build's data folder: an IndexedDB-backed file system (Emscripten's IDBFS) mounted
// at kMountPoint and loaded before main runs (web/storage.js). The settings store works on it as
// on a disk; Flush copies the folder back into IndexedDB, which the store asks for after every
// commit, so a reload or a closed tab keeps what was saved. Flushes that come while one is
// running are merged into one more after it.
namespace wk {

class WebStorage {
 public:
  static constexpr const char* kMountPoint = "/data";
  static void Flush();
};

}  // namespace wk
