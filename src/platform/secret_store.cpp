/*
 * Stores, finds and deletes keyring items with libsecret's blocking calls, held to a deadline.
 * Each public function creates one Call, whose watchdog thread cancels the shared cancellable when
 * time runs out, and passes that cancellable and the Call's error slot to the libsecret calls that
 * reach the service. Failures are turned into text by the Call, and locked items or collections
 * are refused before anything would prompt.
 */
#include "platform/secret_store.hpp"

#include <libsecret/secret.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

namespace zuvo::platform {

namespace {

// Each call, the connection to the service included, must finish within this time: a keyring
// daemon that hangs must not hold the caller's thread.
constexpr auto kCallLimit = std::chrono::seconds(10);

// With no flags set, libsecret matches the schema name as well as the attributes, so changing the
// name would hide items already stored. The null entry ends the attribute list.
const SecretSchema kSchema = {
    "org.zuvoforge.Credential",
    SECRET_SCHEMA_NONE,
    {{"target", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
};

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
struct HashTableUnref {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct SecretValueUnref {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};
// Frees the list together with the reference it holds on each item, so item pointers taken from it
// are borrowed.
struct ItemListFree {
  void operator()(GList* list) const { g_list_free_full(list, g_object_unref); }
};

// Cancels `cancellable` when the call it guards outlives `limit`.
class CancelAfter {
 public:
  // The worker sleeps until the limit passes or a stop is requested. The predicate is constantly
  // false, so the wait returns false in both cases and the stop token tells them apart.
  CancelAfter(GCancellable* cancellable, std::chrono::milliseconds limit)
      : worker_([this, cancellable, limit](std::stop_token stop) {
          std::unique_lock lock(mutex_);
          if (!wakeup_.wait_for(lock, stop, limit, [] { return false; })) {
            if (!stop.stop_requested()) {
              // Set before cancelling, so a caller whose call fails through the cancellation
              // already finds it true.
              fired_ = true;
              g_cancellable_cancel(cancellable);
            }
          }
        }) {}
  ~CancelAfter() {
    // The stop request wakes the worker at once, so a quick call does not sit out the limit; after
    // the join the cancellable is no longer used.
    worker_.request_stop();
    worker_.join();
  }
  bool fired() {
    std::lock_guard lock(mutex_);
    return fired_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable_any wakeup_;
  bool fired_ = false;
  // Declared last because the thread starts during construction and uses the mutex, condition and
  // flag above.
  std::jthread worker_;
};

// One bounded conversation with the Secret Service.
class Call {
 public:
  // The clock starts here and is not restarted, so all steps of one operation share the same ten
  // seconds.
  Call() : cancellable_(g_cancellable_new()), guard_(cancellable_.get(), kCallLimit) {}

  GCancellable* cancellable() { return cancellable_.get(); }
  GError** error() { return &error_; }

  // The reason of the last failure, in plain words.
  std::string reason() {
    // Takes the error out of the slot, leaving it null as GLib requires before the next call and
    // so that the destructor does not free it again.
    std::unique_ptr<GError, GErrorFree> owned(std::exchange(error_, nullptr));
    // Tested first, since a cancelled call also leaves an I/O error, which would otherwise be
    // reported as an unreachable service.
    if (guard_.fired()) return "the keyring did not answer within 10 seconds";
    if (!owned) return "the keyring gave no reason";
    if (owned->domain == G_DBUS_ERROR &&
        (owned->code == G_DBUS_ERROR_SERVICE_UNKNOWN || owned->code == G_DBUS_ERROR_NAME_HAS_NO_OWNER)) {
      return "no Secret Service is running (start a keyring such as gnome-keyring)";
    }
    if (owned->domain == G_IO_ERROR || owned->domain == G_DBUS_ERROR) {
      return std::string("the Secret Service cannot be reached: ") + owned->message;
    }
    return owned->message;
  }

  // The returned pointer is borrowed from this Call and must not outlive it.
  std::expected<SecretService*, std::string> service() {
    // The process keeps one shared connection; this reference to it is released with the call.
    service_.reset(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, cancellable(), error()));
    if (!service_) return std::unexpected(reason());
    return service_.get();
  }

  ~Call() {
    if (error_) g_error_free(error_);
  }

 private:
  // Members are destroyed in reverse order, so the guard joins its thread before the cancellable
  // it may cancel is released.
  GObjectPtr<GCancellable> cancellable_;
  CancelAfter guard_;
  GError* error_ = nullptr;
  GObjectPtr<SecretService> service_;
};

std::unique_ptr<GHashTable, HashTableUnref> attributes_for(const std::string& target) {
  return std::unique_ptr<GHashTable, HashTableUnref>(
      secret_attributes_build(&kSchema, "target", target.c_str(), nullptr));
}

std::expected<std::unique_ptr<GList, ItemListFree>, std::string> search(Call& call, SecretService* service,
                                                                        const std::string& target,
                                                                        SecretSearchFlags flags) {
  auto attributes = attributes_for(target);
  GList* found = secret_service_search_sync(service, &kSchema, attributes.get(), flags, call.cancellable(),
                                            call.error());
  // GLib represents an empty list as null, so only the error slot separates a failed search from
  // one that found nothing.
  if (!found && *call.error()) return std::unexpected(call.reason());
  return std::unique_ptr<GList, ItemListFree>(found);
}

const std::string kLocked = "the keyring is locked; unlock it and try again";

}  // namespace

SecretResult secret_store(std::string_view target_view, std::string_view value) {
  // A string_view need not end in a zero byte, but libsecret takes C strings, hence the copy.
  std::string target(target_view);
  Call call;
  auto service = call.service();
  if (!service) return std::unexpected(service.error());

  GObjectPtr<SecretCollection> collection(secret_collection_for_alias_sync(
      *service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, call.cancellable(), call.error()));
  if (!collection) {
    if (*call.error()) return std::unexpected(call.reason());
    return std::unexpected("the keyring has no default collection to keep secrets in");
  }
  // Storing into a locked collection would ask the user through a prompt; nobody may be there.
  if (secret_collection_get_locked(collection.get())) return std::unexpected(kLocked);

  auto attributes = attributes_for(target);
  // The length is passed explicitly, so a value containing zero bytes is stored whole.
  std::unique_ptr<SecretValue, SecretValueUnref> secret(
      secret_value_new(value.data(), static_cast<gssize>(value.size()), "text/plain"));
  // The path belongs to the collection proxy, which must stay alive until the store call returns.
  const char* path = g_dbus_proxy_get_object_path(G_DBUS_PROXY(collection.get()));
  if (!secret_service_store_sync(*service, &kSchema, attributes.get(), path, target.c_str(), secret.get(),
                                 call.cancellable(), call.error())) {
    return std::unexpected(call.reason());
  }
  return {};
}

std::expected<std::optional<std::string>, std::string> secret_lookup(std::string_view target_view) {
  std::string target(target_view);
  Call call;
  auto service = call.service();
  if (!service) return std::unexpected(service.error());
  // No SECRET_SEARCH_UNLOCK: a locked item is reported instead of prompting for the password.
  auto items = search(call, *service, target, SECRET_SEARCH_LOAD_SECRETS);
  if (!items) return std::unexpected(items.error());
  // Nothing found is a successful answer with no value, distinct from the error results.
  if (!*items) return std::optional<std::string>{};

  // Without SECRET_SEARCH_ALL the search yields at most one item, so the head of the list is the
  // whole result.
  auto* item = static_cast<SecretItem*>((*items)->data);
  if (secret_item_get_locked(item)) return std::unexpected(kLocked);
  std::unique_ptr<SecretValue, SecretValueUnref> secret(secret_item_get_secret(item));
  if (!secret) return std::unexpected("the keyring did not hand out the value");
  gsize length = 0;
  const gchar* bytes = secret_value_get(secret.get(), &length);
  // `bytes` points into `secret`, so it is copied before that is released; an empty stored value
  // comes back as an empty string, not as none.
  return std::optional<std::string>(std::string(bytes ? bytes : "", bytes ? length : 0));
}

SecretResult secret_clear(std::string_view target_view) {
  std::string target(target_view);
  Call call;
  auto service = call.service();
  if (!service) return std::unexpected(service.error());
  // Asks for all matches, as the default search would stop at one and leave duplicates behind.
  auto items = search(call, *service, target, SECRET_SEARCH_ALL);
  if (!items) return std::unexpected(items.error());
  // Checks every item before deleting the first, so a locked one found here leaves the whole set
  // untouched. A failure in the second loop can still leave earlier items deleted.
  for (GList* node = items->get(); node; node = node->next) {
    if (secret_item_get_locked(static_cast<SecretItem*>(node->data))) return std::unexpected(kLocked);
  }
  for (GList* node = items->get(); node; node = node->next) {
    if (!secret_item_delete_sync(static_cast<SecretItem*>(node->data), call.cancellable(), call.error())) {
      return std::unexpected(call.reason());
    }
  }
  return {};
}

}  // namespace zuvo::platform
