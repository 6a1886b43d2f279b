// SPDX-License-Identifier: GPL-2.0
//
// Loading and unflattening: what the tree looks like after a blob is loaded,
// and which blobs are refused.
#include "fixture.h"
#include "host/kernel_log.h"
#include "host/node.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace tavik::host::test {
namespace {

// Loads blobs from the fixture file, from blob_builder and from deliberately damaged copies, then
// checks the resulting nodes and properties or the text of the load_error. Tests that read through
// the of_property_*() calls first put a live_tree around the tree, because those calls return
// -EINVAL without one. Tests that change bytes work on their own copy of the file, so the shared
// fixture_tree() stays as loaded. The last tests go through real files in a temporary directory,
// where messages gain the path in front.
std::vector<std::uint8_t> fixture_blob()
{
	std::ifstream in(fixture_path("host_tree.dtb"), std::ios::binary);
	return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// Needs a live tree. If the read fails, the failure is recorded and null comes back, which
// EXPECT_STREQ can compare without dereferencing it.
const char *string_value(const device_node *np, const char *name)
{
	const char *s = nullptr;
	EXPECT_EQ(of_property_read_string(np, name, &s), 0) << name;
	return s;
}

TEST(HostTreeLoad, NodesInPreOrderWithPathsAndOwnUnitNames)
{
	std::vector<std::string> paths;
	for (device_node *np : fixture_tree().nodes())
		paths.push_back(node_path(np));
	const std::vector<std::string> expected = {
		"",
		"/cells",
		"/strings",
		"/soc",
		"/soc/pmic@10",
		"/soc/charger@20",
		"/soc/charger@30",
		"/soc/latin",
		"/soc/times",
		"/soc/nocompat",
		"/soc/emptycompat",
		"/soc/unterm",
		"/order",
		"/order/first",
		"/order/first/deep",
		"/order/second",
	};
	EXPECT_EQ(paths, expected);

	const device_tree &tree = fixture_tree();
	EXPECT_EQ(tree.root(), tree.nodes().front());
	EXPECT_STREQ(tree.root()->full_name(), "");
	EXPECT_STREQ(tree.find_node("/soc/pmic@10")->full_name(), "pmic@10");
	EXPECT_EQ(tree.find_node("/soc/pmic@10")->parent(), tree.find_node("/soc"));
}

TEST(HostTreeLoad, FindNodeMatchesWholeNames)
{
	const device_tree &tree = fixture_tree();
	EXPECT_EQ(tree.find_node("/"), tree.root());
	EXPECT_EQ(node_path(tree.find_node("/order/first/deep")), "/order/first/deep");
	// "soc" has no leading slash, so it would have to be an alias, and this blob has no aliases
	// node. The other entries fail on a partial name, on case or on a stray slash.
	for (const char *bad : { "", "soc", "/soc/pmic", "/SOC", "/soc/", "//soc", "/nothing" })
		EXPECT_EQ(tree.find_node(bad), nullptr) << '"' << bad << '"';
}

TEST(HostTreeLoad, ValuesPointIntoTheBlobAndEmptyValuesAreNotNull)
{
	live_tree live(fixture_tree());
	const device_node *cells = fixture_tree().find_node("/cells");
	const property *empty = find_property(cells, "empty");
	ASSERT_NE(empty, nullptr);
	EXPECT_EQ(empty->length(), 0);
	EXPECT_NE(empty->value(), nullptr);

	// The value sits in the blob: the 8-byte property's bytes are there, in
	// big-endian order, right behind its name.
	const property *eight = find_property(cells, "eight");
	ASSERT_NE(eight, nullptr);
	const std::uint8_t bytes[] = { 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88 };
	ASSERT_EQ(eight->length(), 8);
	EXPECT_EQ(std::memcmp(eight->value(), bytes, sizeof(bytes)), 0);
	const std::vector<std::uint8_t> blob = fixture_blob();
	// The file is read afresh to learn the offset of these bytes. Stepping back by that offset
	// from the value pointer must land on the start of the tree's own blob, which the full-length
	// compare then confirms. This works only while the first occurrence of the bytes is the
	// property itself.
	auto at = std::search(blob.begin(), blob.end(), std::begin(bytes), std::end(bytes));
	ASSERT_NE(at, blob.end());
	const auto *base = static_cast<const std::uint8_t *>(eight->value()) - (at - blob.begin());
	EXPECT_EQ(std::memcmp(base, blob.data(), blob.size()), 0)
		<< "the tree keeps the blob and points into it";
}

TEST(HostTreeLoad, NamePropertyIsSynthesizedLast)
{
	live_tree live(fixture_tree());
	const device_tree &tree = fixture_tree();
	EXPECT_STREQ(string_value(tree.find_node("/soc/pmic@10"), "name"), "pmic");
	EXPECT_STREQ(string_value(tree.find_node("/soc/latin"), "name"), "latin");
	// The root's name is "", one byte long.
	EXPECT_STREQ(string_value(tree.root(), "name"), "");
	EXPECT_EQ(of_property_count_elems_of_size(tree.root(), "name", 1), 1);
	// "charger" is 7 letters plus the NUL; the unit address is left out.
	EXPECT_EQ(of_property_count_elems_of_size(tree.find_node("/soc/charger@20"), "name", 1), 8);
	const auto props = tree.find_node("/soc/pmic@10")->properties();
	ASSERT_EQ(props.size(), 4u);
	EXPECT_STREQ(props[0].name(), "compatible");
	EXPECT_STREQ(props[2].name(), "status");
	EXPECT_STREQ(props[3].name(), "name");
}

TEST(HostTreeLoad, PointersSurviveMovingTheTree)
{
	// Callers hold raw node and string pointers, so a move has to hand over the storage without
	// relocating it. The same node and the same string address are expected from the second tree.
	device_tree first = device_tree::from_file(fixture_path("host_tree.dtb"));
	device_node *np = first.find_node("/strings");
	const char *before = nullptr;
	{
		// This scope ends before the move, so the first tree is no longer the live one when it is
		// emptied.
		live_tree live(first);
		ASSERT_EQ(of_property_read_string(np, "hello", &before), 0);
	}
	device_tree second = std::move(first);
	live_tree live(second);
	const char *after = nullptr;
	EXPECT_EQ(second.find_node("/strings"), np);
	ASSERT_EQ(of_property_read_string(np, "hello", &after), 0);
	EXPECT_EQ(after, before);
	EXPECT_STREQ(after, "hello");
}

TEST(HostTreeLoad, HandBuiltBlobKeepsDuplicatesAndItsOwnName)
{
	blob_builder b;
	b.begin("").prop("dup", { 0, 0, 0, 1 }).prop("dup", { 0, 0, 0, 2 }).prop("name", "given");
	b.begin("child@1").prop("x", { 1 }).end();
	// The name is cut at the last '@', so this node's name property becomes "odd@name". The second
	// end() closes the root.
	b.begin("odd@name@2").end().end();
	device_tree tree = device_tree::from_blob(b.finish());
	live_tree live(tree);

	const device_node *root = tree.root();
	ASSERT_EQ(root->properties().size(), 3u) << "no second name property appended";
	EXPECT_STREQ(root->properties()[0].name(), "dup");
	EXPECT_STREQ(root->properties()[1].name(), "dup");
	std::uint32_t v = 0;
	// A minimum of 1 with a maximum of 0 asks for exactly one cell, so v is large enough.
	EXPECT_EQ(of_property_read_variable_u32_array(root, "dup", &v, 1, 0), 1);
	EXPECT_EQ(v, 1u) << "the first of two duplicates wins";
	EXPECT_STREQ(string_value(root, "name"), "given");
	EXPECT_STREQ(string_value(tree.find_node("/child@1"), "name"), "child");
	EXPECT_STREQ(string_value(tree.find_node("/odd@name@2"), "name"), "odd@name");
}

// A property after a child node is no one's: the kernel reads a node's
// properties up to its first child, and so does the host.
TEST(HostTreeLoad, PropertiesAfterAChildBelongToNoNode)
{
	blob_builder b;
	b.begin("").prop("early", { 1 });
	b.begin("child@1").prop("own", { 2 }).end();
	b.prop("late", { 3 }).begin("second").end().prop("later", { 4 }).end();
	device_tree tree = device_tree::from_blob(b.finish());

	std::vector<std::string> names;
	for (const device_node *np : tree.nodes())
		for (const property &p : np->properties())
			names.push_back(node_path(np) + ":" + p.name());
	// The root's path is empty, hence ":early". "late" and "later" appear nowhere, and the
	// synthesized name follows each node's own properties.
	const std::vector<std::string> expected = { ":early", ":name", "/child@1:own",
						    "/child@1:name", "/second:name" };
	EXPECT_EQ(names, expected);
	EXPECT_EQ(tree.find_node("/second")->parent(), tree.root());
	EXPECT_EQ(tree.find_node("/child@1")->sibling(), tree.find_node("/second"));
}

TEST(HostTreeLoad, NodesAtDepth63AndBelowAreSkipped)
{
	blob_builder b;
	b.begin("");
	// With the root at depth 0 this opens 66 nodes, n65 being the deepest. Depths 0 to 62 make the
	// 63 that are kept; n63, n64 and n65 are the 3 in the warning.
	for (int depth = 1; depth <= 65; depth++)
		b.begin(("n" + std::to_string(depth)).c_str());
	b.prop("deepest", { 1 });
	// Counts down to 0 so that the root is closed as well.
	for (int depth = 65; depth >= 0; depth--)
		b.end();
	device_tree tree = device_tree::from_blob(b.finish());

	ASSERT_EQ(tree.nodes().size(), 63u) << "depths 0 to 62 are kept";
	const device_node *last = tree.nodes().back();
	EXPECT_STREQ(last->full_name(), "n62");
	EXPECT_EQ(last->child(), nullptr);

	// Where the kernel warns, the tree keeps one warning: how many nodes
	// were dropped and the first of them.
	const auto warnings = tree.warnings();
	ASSERT_EQ(warnings.size(), 1u);
	// A find() result of 0 means the warning starts with this text; the check below does the same
	// for its end.
	EXPECT_EQ(warnings[0].find("3 node(s) deeper"), 0u) << warnings[0];
	const std::string first = node_path(last) + "/n63";
	EXPECT_EQ(warnings[0].substr(warnings[0].size() - first.size()), first) << warnings[0];
	EXPECT_TRUE(fixture_tree().warnings().empty());
}

// Returns the error text, or "loaded" when nothing was thrown, so that a blob accepted by mistake
// shows up as a plain string mismatch.
std::string load_failure(std::vector<std::uint8_t> blob)
{
	try {
		device_tree::from_blob(std::move(blob));
	} catch (const load_error &e) {
		return e.what();
	}
	return "loaded";
}

TEST(HostTreeLoad, BadBlobsAreRefused)
{
	const std::vector<std::uint8_t> good = fixture_blob();
	ASSERT_GT(good.size(), 64u);

	// The header survives here, but it still states the full size, which the buffer no longer
	// holds.
	std::vector<std::uint8_t> truncated(good.begin(), good.begin() + good.size() / 2);
	std::vector<std::uint8_t> magic = good;
	magic[0] ^= 0xff;
	// 20 bytes stop just short of the version field.
	std::vector<std::uint8_t> header_only(good.begin(), good.begin() + 20);
	// Version 5: node names would be full paths.
	std::vector<std::uint8_t> old = good;
	// The version is a big-endian word at bytes 20 to 23, so this sets its lowest byte.
	old[23] = 5;
	// Replace the root's FDT_BEGIN_NODE tag with an unknown tag.
	std::vector<std::uint8_t> structure = good;
	// Offset of the structure block, where the root's tag is the first big-endian word; its lowest
	// byte is at off + 3.
	const std::uint32_t off = fdt_off_dt_struct(good.data());
	structure[off + 3] = 0x0f;
	// A property length that brings the next tag back onto the property.
	std::vector<std::uint8_t> wrap = good;
	// As a 32-bit length this is -12. The root's tag and padded empty name take 8 bytes, so the
	// property's tag is at off + 8, its length at off + 12 and its value at off + 20. Adding -12
	// to off + 20 gives off + 8, the same tag again, and a walk that trusted the length would
	// never end. The assertion makes sure that a property really sits there.
	const std::uint8_t minus12[] = { 0xff, 0xff, 0xff, 0xf4 };
	ASSERT_EQ(fdt32_to_cpu(*reinterpret_cast<const fdt32_t *>(&good[off + 8])), FDT_PROP);
	std::copy(std::begin(minus12), std::end(minus12), wrap.begin() + off + 12);

	struct row {
		const char *what;
		std::vector<std::uint8_t> blob;
		const char *message;
	} rows[] = {
		{ "empty", {}, "truncated device tree blob (FDT_ERR_TRUNCATED)" },
		{ "header cut", header_only, "truncated device tree blob (FDT_ERR_TRUNCATED)" },
		{ "half", truncated, "truncated device tree blob (FDT_ERR_TRUNCATED)" },
		{ "bad magic", magic, "not a device tree blob (FDT_ERR_BADMAGIC)" },
		{ "version 5", old,
		  "unsupported device tree blob version 5, 16 or later needed "
		  "(FDT_ERR_BADVERSION)" },
		{ "bad struct tag", structure,
		  "corrupted device tree blob (FDT_ERR_BADSTRUCTURE)" },
		{ "wrapping length", wrap, "corrupted device tree blob (FDT_ERR_BADSTRUCTURE)" },
	};
	for (const row &r : rows)
		EXPECT_EQ(load_failure(r.blob), r.message) << r.what;
}

// Every single-byte corruption of a valid blob either loads or is refused
// with load_error; whatever loads can be walked and searched.
TEST(HostTreeLoad, CorruptedBytesNeverCrash)
{
	const std::vector<std::uint8_t> good = fixture_blob();
	int refused = 0;
	for (std::size_t i = 0; i < good.size(); i++) {
		// Each byte is tried with its lowest bit, its highest bit and all its bits inverted.
		for (std::uint8_t flip : { 0x01, 0x80, 0xff }) {
			std::vector<std::uint8_t> bad = good;
			bad[i] ^= flip;
			try {
				device_tree tree = device_tree::from_blob(std::move(bad));
				// Declared after the tree and therefore destroyed before it, so the live tree
				// never outlives its nodes.
				live_tree live(tree);
				const char *s = nullptr;
				for (device_node *np : tree.nodes()) {
					of_property_read_string(np, "compatible", &s);
					of_property_read_string_helper(np, "compatible", nullptr, 0,
								       0);
				}
				// A match carries a reference that has to be dropped; when nothing matches, the
				// put receives null, which it accepts.
				tavik_node_put(
					of_find_compatible_node(nullptr, nullptr, "acme,order"));
			} catch (const load_error &) {
				refused++;
			}
		}
	}
	// Guards against a run in which no damage was noticed at all.
	EXPECT_GT(refused, 0);
	// Damaged properties may have logged errors, and tests that inspect the log expect only their
	// own records.
	clear_log();
}

// Gives each test a scratch directory that is created before it and removed with its contents
// afterwards.
class HostTreeFile : public ::testing::Test {
protected:
	void SetUp() override
	{
		// The process id keeps test processes running at the same time out of each other's
		// directory.
		dir_ = std::filesystem::temp_directory_path() /
		       ("host_tree_test." + std::to_string(::getpid()));
		std::filesystem::create_directories(dir_);
	}
	void TearDown() override { std::filesystem::remove_all(dir_); }

	std::string write(const char *name, const std::vector<std::uint8_t> &bytes)
	{
		std::string path = (dir_ / name).string();
		// The stream is a temporary, so it is flushed and closed at the end of this statement,
		// before a caller opens the path.
		std::ofstream(path, std::ios::binary)
			.write(reinterpret_cast<const char *>(bytes.data()),
			       static_cast<std::streamsize>(bytes.size()));
		return path;
	}

	static std::string failure(const std::string &path)
	{
		try {
			device_tree::from_file(path);
		} catch (const load_error &e) {
			return e.what();
		}
		return "loaded";
	}

	std::filesystem::path dir_;
};

TEST_F(HostTreeFile, MessagesNameTheFileAndTheReason)
{
	std::vector<std::uint8_t> magic = fixture_blob();
	// The second byte of a valid magic is 0x0d, so zeroing it is enough to spoil it.
	magic[1] = 0;
	const std::string bad = write("board.dtb", magic);
	EXPECT_EQ(failure(bad), bad + ": not a device tree blob (FDT_ERR_BADMAGIC)");

	// An empty file has its own message, unlike the empty vector passed to from_blob(), which is
	// reported as truncated.
	const std::string empty = write("empty.dtb", {});
	EXPECT_EQ(failure(empty), empty + ": empty file, not a device tree blob");

	const std::string missing = (dir_ / "missing.dtb").string();
	EXPECT_EQ(failure(missing), missing + ": cannot open (No such file or directory)");

	// Opening a directory for reading succeeds and only the read fails, hence "cannot read" here
	// and "cannot open" above.
	EXPECT_EQ(failure(dir_.string()), dir_.string() + ": cannot read (Is a directory)");

	// The unchanged blob must load from the same directory, which shows that the failures above
	// come from the contents or the path.
	const std::string good = write("good.dtb", fixture_blob());
	EXPECT_EQ(failure(good), "loaded");
}

} // namespace
} // namespace tavik::host::test
