// SPDX-License-Identifier: GPL-2.0
//
// libFuzzer target for `tavik schema --against`: the input is a binding and
// the files its $refs reach, written into a bindings folder of their own and
// compared with a small driver model as the command compares them.  A line
// "#@ NAME" (a YAML comment) starts the file bindings/NAME; the text before
// the first such line is bindings/power/supply/binding.yaml, the binding
// compared.  The comparison either gives differences or throws tool_error
// naming why; the text output is one visible line per difference, and the
// JSON document parses with one entry per difference.
#include "tools/common/errors.h"
#include "tools/schema/drift.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace tavik::tool;
using namespace tavik::tool::schema;

constexpr std::size_t max_files = 8;
constexpr std::string_view marker = "#@ ";

[[noreturn]] void fail(const char *what, const std::string &detail)
{
	std::fprintf(stderr, "binding_fuzzer: %s: %s\n", what, detail.c_str());
	std::abort();
}

// The folder the files go into, one per process, removed at exit.
struct scratch_folder {
	fs::path root;
	scratch_folder()
	    : root(fs::temp_directory_path() /
		   ("tavik-binding-fuzz-" + std::to_string(::getpid())) / "bindings")
	{}
	~scratch_folder()
	{
		std::error_code ec;
		fs::remove_all(root.parent_path(), ec);
	}
};

const fs::path &bindings()
{
	static const scratch_folder folder;
	return folder.root;
}

// NAME as a path below the bindings folder, or empty when it would leave it
// or names nothing: letters, digits and ".,_-/" only, no "..".
fs::path file_name(std::string_view name)
{
	std::string kept;
	for (char c : name)
		if (std::isalnum(static_cast<unsigned char>(c)) ||
		    std::string_view(".,_-/").find(c) != std::string_view::npos)
			kept += c;
	while (!kept.empty() && kept.front() == '/')
		kept.erase(0, 1);
	const fs::path path = fs::path(kept).lexically_normal();
	if (kept.empty() || path.empty() || *path.begin() == ".." || path.filename().empty())
		return {};
	return path;
}

// The input's files: (path below the bindings folder, text), the binding
// first.
std::vector<std::pair<fs::path, std::string>> split_files(std::string_view input)
{
	std::vector<std::pair<fs::path, std::string>> files { { "power/supply/binding.yaml", "" } };
	while (!input.empty()) {
		const std::size_t end = input.find('\n');
		const std::string_view line = input.substr(0, end);
		input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
		if (line.substr(0, marker.size()) == marker && files.size() < max_files) {
			const fs::path name = file_name(line.substr(marker.size()));
			if (!name.empty()) {
				files.emplace_back(name, "");
				continue;
			}
		}
		files.back().second.append(line).append(end == std::string_view::npos ? "" : "\n");
	}
	return files;
}

void write_files(const std::vector<std::pair<fs::path, std::string>> &files)
{
	std::error_code ec;
	fs::remove_all(bindings(), ec);
	for (const auto &[name, text] : files) {
		const fs::path path = bindings() / name;
		fs::create_directories(path.parent_path(), ec);
		if (fs::is_directory(path, ec))
			continue;
		std::ofstream(path, std::ios::binary) << text;
	}
}

property_model property(const char *name, value_kind kind, const char *from)
{
	property_model prop;
	prop.name = name;
	prop.kind = kind;
	prop.from = from;
	prop.call = "of_property_read_u32";
	return prop;
}

// A charger's probe: a bounded current with a default, a required string,
// a flag, a GPIO, a supply and a child node's value; with @unsure, a read
// it could not evaluate.
binding_model charger_model(bool unsure)
{
	binding_model model;
	model.driver = "charger.c";
	model.compatibles = { "fuzz,charger" };
	property_model current = property("fuzz,current-microamp", value_kind::integer, "c:10");
	current.fallback = 500000;
	current.range.minimum = 100000;
	current.range.maximum = 3000000;
	property_model label = property("fuzz,label", value_kind::string, "c:12");
	label.required = true;
	model.node.properties = { current, label, property("fuzz,flag", value_kind::flag, "c:14"),
				  property("enable-gpios", value_kind::gpio, "c:16"),
				  property("vbus-supply", value_kind::supply, "c:18") };
	node_model &child = model.node.children["battery"];
	child.from = "c:20";
	child.properties = { property("fuzz,cells", value_kind::integer, "c:20") };
	model.per_compatible["fuzz,charger"].ranges["fuzz,current-microamp"].maximum = 2000000;
	if (unsure)
		model.not_evaluated.push_back({ "c:30", "of_property_read_u32", "unknown name" });
	return model;
}

bool has_control(std::string_view text)
{
	for (char c : text)
		if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
			return true;
	return false;
}

void check_text(const std::vector<difference> &found)
{
	std::ostringstream out;
	print_drift(out, found);
	std::istringstream lines(out.str());
	std::size_t count = 0;
	for (std::string line; std::getline(lines, line); ++count)
		if (has_control(line))
			fail("a control character in a drift line", line);
	if (count != found.size())
		fail("not one line per difference", out.str());
}

void check_json(const std::string &binding, const drift &result)
{
	std::ostringstream out;
	print_drift_json(out, binding, "charger.c", result);
	nlohmann::json doc;
	try {
		doc = nlohmann::json::parse(out.str());
	} catch (const nlohmann::json::exception &e) {
		fail("a JSON document that does not parse", e.what());
	}
	if (doc["differences"].size() != result.found.size() ||
	    doc["not_evaluated"].size() != result.not_evaluated.size())
		fail("a JSON document that lost differences", out.str());
}

void compare(const std::string &binding, bool unsure)
{
	drift result;
	try {
		result = compare_binding(charger_model(unsure), binding);
	} catch (const tool_error &e) {
		if (std::string_view(e.what()).empty())
			fail("an error that says nothing", binding);
		return;
	} catch (const std::exception &e) {
		fail("an exception other than tool_error", e.what());
	}
	check_text(result.found);
	check_text(result.not_evaluated);
	check_json(binding, result);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
	const auto files =
		split_files(std::string_view(reinterpret_cast<const char *>(data), size));
	write_files(files);
	const std::string binding = (bindings() / files.front().first).string();
	compare(binding, false);
	compare(binding, true);
	return 0;
}
