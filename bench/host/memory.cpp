// SPDX-License-Identifier: GPL-2.0
#include "bench/host/memory.h"

#include "bench/host/generated_tree.h"
#include "host/device_tree.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

namespace {

// Bytes as malloc hands them out (usable size, so that a delete without a
// size subtracts what its new added).
std::atomic<long> live_bytes { 0 };
// Only ever rises, so the difference of two readings counts every new in between, including those
// already freed.
std::atomic<long> allocations { 0 };

void *counted_new(std::size_t size)
{
	// malloc(0) may return null, which would look like a failure here, while new must return a
	// valid pointer even for size 0.
	void *p = std::malloc(size ? size : 1);
	if (!p)
		throw std::bad_alloc();
	live_bytes += static_cast<long>(malloc_usable_size(p));
	allocations++;
	return p;
}

void counted_delete(void *p) noexcept
{
	if (!p)
		return;
	// The size has to be read before free(), while the block is still ours.
	live_bytes -= static_cast<long>(malloc_usable_size(p));
	std::free(p);
}

} // namespace

void *operator new(std::size_t size)
{
	return counted_new(size);
}
void *operator new[](std::size_t size)
{
	return counted_new(size);
}
void operator delete(void *p) noexcept
{
	counted_delete(p);
}
void operator delete[](void *p) noexcept
{
	counted_delete(p);
}
// The size passed in is ignored: every form of delete must subtract what malloc_usable_size
// reports, as counted_new added it.
void operator delete(void *p, std::size_t) noexcept
{
	counted_delete(p);
}
void operator delete[](void *p, std::size_t) noexcept
{
	counted_delete(p);
}

namespace tavik::bench {

namespace {

struct heap_use {
	long bytes;
	long allocations;
};

heap_use loaded(const std::vector<std::uint8_t> &blob)
{
	// Read before the copy, so that the blob moved into the tree counts towards its bytes. The
	// allocation count is read after the copy, which leaves the copy's own allocation out.
	const long bytes_before = live_bytes;
	std::vector<std::uint8_t> copy = blob;
	const long allocations_before = allocations;
	const host::device_tree tree = host::device_tree::from_blob(std::move(copy));
	// Evaluated while tree is still alive; its destructor runs only afterwards.
	return { live_bytes - bytes_before, allocations - allocations_before };
}

} // namespace

std::vector<row> memory_rows(const std::vector<int> &sizes)
{
	std::vector<row> rows;
	for (int n : sizes) {
		const std::vector<std::uint8_t> blob = generate_tree(n);
		const heap_use use = loaded(blob);
		const std::string size = grouped(n) + " nodes";
		// A tree holding 3,000 bytes for a blob of 2,000 gives 1.5, within the goal of 2.0.
		rows.push_back({ "host loaded tree, " + size + ": heap bytes per byte of blob",
				 double(use.bytes) / double(blob.size()), 2.0,
				 grouped(static_cast<int>(use.bytes)) + " bytes for a blob of " +
					 grouped(static_cast<int>(blob.size())) + "; " +
					 fixed(double(use.allocations) / n, 3) +
					 " allocations a node" });
	}
	return rows;
}

} // namespace tavik::bench
