/*
 * Checks the wording that update_error_text gives to raw updater errors, and the host that
 * url_host takes out of an endpoint address. Errors fall into four groups: no update information,
 * signature trouble, no connection, and a general sentence for the rest. The expected sentences
 * are written out here in full, so a change of wording must be made here as well.
 */
#include <gtest/gtest.h>

#include "update/error_text.hpp"

namespace zuvo::update {
namespace {

// kNoInfo and kNoReach spell this host out again, so all three must change together.
constexpr std::string_view kHost = "updates.example.org";
const std::string kNoInfo = "ZUVOFORGE found no update information at updates.example.org. Try again later.";
const std::string kNoReach =
    "ZUVOFORGE could not reach updates.example.org to look for updates (no connection?).";
std::string signature_message(std::string_view text) {
  return "The update's signature does not match ZUVOFORGE's own key, so it was not installed (" + std::string(text) +
         ").";
}
// The raw text comes last with nothing after it, so an empty error leaves a message ending in a
// colon and a space.
std::string other_message(std::string_view text) {
  return "The update could not be checked or downloaded: " + std::string(text);
}

TEST(UpdateErrorText, EachUpdaterTextMeetsItsRuleInOrder) {
  const std::string signed_for =
      "The update was signed for version 9.9.9, but the endpoint announced version 2.0.0. The endpoint response may "
      "have been tampered with to force installing a different release.";
  struct Case {
    std::string error;
    std::string message;
  };
  // DNS ERROR in capitals must match like the lower-case form. A missing `signature` field counts
  // as signature trouble, while a missing `url` field falls through to the general sentence.
  const Case cases[] = {
      {"Could not fetch a valid release JSON from the remote", kNoInfo},
      {"Release not found", kNoInfo},
      {"The signature verification failed", signature_message("The signature verification failed")},
      {"The signature was created with a different key than the one provided",
       signature_message("The signature was created with a different key than the one provided")},
      {"Invalid encoding in minisign data", signature_message("Invalid encoding in minisign data")},
      {"Unexpected signature algorithm", signature_message("Unexpected signature algorithm")},
      {signed_for, signature_message(signed_for)},
      {"the `signature` field was not set on the updater response",
       signature_message("the `signature` field was not set on the updater response")},
      {"dns error: Could not resolve host", kNoReach},
      {"DNS ERROR", kNoReach},
      {"tcp connect error: Connection refused", kNoReach},
      {"operation timed out", kNoReach},
      {"error sending request for url (https://x/)", kNoReach},
      // The signature rule comes before the connection rule.
      {"signature check timed out", signature_message("signature check timed out")},
      {"Download request failed with status: 404 Not Found",
       other_message("Download request failed with status: 404 Not Found")},
      {"The configured updater endpoint must use a secure protocol like `https`.",
       other_message("The configured updater endpoint must use a secure protocol like `https`.")},
      {"the `url` field was not set on the updater response",
       other_message("the `url` field was not set on the updater response")},
      {"", "The update could not be checked or downloaded: "},
  };
  // Streaming the raw error tells which row failed.
  for (const auto& c : cases) EXPECT_EQ(update_error_text(c.error, kHost), c.message) << c.error;
}

TEST(UpdateErrorText, HostOfTheEndpoint) {
  EXPECT_EQ(url_host("https://updates.example.org/updates/stable/latest.json"), "updates.example.org");
  EXPECT_EQ(url_host("https://127.0.0.1:8443/latest.json"), "127.0.0.1");
  EXPECT_EQ(url_host("https://user@host.example:1/x"), "host.example");
  // The brackets of an IPv6 literal are dropped, and the colons inside them do not start a port.
  EXPECT_EQ(url_host("https://[::1]:8443/x"), "::1");
  // Text that is not a URL gives an empty host.
  EXPECT_EQ(url_host("no address"), "");
}

}  // namespace
}  // namespace zuvo::update
