// SPDX-License-Identifier: GPL-2.0
#include "host_env.h"
#include "host/kernel_log.h"
#include "src/log/log_tag.h"

#include <cstdarg>
#include <cstdio>

namespace tavik::cases {
namespace {

// Set only while transcript() runs, and pointing at its local vector. It is file-wide state, so
// transcripts must not nest or overlap.
std::vector<std::string> *current_transcript = nullptr;
// The tree find_node() searches, owned by the live host_fixture. The destructor clears it, after
// which each lookup returns null.
const host::device_tree *fixture_tree = nullptr;

// Moves the log records written so far into the transcript.
void flush_log()
{
	for (const auto &record : host::take_log())
		current_transcript->push_back(host::dmesg_line(record));
}

const device_node *find_node(const char *path)
{
	return fixture_tree ? fixture_tree->find_node(path) : nullptr;
}

// Host lookups by path hand out no reference.
void put_node(const device_node *) {}

void set_level(uint32_t level)
{
	tavik_set_log_mask(level);
}

void print(const char *fmt, ...)
{
	char line[512];
	va_list ap;
	va_start(ap, fmt);
	std::vsnprintf(line, sizeof(line), fmt, ap);
	va_end(ap);
	if (!current_transcript)
		return;
	// Records logged since the previous line go in first, which places a reader's records between
	// the runner's "case" and "result" lines.
	flush_log();
	current_transcript->push_back(std::string("<6>tavik-test: ") + line);
}

const tavik_case_env host_env = { find_node, put_node, set_level, print };

} // namespace

host_fixture::host_fixture(const std::filesystem::path &dtb)
    : tree_(host::device_tree::from_file(dtb)), live_(tree_)
{
	fixture_tree = &tree_;
}

host_fixture::~host_fixture()
{
	fixture_tree = nullptr;
}

const tavik_case_env &host_fixture::env() const
{
	return host_env;
}

std::vector<std::string> host_fixture::transcript(unsigned int index) const
{
	return transcript("", index, tavik_cases[index]);
}

std::vector<std::string> host_fixture::transcript(const char *series, unsigned int index,
						  const tavik_case &row) const
{
	std::vector<std::string> lines;
	// Drops records left by earlier calls, which the first print() would otherwise flush into this
	// transcript.
	host::clear_log();
	current_transcript = &lines;
	tavik_print_row(series, index, &row, &host_env);
	// Picks up anything logged after the runner's last line, while the target vector is still set.
	flush_log();
	current_transcript = nullptr;
	return lines;
}

} // namespace tavik::cases
