#pragma once
#include "orlith/cxx20.hpp"
// orlith::invoke(f, args...): calls f as std::invoke does (a member pointer on an
// object, a reference or a pointer to one, anything else as f(args...)), without
// the cost of <functional> in every header that only needs to call something. A
// plain callable is called directly; a member pointer goes through std::apply,
// which invokes the same way.
#include <tuple>
#include <type_traits>
#include <utility>

namespace orlith {

template <class F, class... A>
  requires std::is_invocable_v<F, A...>
constexpr std::invoke_result_t<F, A...> invoke(F&& f, A&&... a) noexcept(std::is_nothrow_invocable_v<F, A...>) {
  if constexpr (std::is_member_pointer_v<std::remove_cvref_t<F>>) {
    return std::apply(std::forward<F>(f), std::forward_as_tuple(std::forward<A>(a)...));
  } else {
    return std::forward<F>(f)(std::forward<A>(a)...);
  }
}

}  // namespace orlith
