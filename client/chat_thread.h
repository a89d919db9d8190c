// Runs a chat operation whole on the window thread and hands its result back to the caller.
#pragma once

#include "client/window_thread.h"

#include <type_traits>
#include <utility>

// On the window thread a direct call; from another thread carried over and waited for. Nested
// calls on the window thread are direct calls too, so an operation may use the others.
template <class Operation>
auto on_window_thread(Operation&& operation) -> std::invoke_result_t<Operation&> {
  using Result = std::invoke_result_t<Operation&>;
  if constexpr (std::is_void_v<Result>) {
    run_on_window_thread([&] { operation(); });
  } else {
    Result result{};
    run_on_window_thread([&] { result = operation(); });
    return result;
  }
}
