// SPDX-License-Identifier: GPL-2.0
//
// Shared pieces of the host device tree tests: the fixture tree, a scope that
// makes it live, and a builder for blobs that dtc refuses to produce.
#pragma once

#include "dt/kernel_services.h"
#include "host/device_tree.h"
#include "host/kernel_log.h"

#include <gtest/gtest.h>
#include <libfdt.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace tavik::host::test {

inline std::string fixture_path(const std::string &name)
{
	return std::string(TAVIK_FIXTURES) + "/" + name;
}

inline const device_tree &fixture_tree()
{
	static const device_tree tree = device_tree::from_file(fixture_path("host_tree.dtb"));
	return tree;
}

// The fixture tree, live for each test; the log starts empty.
class live_fixture : public ::testing::Test {
protected:
	void SetUp() override { clear_log(); }
	void TearDown() override { clear_log(); }

	device_node *node(const char *path) const
	{
		device_node *np = fixture_tree().find_node(path);
		EXPECT_NE(np, nullptr) << path;
		return np;
	}

private:
	live_tree live_ { fixture_tree() };
};

// Builds a blob with libfdt's sequential-write functions, which accept what
// dtc would refuse (duplicate property names, a "name" property, any depth).
class blob_builder {
public:
	blob_builder() : buf_(std::size_t { 64 } * 1024)
	{
		check(fdt_create(buf_.data(), static_cast<int>(buf_.size())));
		check(fdt_finish_reservemap(buf_.data()));
	}

	blob_builder &begin(const char *name)
	{
		check(fdt_begin_node(buf_.data(), name));
		return *this;
	}

	blob_builder &end()
	{
		check(fdt_end_node(buf_.data()));
		return *this;
	}

	blob_builder &prop(const char *name, std::initializer_list<std::uint8_t> bytes)
	{
		std::vector<std::uint8_t> v(bytes);
		check(fdt_property(buf_.data(), name, v.data(), static_cast<int>(v.size())));
		return *this;
	}

	blob_builder &prop(const char *name, const char *text)
	{
		check(fdt_property_string(buf_.data(), name, text));
		return *this;
	}

	std::vector<std::uint8_t> finish()
	{
		check(fdt_finish(buf_.data()));
		buf_.resize(fdt_totalsize(buf_.data()));
		return buf_;
	}

private:
	static void check(int err) { ASSERT_EQ(err, 0) << fdt_strerror(err); }

	std::vector<std::uint8_t> buf_;
};

} // namespace tavik::host::test
