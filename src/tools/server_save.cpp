/*
 * Reads, checks and stores the configuration of a tool server. JSON becomes a ServerInput,
 * server_save checks it, picks or finds the id, writes the secret values to the credential store
 * and then the row to the database. The two stores share no transaction, so a failed step takes
 * back the secrets already written, and secrets that are no longer named are deleted only once the
 * row is in place. Saves run one at a time under save_mutex; the database lock is held just for
 * the short reads and writes.
 */
#include "tools/server_save.hpp"

#include <set>

#include "common/text.hpp"
#include "common/unicode_text.hpp"
#include "common/utf8.hpp"
#include "db/audit_log.hpp"
#include "db/credentials.hpp"
#include "tools/http_transport.hpp"
#include "tools/lifecycle.hpp"

namespace zuvo::tools {

namespace {

// Blank text counts as absent: "  " gives nullopt and " npx " gives "npx".
std::optional<std::string> present(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  auto value = trimmed_text(*text);
  if (value.empty()) return std::nullopt;
  return value;
}

bool ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Accepts a letter or underscore followed by letters, digits and underscores, ASCII only and at
// most 128 bytes; "2FA" is refused for its first character.
bool env_name_valid(std::string_view name) {
  if (name.empty() || name.size() > 128) return false;
  if (!ascii_alpha(name[0]) && name[0] != '_') return false;
  for (char c : name) {
    if (!ascii_alpha(c) && !is_ascii_digit(c) && c != '_') return false;
  }
  return true;
}

std::string ascii_case(std::string_view text, bool upper) {
  std::string out(text);
  for (auto& c : out) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The key of a value in the credential store, such as "mcp/files/env/TOKEN". server_remove builds
// the same form itself, so a change here has to be made there too, or removed servers leave their
// values behind.
std::string secret_name(std::string_view id, std::string_view kind, std::string_view name) {
  return "mcp/" + std::string(id) + "/" + std::string(kind) + "/" + std::string(name);
}

template <typename T>
std::optional<T> optional_member(const nlohmann::json& object, const char* key, std::string& reason) {
  auto found = object.find(key);
  if (found == object.end() || found->is_null()) return std::nullopt;
  try {
    return found->get<T>();
  } catch (const nlohmann::json::exception& error) {
    // The library's message does not say which member was being read, so the key is put in front
    // and the exception goes on to server_input_read, which prefers this reason to the plain
    // message.
    reason = std::string(key) + ": " + error.what();
    throw;
  }
}

std::vector<SecretInput> secrets_read(const nlohmann::json& object, const char* key) {
  std::vector<SecretInput> out;
  auto found = object.find(key);
  if (found == object.end() || found->is_null()) return out;
  // get_ref throws when the member is no array, and at() when an entry has no name;
  // server_input_read catches both.
  for (const auto& entry : found->get_ref<const nlohmann::json::array_t&>()) {
    SecretInput secret;
    secret.name = entry.at("name").get<std::string>();
    // A missing or null value leaves the optional empty, which server_save takes as "keep what is
    // stored". An empty string is a value and is saved.
    if (auto value = entry.find("value"); value != entry.end() && !value->is_null()) secret.value = value->get<std::string>();
    out.push_back(std::move(secret));
  }
  return out;
}

// What the secrets step wrote, so a failed save can take it back.
struct SecretWrite {
  // The full credential name, not the bare variable or header name.
  std::string name;
  std::optional<std::string> previous;  // the value it replaced
};

// Puts back the replaced value, or deletes the entry when none was recorded. Failures are ignored,
// since the caller is already returning the error that led here.
void secrets_undo(const std::vector<SecretWrite>& written) {
  for (const auto& write : written) {
    if (write.previous) {
      (void)credential_save(write.name, *write.previous);
    } else {
      (void)credential_delete(write.name);
    }
  }
}

}  // namespace

std::expected<ServerInput, std::string> server_input_read(const nlohmann::json& value) {
  if (!value.is_object()) return std::unexpected("invalid type: expected a server input object");
  ServerInput input;
  std::string reason;
  try {
    input.id = optional_member<std::string>(value, "id", reason);
    input.name = value.at("name").get<std::string>();
    input.transport = value.at("transport").get<std::string>();
    input.command = optional_member<std::string>(value, "command", reason);
    input.args = optional_member<std::vector<std::string>>(value, "args", reason).value_or(std::vector<std::string>{});
    input.cwd = optional_member<std::string>(value, "cwd", reason);
    input.url = optional_member<std::string>(value, "url", reason);
    input.env = secrets_read(value, "env");
    input.headers = secrets_read(value, "headers");
    if (auto timeout = value.find("timeoutMs"); timeout != value.end() && !timeout->is_null()) {
      // Parsed JSON holds whole numbers from 0 up as unsigned, so 5000 passes while -1 and 1.5 are
      // refused. The range is not judged here; timeout_clamp does that.
      if (!timeout->is_number_unsigned()) return std::unexpected("timeoutMs: expected a whole number of milliseconds");
      input.timeout_ms = timeout->get<std::uint64_t>();
    }
    input.enabled = optional_member<bool>(value, "enabled", reason);
  } catch (const nlohmann::json::exception& error) {
    return std::unexpected(reason.empty() ? std::string(error.what()) : reason);
  }
  return input;
}

bool header_name_allowed(std::string_view name) {
  if (name.empty() || name.size() > 128) return false;
  for (char c : name) {
    if (!ascii_alpha(c) && !is_ascii_digit(c) && c != '-' && c != '_') return false;
  }
  // These names are refused in any letter case, so "Host" fails like "host".
  for (std::string_view reserved :
       {"host", "accept", "content-type", "content-length", "mcp-session-id", "mcp-protocol-version"}) {
    if (ascii_iequal(name, reserved)) return false;
  }
  return true;
}

// Lower-cases the name, keeps ASCII letters and digits, and turns each run of other characters
// into one dash, with none at the start or end: "My  Files!" becomes "my-files". A name with
// nothing to keep gives "server".
std::string server_id_from_name(std::string_view name) {
  std::string id;
  std::size_t count = 0;
  for (char32_t c : to_u32(unicode_lower(name))) {
    if (count >= 40) break;
    // The range test has to come before the cast: U+0161 cut down to a char would be 0x61 and pass
    // for the letter a.
    if (c < 0x80 && (ascii_alpha(static_cast<char>(c)) || is_ascii_digit(static_cast<char>(c)))) {
      id.push_back(static_cast<char>(c));
      ++count;
    } else if (!id.empty() && id.back() != '-') {
      id.push_back('-');
      ++count;
    }
  }
  while (!id.empty() && id.back() == '-') id.pop_back();
  return id.empty() ? "server" : id;
}

// Without a value the result is one minute; otherwise it is held between one second and one hour,
// so 0 gives 1000 and 7200000 gives 3600000.
std::uint64_t timeout_clamp(std::optional<std::uint64_t> timeout_ms) {
  if (!timeout_ms) return 60000;
  return std::clamp<std::uint64_t>(*timeout_ms, 1000, 3600000);
}

Status server_input_check(const ServerInput& input) {
  auto name = trimmed_text(input.name);
  // Counts code points after trimming, so an accented letter encoded in two bytes can count as one
  // and a name of spaces is refused.
  auto chars = to_u32(name).size();
  if (chars < 1 || chars > 100) return fail(CommandError::invalid_input("the server needs a name of at most 100 characters"));
  if (input.transport != "stdio" && input.transport != "http") {
    return fail(CommandError::invalid_input("the transport is stdio or http"));
  }
  if (input.transport == "stdio") {
    if (!present(input.command)) return fail(CommandError::invalid_input("a stdio server needs a command"));
  } else {
    auto url = present(input.url);
    if (!url || (!url->starts_with("http://") && !url->starts_with("https://")) || url->size() > 2000) {
      return fail(CommandError::invalid_input("an HTTP server needs a URL starting with http:// or https://"));
    }
  }
  bool args_bad = input.args.size() > 100;
  // A NUL is refused because an argument handed over as a C string would end at it.
  for (const auto& arg : input.args) args_bad = args_bad || arg.size() > 4000 || arg.find('\0') != std::string::npos;
  if (args_bad) return fail(CommandError::invalid_input("too many or too long arguments"));
  // One set finds duplicates in both lists; the prefixes keep a variable and a header of the same
  // name apart. Letter case is folded first, so "Path" and "PATH" collide as "env:PATH". Both
  // lists are checked whichever transport was chosen.
  std::set<std::string> keys;
  for (const auto& entry : input.env) {
    if (!env_name_valid(entry.name) || !keys.insert("env:" + ascii_case(entry.name, true)).second) {
      return fail(CommandError::invalid_input(entry.name + " is not a valid environment variable name (or appears twice)"));
    }
  }
  for (const auto& entry : input.headers) {
    if (!header_name_allowed(entry.name) || !keys.insert("header:" + ascii_case(entry.name, false)).second) {
      return fail(CommandError::invalid_input(entry.name + " cannot be used as a header name (or appears twice)"));
    }
    // An entry without a value has nothing to check, as the value already stored stays in use.
    if (entry.value && !header_value_allowed(*entry.value)) return fail(header_value_refused(entry.name));
  }
  return {};
}

Result<ServerView> server_save(const ToolManagerPtr& manager, db::Database& database, const ServerInput& input) {
  if (auto checked = server_input_check(input); !checked) return fail(checked.error());
  bool stdio = input.transport == "stdio";

  // Held to the end, because the free id is chosen under one database lock and its row is written
  // under a later one. Without it two saves could pick the same id, and the second would overwrite
  // the first server's row.
  std::lock_guard save_lock(manager->save_mutex);
  std::optional<ServerRecord> stored;
  std::string id;
  {
    auto connection = database.lock();
    if (input.id) {
      // A given id must already have a row, so a caller cannot create a server under an id of its
      // own choosing.
      auto record = server_get(*connection, *input.id);
      if (!record) return fail(record.error());
      stored = std::move(*record);
      id = stored->id;
    } else {
      auto all = servers_list(*connection);
      if (!all) return fail(all.error());
      auto base = server_id_from_name(trimmed_text(input.name));
      auto taken = [&](const std::string& candidate) {
        return std::any_of(all->begin(), all->end(), [&](const ServerRecord& r) { return r.id == candidate; });
      };
      id = base;
      // Numbering starts at 2: with "files" and "files-2" taken, the new server becomes "files-3".
      for (int counter = 2; taken(id); ++counter) id = base + "-" + std::to_string(counter);
    }
  }

  ServerRecord record;
  record.id = id;
  record.name = trimmed_text(input.name);
  record.transport = input.transport;
  // A missing flag keeps the stored state on an update and means enabled for a new server. A
  // missing timeout, by contrast, becomes the default on the next line.
  record.enabled = input.enabled.value_or(stored ? stored->enabled : true);
  record.timeout_ms = timeout_clamp(input.timeout_ms);
  // Only the fields of the chosen transport are filled. The others stay empty and so overwrite
  // what the row held for the former transport.
  if (stdio) {
    record.command = present(input.command);
    record.args = input.args;
    record.cwd = present(input.cwd);
    for (const auto& entry : input.env) record.env_names.push_back(entry.name);
  } else {
    record.url = present(input.url);
    for (const auto& entry : input.headers) record.header_names.push_back(entry.name);
  }

  // Only the chosen transport's values are kept: the other list's values would have no row name
  // pointing at them, and nothing would ever delete them.
  const auto& secrets = stdio ? input.env : input.headers;
  std::string_view kind = stdio ? "env" : "header";
  const std::vector<std::string> no_names;
  const auto& stored_names = !stored ? no_names : stdio ? stored->env_names : stored->header_names;
  std::vector<SecretWrite> written;
  for (const auto& entry : secrets) {
    // The name is already in the record, so the row keeps pointing at the value stored earlier.
    if (!entry.value) continue;
    SecretWrite write{secret_name(id, kind, entry.name), std::nullopt};
    // Only a name the row already had is looked up for an old value; for a new name, undoing the
    // save means deleting the entry.
    if (std::find(stored_names.begin(), stored_names.end(), entry.name) != stored_names.end()) {
      auto previous = credential_read(write.name);
      if (previous && *previous) write.previous = **previous;
    }
    // Values are stored before the row, so a failure here returns with the row unchanged. The
    // failed entry is not yet in written, and the undo covers the ones before it.
    if (auto saved = credential_save(write.name, *entry.value); !saved) {
      secrets_undo(written);
      return fail(saved.error());
    }
    written.push_back(std::move(write));
  }

  Status upserted;
  // Starts as a failure and is replaced only after a successful upsert.
  Result<ServerRecord> back = fail(CommandError::internal("the server was not read back"));
  {
    auto connection = database.lock();
    upserted = server_upsert(*connection, record);
    // Dropped before the lock is released and before the outcome is looked at, as RecordCache
    // requires of its writers.
    manager->records.forget_record(id);
    if (upserted) {
      (void)audit_log_insert(*connection, "user", stored ? "mcp.server.update" : "mcp.server.add", id, input.transport);
      // Read back because the upsert sets the times itself; record still has 0 for both.
      back = server_get(*connection, id);
    }
  }
  if (!upserted) {
    secrets_undo(written);
    return fail(upserted.error());
  }
  if (!back) return fail(back.error());

  // Values whose names left the row, a transport switch included, go once the row is written.
  if (stored) {
    // Both kinds are compared, not just the current one. After a switch from stdio to http the new
    // env_names is empty, so each old variable's value is deleted.
    for (const auto& [old_names, new_names, old_kind] :
         {std::tuple{&stored->env_names, &record.env_names, "env"},
          std::tuple{&stored->header_names, &record.header_names, "header"}}) {
      for (const auto& name : *old_names) {
        if (std::find(new_names->begin(), new_names->end(), name) == new_names->end()) {
          (void)credential_delete(secret_name(id, old_kind, name));
        }
      }
    }
  }
  manager->server_changed_emit(id);
  return manager->view(*back);
}

Status server_enable(const ToolManagerPtr& manager, db::Database& database, const std::string& id, bool enabled) {
  {
    auto connection = database.lock();
    auto changed = server_set_enabled(*connection, id, enabled);
    manager->records.forget_record(id);
    if (!changed) return fail(changed.error());
    // An unknown id changes no row and ends here, before anything is stopped or announced.
    if (*changed == 0) return fail(server_not_found(id));
  }
  // Runs after the block above has released the database lock. Enabling only sets the flag; this
  // function starts nothing itself.
  if (!enabled) server_stop(manager, id);
  manager->server_changed_emit(id);
  return {};
}

}  // namespace zuvo::tools
