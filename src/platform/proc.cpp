/*
 * Reads processes, memory and processor times from /proc, and kills and reaps processes found
 * there. A table of all readable processes is taken first; the selection functions turn it into
 * records of pid and start time, and the kill and reap functions take those. Since a pid can be
 * handed out again once its process is reaped, a record counts as the same process only while both
 * values match, and this is read afresh before a signal or a reap. Unreadable or malformed input
 * gives no value or is skipped.
 */
#include "platform/proc.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <memory>
#include <string_view>
#include <thread>
#include <unordered_set>

#include "platform/dir_stream.hpp"
#include "platform/unique_fd.hpp"

namespace zuvo::platform {

namespace {

// Reads until the end instead of asking for the size first, because files in /proc commonly report
// a size of 0. A read error discards what was gathered, while an empty file gives an empty string
// and not nullopt.
std::optional<std::string> read_small_file(const char* path) {
  UniqueFd fd(::open(path, O_RDONLY | O_CLOEXEC));
  if (!fd) return std::nullopt;
  std::string text;
  char buffer[4096];
  while (true) {
    ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

// The whole text must be the number: "12" passes, while "" and "12x" fail. After a failure `out`
// may have been changed already, as it holds 12 for "12x".
template <typename T>
bool parse_number(std::string_view text, T& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

// Fields of /proc/<pid>/stat after the command name, which sits in parentheses and may itself hold
// spaces and parentheses: the last ")" ends it.
std::optional<ProcessInfo> parse_stat(pid_t pid, std::string_view text) {
  // Taking the first "(" and the last ")" turns "7 (a) b) S 1" into the name "a) b", with the
  // fields starting at S.
  auto open = text.find('(');
  auto close = text.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;
  ProcessInfo info;
  info.pid = pid;
  info.name = std::string(text.substr(open + 1, close - open - 1));

  std::vector<std::string_view> fields;  // fields[0] is field 3 (state)
  std::string_view rest = text.substr(close + 1);
  while (!rest.empty()) {
    auto start = rest.find_first_not_of(" \n");
    if (start == std::string_view::npos) break;
    rest.remove_prefix(start);
    auto end = rest.find_first_of(" \n");
    fields.push_back(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end);
  }
  // The highest field read below is 24, which sits at index 24 - 3 = 21, so at least 22 entries
  // are needed before `field` may index.
  if (fields.size() < 22 || fields[0].empty()) return std::nullopt;
  auto field = [&](int number) { return fields[static_cast<std::size_t>(number - 3)]; };

  std::uint64_t utime = 0, stime = 0, rss_pages = 0;
  long long rss_signed = 0;
  info.state = fields[0][0];
  if (!parse_number(field(4), info.parent) || !parse_number(field(5), info.group) ||
      !parse_number(field(6), info.session) || !parse_number(field(14), utime) ||
      !parse_number(field(15), stime) || !parse_number(field(22), info.start_ticks) ||
      !parse_number(field(24), rss_signed)) {
    return std::nullopt;
  }
  rss_pages = rss_signed > 0 ? static_cast<std::uint64_t>(rss_signed) : 0;
  static const auto page_size = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  info.resident_bytes = rss_pages * page_size;
  info.cpu_ticks = utime + stime;
  return info;
}

// Nothing left to kill: the process is gone, its pid names another, or it has ended and only its
// zombie waits to be reaped.
bool ended_or_gone(const ProcessRecord& record) {
  // The start time is what tells a reused pid from the recorded process.
  auto now = read_process(record.pid);
  return !now || now->start_ticks != record.start_ticks || now->state == 'Z' || now->state == 'X';
}

// Reaps an adopted zombie by its pid. A zombie keeps its pid until its parent reaps it, so a zombie
// child of ours with the recorded start time is exactly the recorded process.
bool reap_if_adopted_zombie(const ProcessRecord& record, pid_t self) {
  // True means there is nothing more to wait for: the process was reaped here or elsewhere, or its
  // pid now names another. False asks the caller to try again, as the process may still be ending
  // or may not have been handed to us yet.
  auto now = read_process(record.pid);
  if (!now || now->start_ticks != record.start_ticks) return true;
  if (now->parent != self || now->state != 'Z') return false;
  int status = 0;
  return ::waitpid(record.pid, &status, WNOHANG) == record.pid;
}

}  // namespace

std::optional<ProcessInfo> read_process(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  auto text = read_small_file(path);
  if (!text) return std::nullopt;
  return parse_stat(pid, *text);
}

// Processes are read one after another, so the table is not a snapshot of a single moment; one
// that ends between the listing and its own read is left out. An unreadable /proc gives an empty
// table.
ProcessTable read_process_table() {
  ProcessTable table;
  DirStream dir(::opendir("/proc"));
  if (!dir) return table;
  while (auto* entry = ::readdir(dir.get())) {
    pid_t pid = 0;
    if (!parse_number(std::string_view(entry->d_name), pid) || pid <= 0) continue;
    if (auto info = read_process(pid)) table.emplace(pid, std::move(*info));
  }
  return table;
}

// Walks breadth first from the roots, which stay in the result even when the table lacks them.
// With 11 a child of 10 and 12 a child of 11, the root 10 gives 10, 11, 12.
std::vector<pid_t> process_tree_pids(const ProcessTable& table, std::span<const pid_t> roots) {
  std::unordered_map<pid_t, std::vector<pid_t>> children;
  for (const auto& [pid, info] : table) children[info.parent].push_back(pid);

  std::vector<pid_t> tree;
  std::unordered_set<pid_t> seen;
  for (pid_t root : roots) {
    if (seen.insert(root).second) tree.push_back(root);
  }
  // Goes by index because the loop appends to the vector it walks, which would invalidate
  // iterators. `seen` keeps a pid from entering twice, so the loop ends even if the parent links
  // form a circle.
  for (std::size_t i = 0; i < tree.size(); ++i) {
    auto found = children.find(tree[i]);
    if (found == children.end()) continue;
    for (pid_t child : found->second) {
      if (seen.insert(child).second) tree.push_back(child);
    }
  }
  return tree;
}

// Joins two ways of finding what a root started: parent links, then sessions. When a parent in
// between has ended, its child gets a new parent and drops out of the tree, but keeps its session:
// with root 10 leading session 10, a process 14 whose parent is now 1 is still recorded.
std::vector<ProcessRecord> descendants_of(const ProcessTable& table, std::span<const pid_t> roots) {
  std::vector<ProcessRecord> records;
  std::unordered_set<pid_t> recorded;
  std::unordered_set<pid_t> root_set(roots.begin(), roots.end());
  auto record = [&](const ProcessInfo& info) {
    if (recorded.insert(info.pid).second) {
      records.push_back({info.pid, info.start_ticks, root_set.contains(info.pid)});
    }
  };
  for (pid_t pid : process_tree_pids(table, roots)) {
    if (auto found = table.find(pid); found != table.end()) record(found->second);
  }
  std::unordered_set<pid_t> led_sessions;
  for (pid_t root : roots) {
    // A session counts only when the root leads it. A root that merely belongs to one, perhaps the
    // session of this program, would otherwise pull in unrelated processes.
    if (auto found = table.find(root); found != table.end() && found->second.session == root) {
      led_sessions.insert(root);
    }
  }
  if (!led_sessions.empty()) {
    for (const auto& [pid, info] : table) {
      if (led_sessions.contains(info.session)) record(info);
    }
  }
  return records;
}

// Finds processes by an exact environment entry, which works even when both parent and session
// have changed. The block is a run of NUL-ended strings compared whole, so "A=1" does not match
// "A=10". This program itself is left out, as are processes whose environment cannot be read.
std::vector<ProcessRecord> processes_with_environment(const ProcessTable& table, std::string_view entry) {
  std::vector<ProcessRecord> found;
  if (entry.empty()) return found;
  const pid_t self = ::getpid();
  for (const auto& [pid, info] : table) {
    if (pid == self) continue;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/environ", static_cast<int>(pid));
    auto environment = read_small_file(path);
    if (!environment) continue;
    std::string_view rest = *environment;
    while (!rest.empty()) {
      auto end = rest.find('\0');
      if (rest.substr(0, end) == entry) {
        found.push_back({pid, info.start_ticks, false});
        break;
      }
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end + 1);
    }
  }
  return found;
}

bool kill_if_same(const ProcessRecord& record) {
  // For kill(2), 0 and negative numbers address groups of processes, so they must not get as far
  // as the fallback below.
  if (record.pid <= 0) return false;
  UniqueFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, record.pid, 0)));
  if (!pidfd) {
    if (errno != ENOSYS) return false;  // no such process
    // Kernels before 5.3: a plain kill after the check, with its small window.
    if (ended_or_gone(record)) return false;
    return ::kill(record.pid, SIGKILL) == 0;
  }
  // The pidfd names the process that held the pid when it was opened; if the pid still shows the
  // recorded start time now, that process is the recorded one.
  if (ended_or_gone(record)) return false;
  return ::syscall(SYS_pidfd_send_signal, pidfd.get(), SIGKILL, nullptr, 0) == 0;
}

