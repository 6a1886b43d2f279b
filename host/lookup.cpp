// SPDX-License-Identifier: GPL-2.0
//
// Node lookup by compatible string and node references, as Linux 6.1 does
// them on a tree unflattened from a blob (CONFIG_OF_DYNAMIC=y, generic, not
// SPARC, matching rules).
//
// Differences from the kernel: the reference count is a plain counter that
// starts at 1 and is never acted on; the kernel would log "Bad
// of_node_put()" when an unbalanced put reaches 0, and its parents also hold
// one reference for each child's sysfs entry.  The walk holds no lock: the
// tree never changes after loading.
#include "dt/kernel_services.h"
#include "host/node.h"
#include "host/test_hooks.h"

#include <atomic>
#include <cstring>

namespace tavik::host {

namespace {
// Counting starts when a test first asks for it (service_calls() or
// fail_service_call()): the tool itself never does, and its service calls
// then touch no shared counter, only read this flag.
std::atomic<bool> counting { false };
std::atomic<unsigned long> calls { 0 };
// The number the failing call will have; 0: none.
std::atomic<unsigned long> failing_call { 0 };
} // namespace

bool count_service_call()
{
	if (!counting.load(std::memory_order_relaxed))
		return false;
	const unsigned long n = calls.fetch_add(1, std::memory_order_relaxed) + 1;
	unsigned long chosen = n;
	return failing_call.compare_exchange_strong(chosen, 0, std::memory_order_relaxed);
}

void fail_service_call(unsigned long n)
{
	counting.store(true);
	failing_call.store(n ? calls.load(std::memory_order_relaxed) + n : 0,
			   std::memory_order_relaxed);
}

unsigned long service_calls()
{
	counting.store(true);
	return calls.load(std::memory_order_relaxed);
}

namespace {

bool has_type(const device_node *np, const char *type)
{
	const property *prop = find_property(np, "device_type");
	return prop && std::strcmp(static_cast<const char *>(prop->value()), type) == 0;
}

// A node matches when each non-empty criterion holds and at least one is
// given; with neither, nothing matches.
bool matches(const device_node *np, const char *type, const char *compat)
{
	bool want_compat = compat && compat[0];
	bool want_type = type && type[0];
	if (want_compat && !compatible_score(np, compat))
		return false;
	if (want_type && !has_type(np, type))
		return false;
	return want_compat || want_type;
}

// The node after @np in a pre-order walk of the whole tree.
device_node *next_node(const device_node *np)
{
	if (np->child())
		return np->child();
	for (; np; np = np->parent())
		if (np->sibling())
			return np->sibling();
	return nullptr;
}

} // namespace
} // namespace tavik::host

extern "C" {

struct device_node *of_node_get(struct device_node *node)
{
	if (node)
		node->refcount.fetch_add(1, std::memory_order_relaxed);
	return node;
}

void of_node_put(struct device_node *node)
{
	if (node)
		node->refcount.fetch_sub(1, std::memory_order_relaxed);
}

void tavik_node_put(struct device_node *node)
{
	of_node_put(node);
}

struct device_node *of_find_compatible_node(struct device_node *from, const char *type,
					    const char *compat)
{
	using namespace tavik::host;
	const bool fail = count_service_call();
	device_node *np = nullptr;
	if (live_root() && !fail) {
		np = from ? next_node(from) : live_root();
		while (np && !matches(np, type, compat))
			np = next_node(np);
	}
	of_node_get(np);
	of_node_put(from);
	return np;
}

} // extern "C"
