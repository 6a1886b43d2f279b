// SPDX-License-Identifier: GPL-2.0
//
// Stacks deep enough for libclang.  libclang recurses once per level of what
// it reads: loading a saved unit, a declaration whose initialiser names the
// one before it pulls that one in first, so a function of thousands of
// chained initialisations takes megabytes of stack inside libclang, where no
// bound of ours can reach.  The tool runs its work on a thread with a large
// stack and gives every thread it starts the same; the memory is reserved,
// and only the pages a deep unit touches are used.
#pragma once

#include <functional>

namespace tavik::tool {

// Bytes of stack of the thread that runs the command and of every thread it
// starts.
inline constexpr std::size_t deep_stack_bytes = std::size_t { 1 } << 30;

// Runs @work on a thread with deep_stack_bytes of stack, after making that
// the size for every thread started later; returns what @work returns.
// Runs it on the calling thread when no such thread can be started.
int run_on_deep_stack(const std::function<int()> &work);

// The stack of a process forked to run a library that recurses without
// bound (libfdt), so that it overflows quickly instead of at the CPU limit.
inline constexpr std::size_t plain_stack_bytes = std::size_t { 8 } << 20;

// Runs @work on a thread of its own with @bytes of stack (a fork there gives
// the child that stack); the calling thread's when none can be started.
int run_on_stack(std::size_t bytes, const std::function<int()> &work);

} // namespace tavik::tool
