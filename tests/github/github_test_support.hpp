// What the GitHub tests against the keyring share: a credential prefix of the test's own, and the
// skip when no D-Bus session (and so no keyring) is there.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

#include <fmt/format.h>

#include "support/scoped_env.hpp"

#define REQUIRE_KEYRING()                                                                 \
  do {                                                                                    \
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no D-Bus session bus"; \
  } while (0)

namespace zuvo::testing {

class CredentialPrefix {
 public:
  explicit CredentialPrefix(std::string_view test)
      : env_("ZUVO_CREDENTIAL_PREFIX", fmt::format("zuvo-test-{}-{}", ::getpid(), test).c_str()) {}

 private:
  ScopedEnvVar env_;
};

}  // namespace zuvo::testing
