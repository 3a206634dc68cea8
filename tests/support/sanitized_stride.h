// Under the sanitizers a run of a reader costs some twenty times what it costs in the release
// build: the checks that run a job once for each field or line of it take every
// Sanitized_Stride-th one there, so that they end within a test's time. The release build
// takes every one; the sanitizers watch the readers' memory and arithmetic, which those reach
// as well.
#pragma once

#include <cstddef>

namespace sanitized_stride {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr std::size_t Sanitized_Stride = 5;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr std::size_t Sanitized_Stride = 5;
#else
inline constexpr std::size_t Sanitized_Stride = 1;
#endif
#else
inline constexpr std::size_t Sanitized_Stride = 1;
#endif

}  // namespace sanitized_stride
