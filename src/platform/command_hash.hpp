// A shell's command hash: where a name was found under one PATH is reused while that file is still
// an executable regular file (one check instead of one per PATH folder), and looked up afresh when
// PATH has changed or the file has gone. As with bash's hash, a program installed later in an
// earlier folder is found only once the remembered one goes. Only names without a "/" are kept.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zuvo::platform {

class CommandHash {
 public:
  // As find_program_on(name, path_list), through the hash.
  std::optional<std::filesystem::path> find(std::string_view name, std::string_view path_list);
  // The same under the program's PATH now; none when PATH is unset.
  std::optional<std::filesystem::path> find_on_path(std::string_view name);

 private:
  struct Entry {
    std::string path_list;
    std::string found;
  };
  std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace zuvo::platform
