// SPDX-License-Identifier: GPL-2.0
#include "kapi_host_run.h"

#include "api_call.h"
#include "host/kernel_api/linux_of.h"
#include "host/kernel_log.h"
#include "host/node.h"
#include "host/test_hooks.h"

#include <cstdio>

namespace tavik::kapi_test {
namespace {

namespace api = host::kernel_api;

// Given to call_of() to resolve a row's paths. The reference each lookup takes is put by
// generated_call_lines().
struct device_node *find_node(const char *path)
{
	return of_find_node_by_path(path);
}

// The facade's outcome as the KUnit module's runner reports it.
kapi_outcome runner_outcome(const api::outcome &o)
{
	// The strings in the result point into @o, which must therefore outlive it. Entries beyond
	// KAPI_STORED are dropped, and found stays empty when there is no node.
	kapi_outcome r {};
	r.result = static_cast<int>(o.result);
	if (!o.strings.empty()) {
		for (const std::string &s : o.strings)
			if (r.stored < KAPI_STORED)
				r.strs[r.stored++] = s.c_str();
	} else {
		for (const api::integer &v : o.values)
			if (r.stored < KAPI_STORED)
				r.data[r.stored++] = v.as_signed();
	}
	if (o.node)
		std::snprintf(r.found, sizeof(r.found), "%s", host::node_path(o.node).c_str());
	return r;
}

// The counts keep the order of @nodes, so two snapshots of one list can be compared by index.
std::vector<int> refcounts(const std::vector<device_node *> &nodes)
{
	std::vector<int> counts;
	for (const device_node *np : nodes)
		counts.push_back(host::node_refcount(np));
	return counts;
}

std::string result_line(const kapi_gen_call &gen, unsigned int index, const api::outcome &o)
{
	const std::string k = "<6>tavik-test: k" + std::to_string(index);
	// Tested first, because after a store through NULL no other field of the outcome means
	// anything.
	if (o.dereferences_null)
		return k + " not known: stores through NULL";
	if (!o.not_known.empty())
		return k + " not known: " + o.not_known;
	const kapi_outcome r = runner_outcome(o);
	char line[KAPI_GEN_LINE];
	kapi_gen_format(&gen, index, &r, line, sizeof(line));
	return std::string("<6>tavik-test: ") + line;
}

} // namespace

std::vector<std::string> generated_call_lines(const host::device_tree &tree,
					      const kapi_gen_tree &shape, unsigned int index)
{
	kapi_gen_call gen;
	kapi_gen_make_call(&shape, index, &gen);
	std::vector<std::string> lines { std::string("<6>tavik-test: case ") + gen.name };
	const api::function *fn = api::find_function(gen.function);
	if (!fn) {
		lines.push_back("<6>tavik-test: k" + std::to_string(index) + " not modelled");
		return lines;
	}
	const std::vector<device_node *> nodes = tree.nodes();
	// Taken before call_of(), whose lookups take references of their own.
	const std::vector<int> before = refcounts(nodes);
	// Drops earlier records, so that the log lines below belong to this call alone.
	host::clear_log();
	api::call call = call_of(gen.row, fn, find_node);
	const api::outcome o = api::evaluate(call);
	for (const auto &record : host::take_log())
		lines.push_back(host::dmesg_line(record));
	// Follows the log lines, and formats o.node's path before the node is put.
	lines.push_back(result_line(gen, index, o));
	// All references held for the call go back before the second snapshot; one kept here would be
	// reported as a change made by the function.
	of_node_put(o.node);
	of_node_put(call.node);
	of_node_put(call.from);
	const std::vector<int> after = refcounts(nodes);
	for (std::size_t i = 0; i < nodes.size(); i++) {
		if (before[i] == after[i])
			continue;
		const int change = after[i] - before[i];
		// A count going from 1 to 2 prints "+1"; a drop carries its own minus sign.
		lines.push_back("<6>tavik-test: k" + std::to_string(index) + " refcount " +
				host::node_path(nodes[i]) + ' ' + (change > 0 ? "+" : "") +
				std::to_string(change));
	}
	return lines;
}

} // namespace tavik::kapi_test
