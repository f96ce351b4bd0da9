// What the C calls of src/capi/ share: the check that a call takes the
// arguments of the library's function it hands them to.
#pragma once

#include <cstdint>
#include <type_traits>

namespace vorlix::capi {

template <class F>
struct CallOf;
template <class Result, class... Args>
struct CallOf<Result(Args...)> {
  using type = std::uint8_t(Args...);
};

// The C call's type for the library function f: the same arguments, the
// result a number.
template <auto& f>
using call_of = typename CallOf<std::remove_reference_t<decltype(f)>>::type;

}  // namespace vorlix::capi