// Signals all records first and then waits for them together, so `reap_wait_ms` bounds the whole
// wait and not each process. The result counts signals sent, not processes reaped.
std::size_t kill_recorded(std::span<const ProcessRecord> records, int reap_wait_ms) {
  const pid_t self = ::getpid();
  std::size_t signalled = 0;
  std::vector<ProcessRecord> to_reap;
  for (const auto& record : records) {
    // A root is signalled but not reaped here, which leaves its exit status to the code that waits
    // for it.
    if (record.root) {
      if (kill_if_same(record)) ++signalled;
      continue;
    }
    if (kill_if_same(record)) {
      ++signalled;
      to_reap.push_back(record);
    } else if (auto now = read_process(record.pid);
               now && now->start_ticks == record.start_ticks && now->state == 'Z' && now->parent == self) {
      to_reap.push_back(record);  // ended before the kill, adopted by this program
    }
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(reap_wait_ms);
  // At least one round runs even with a wait of 0. Processes that end under another parent leave
  // the list once that parent has reaped them, or stay until the deadline.
  while (!to_reap.empty()) {
    std::erase_if(to_reap, [&](const ProcessRecord& record) { return reap_if_adopted_zombie(record, self); });
    if (to_reap.empty() || std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return signalled;
}

std::size_t reap_adopted_orphans(const ProcessTable& table) {
  const pid_t self = ::getpid();
  const pid_t own_session = ::getsid(0);
  // Takes zombies that came to us from another session. Session leaders and members of our own
  // session are skipped, so a waitpid for them elsewhere still gets its status. If we are 100 in
  // session 100, a zombie 205 in session 200 is reaped, while 200 itself is left.
  auto adopted_zombie = [&](const ProcessInfo& info) {
    return info.parent == self && info.state == 'Z' && info.session != info.pid && info.session != own_session;
  };
  std::size_t reaped = 0;
  for (const auto& [pid, info] : table) {
    if (!adopted_zombie(info)) continue;
    // Read again right before reaping: the pid may have been reaped and handed out since the table.
    auto now = read_process(pid);
    if (!now || now->start_ticks != info.start_ticks || !adopted_zombie(*now)) continue;
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) ++reaped;
  }
  return reaped;
}

std::optional<MemoryInfo> read_memory_info() {
  auto text = read_small_file("/proc/meminfo");
  if (!text) return std::nullopt;
  MemoryInfo info;
  bool have_total = false, have_available = false;
  std::string_view rest = *text;
  while (!rest.empty()) {
    auto end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    auto key = line.substr(0, colon);
    auto value = line.substr(colon + 1);
    // A value of spaces alone gives npos, which the minimum turns into the full length; the empty
    // rest then fails to parse and the line is skipped. "MemTotal:   16 kB" leaves "16", stored as
    // 16384 bytes.
    value.remove_prefix(std::min(value.find_first_not_of(' '), value.size()));
    value = value.substr(0, value.find(' '));
    std::uint64_t kib = 0;
    if (!parse_number(value, kib)) continue;
    if (key == "MemTotal") {
      info.total_bytes = kib * 1024;
      have_total = true;
    } else if (key == "MemAvailable") {
      info.available_bytes = kib * 1024;
      have_available = true;
    }
  }
  if (!have_total || !have_available) return std::nullopt;
  return info;
}

// Sums the counters of the line for all processors together; the space in "cpu " tells it from
// "cpu0". They count up from boot, so a load figure needs the difference between two readings.
// "cpu 10 0 5 80 5 0 0 0" gives a total of 100 and 15 busy.
std::optional<CpuTimes> read_cpu_times() {
  auto text = read_small_file("/proc/stat");
  if (!text || !std::string_view(*text).starts_with("cpu ")) return std::nullopt;
  std::string_view line = std::string_view(*text).substr(4);
  line = line.substr(0, line.find('\n'));
  // user nice system idle iowait irq softirq steal (guest times are inside user and nice)
  CpuTimes times;
  int index = 0;
  // Stops after eight columns, since adding the guest columns would count that time twice.
  while (!line.empty() && index < 8) {
    auto start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    line.remove_prefix(start);
    auto end = line.find(' ');
    std::uint64_t value = 0;
    if (!parse_number(line.substr(0, end), value)) return std::nullopt;
    times.total += value;
    if (index != 3 && index != 4) times.busy += value;  // idle and iowait are not work
    ++index;
    line = end == std::string_view::npos ? std::string_view{} : line.substr(end);
  }
  // Fewer than four columns would lack the idle time, and the processor would look fully busy.
  if (index < 4) return std::nullopt;
  return times;
}

// Answers at least 1, so the count can be used as a divisor.
unsigned online_processors() {
  long count = ::sysconf(_SC_NPROCESSORS_ONLN);
  return count > 0 ? static_cast<unsigned>(count) : 1u;
}

// Asked of the system once and kept; 100 stands in when there is no answer, so callers can divide
// tick counts by it.
unsigned long clock_ticks_per_second() {
  static const long ticks = ::sysconf(_SC_CLK_TCK);
  return ticks > 0 ? static_cast<unsigned long>(ticks) : 100ul;
}

}  // namespace zuvo::platform
