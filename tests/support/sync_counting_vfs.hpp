// SQLite's default file layer with a count of the syncs of write-ahead logs: made the default for
// the life of the object, so every connection opened meanwhile is counted.
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <cstddef>

namespace zuvo::testing {

// Each open file is one block: our File record first, the default layer's own file object right
// behind it. SQLite sees the record, whose method table passes calls on to the object behind it.
// The object's address is registered with SQLite and stored in every open file, so it can't be
// copied and has to outlive the connections opened through it.
class SyncCountingVfs {
 public:
  SyncCountingVfs() : real_(sqlite3_vfs_find(nullptr)) {
    // The copy keeps the default layer's other entries, such as deleting and path handling, so
    // only xOpen has to be replaced.
    vfs_ = *real_;
    vfs_.zName = "zuvo-sync-counting";
    // SQLite allocates this many bytes per file, so the size has to cover both the record and the
    // real file object stored after it.
    vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
    vfs_.pAppData = this;
    vfs_.xOpen = &open;
    // The 1 makes this layer the default, which is how connections that name no layer end up here.
    sqlite3_vfs_register(&vfs_, 1);
  }
  ~SyncCountingVfs() {
    sqlite3_vfs_unregister(&vfs_);
    // Registering the real layer again with 1 makes it the default once more, whatever else was
    // registered meanwhile.
    sqlite3_vfs_register(real_, 1);
  }
  SyncCountingVfs(const SyncCountingVfs&) = delete;
  SyncCountingVfs& operator=(const SyncCountingVfs&) = delete;

  int wal_syncs() const { return wal_syncs_.load(); }

 private:
  struct File {
    // Has to stay the first member: SQLite's sqlite3_file pointer and the File pointer are cast
    // into each other.
    sqlite3_file base;
    SyncCountingVfs* owner;
    bool wal;
    // The real file object starts at the first byte after this record.
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
  };
  static File* of(sqlite3_file* file) { return reinterpret_cast<File*>(file); }
  static sqlite3_file* real(sqlite3_file* file) { return of(file)->real(); }

  static int open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags) {
    auto* owner = static_cast<SyncCountingVfs*>(vfs->pAppData);
    auto* counted = of(file);
    counted->base.pMethods = nullptr;
    counted->owner = owner;
    counted->wal = (flags & SQLITE_OPEN_WAL) != 0;
    // The real layer gets its own sqlite3_vfs, not `vfs`, because pAppData in our copy now points
    // to this object.
    int rc = owner->real_->xOpen(owner->real_, name, counted->real(), flags, out_flags);
    // SQLite calls xClose after a failed open too when pMethods is set, so our table is installed
    // only if the real layer installed one. Otherwise close would go through a null pointer.
    if (counted->real()->pMethods) counted->base.pMethods = &kMethods;
    return rc;
  }
  static int close(sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); }
  static int read(sqlite3_file* f, void* out, int n, sqlite3_int64 at) { return real(f)->pMethods->xRead(real(f), out, n, at); }
  static int write(sqlite3_file* f, const void* in, int n, sqlite3_int64 at) {
    return real(f)->pMethods->xWrite(real(f), in, n, at);
  }
  static int truncate(sqlite3_file* f, sqlite3_int64 size) { return real(f)->pMethods->xTruncate(real(f), size); }
  static int sync(sqlite3_file* f, int flags) {
    // Counted before the call is passed on, so a sync that fails counts as well. Syncs of the main
    // database and of other files are passed on uncounted.
    if (of(f)->wal) ++of(f)->owner->wal_syncs_;
    return real(f)->pMethods->xSync(real(f), flags);
  }
  static int file_size(sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); }
  static int lock(sqlite3_file* f, int level) { return real(f)->pMethods->xLock(real(f), level); }
  static int unlock(sqlite3_file* f, int level) { return real(f)->pMethods->xUnlock(real(f), level); }
  static int reserved(sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); }
  static int control(sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); }
  static int sector(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
  static int device(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
  static int shm_map(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    return real(f)->pMethods->xShmMap(real(f), page, size, extend, out);
  }
  static int shm_lock(sqlite3_file* f, int offset, int n, int flags) {
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
  }
  static void shm_barrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
  static int shm_unmap(sqlite3_file* f, int remove) { return real(f)->pMethods->xShmUnmap(real(f), remove); }
  static int fetch(sqlite3_file* f, sqlite3_int64 at, int n, void** out) {
    return real(f)->pMethods->xFetch(real(f), at, n, out);
  }
  static int unfetch(sqlite3_file* f, sqlite3_int64 at, void* page) { return real(f)->pMethods->xUnfetch(real(f), at, page); }

  // The entries are matched by position, so their order has to follow sqlite3_io_methods. Version
  // 3 tells SQLite that the shared-memory and fetch entries at the end exist.
  static constexpr sqlite3_io_methods kMethods = {3,         &close,      &read,        &write,     &truncate,
                                                  &sync,     &file_size,  &lock,        &unlock,    &reserved,
                                                  &control,  &sector,     &device,      &shm_map,   &shm_lock,
                                                  &shm_barrier, &shm_unmap, &fetch,     &unfetch};

  sqlite3_vfs* real_;
  sqlite3_vfs vfs_{};
  // Atomic because connections on several threads may sync while a test reads the count.
  std::atomic<int> wal_syncs_{0};
};

}  // namespace zuvo::testing
