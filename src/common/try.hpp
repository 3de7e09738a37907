// Passing errors up: TRY(expression) yields the value of a Result (nothing for a Status) and returns
// its error from the calling function unchanged, so a caller reads as its straight path.
#pragma once

#include <expected>
#include <string>
#include <type_traits>
#include <utility>

#include "common/command_error.hpp"

// A GNU statement expression: the enclosing function must answer a Result, a Status or anything
// built from std::unexpected<CommandError> (a command's Reply). A temporary result gives up its
// value; a named one is copied from and stays as it was.
#define TRY(expression)                                                                         \
  ({                                                                                            \
    auto&& zuvo_try_result_ = (expression);                                                     \
    if (!zuvo_try_result_) [[unlikely]] {                                                       \
      return ::zuvo::fail(std::forward<decltype(zuvo_try_result_)>(zuvo_try_result_).error());  \
    }                                                                                           \
    std::forward<decltype(zuvo_try_result_)>(zuvo_try_result_).value();                         \
  })

namespace zuvo {

// A subsystem that reports errors as plain text hands them on with the kind its caller names:
// with_kind(github_repos(), CommandError::network).
template <typename T, typename MakeError>
Result<T> with_kind(std::expected<T, std::string> result, MakeError&& make_error) {
  if (!result) return fail(make_error(std::move(result).error()));
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(result).value();
  }
}

}  // namespace zuvo
