/* SPDX-License-Identifier: GPL-2.0 */
/*
 * What the module's C++ needs from its environment, and nothing more: fixed
 * width integers from the compiler's freestanding headers, the one error
 * number the readers return, and two small type traits.  The same files build
 * in the kernel (no C++ library there) and on the host.
 */
#ifndef TAVIK_ENV_H
#define TAVIK_ENV_H

#include <stddef.h>
#include <stdint.h>

namespace tavik {

// Every failure of every reader.
inline constexpr int einval = 22;

template <typename A, typename B>
inline constexpr bool is_same = false;
template <typename A>
inline constexpr bool is_same<A, A> = true;

} // namespace tavik

#endif /* TAVIK_ENV_H */
