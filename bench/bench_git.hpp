// Git for the benchmarks: no user or system configuration and a fixed identity, so that commits
// work on any machine and every run sees the same git.
#pragma once

#include <stdlib.h>

inline void use_bench_git_identity() {
  ::setenv("GIT_CONFIG_GLOBAL", "/dev/null", 1);
  ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
  ::setenv("GIT_AUTHOR_NAME", "b", 1);
  ::setenv("GIT_AUTHOR_EMAIL", "b@b", 1);
  ::setenv("GIT_COMMITTER_NAME", "b", 1);
  ::setenv("GIT_COMMITTER_EMAIL", "b@b", 1);
}
