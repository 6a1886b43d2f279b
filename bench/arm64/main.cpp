// SPDX-License-Identifier: GPL-2.0
//
// arm64_cost: what tavik.ko's own code costs on arm64, beside the same
// readers written as plain kernel C, for one or more compilers.  For every
// reader it runs the module's machine code under an emulator and counts
// the instructions of the module itself on the success path and on the
// failure path with the default log mask (the called kernel services are
// not counted), and it checks that tavik and the reference return the same,
// log the same and leave the same buffer.  Then the footprint: section
// sizes, the largest stack frame and the deepest chain of calls.
#include "elf_file.h"
#include "machine.h"
#include "readers.h"
#include "stack.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <fstream>
#include <iostream>
#include <stdexcept>

namespace {

using nlohmann::json;
using namespace tavik::bench;

constexpr double u32_success_goal = 24, text_goal = 4096, frame_goal = 64, chain_goal = 128;

json row(const std::string &figure, double value, std::optional<double> goal,
	 const std::string &note = "")
{
	json r = { { "figure", figure }, { "value", value } };
	r["goal"] = goal ? json(*goal) : json(nullptr);
	if (!goal)
		r["ratio"] = nullptr;
	else
		r["ratio"] = *goal != 0 ? value / *goal : (value == 0 ? 0.0 : 1e9);
	if (!note.empty())
		r["note"] = note;
	return r;
}

// A log record on one line: the level byte and the newline written out.
std::string printable(const std::string &record)
{
	std::string text;
	for (const char c : record)
		text += c == '\n' ? "\\n" : c == '\001' ? "\\001" : std::string(1, c);
	return text;
}

std::string describe(const call_result &r)
{
	std::string text = "result " + std::to_string(r.result);
	for (const auto &line : r.log)
		text += ", log \"" + printable(line) + "\"";
	return text;
}

std::string signed_text(int64_t n)
{
	return (n > 0 ? "+" : "") + std::to_string(n);
}

void instruction_rows(json &rows, const std::string &compiler, const std::string &folder)
{
	const elf_file tavik(folder + "/tavik/tavik.elf");
	const elf_file reference(folder + "/tavik_reference/tavik_reference.elf");
	machine ours(tavik), plain(reference);
	for (const auto &c : reader_calls()) {
		for (const auto how : { outcome::success, outcome::failure }) {
			const auto path = how == outcome::success ? "success" : "failure";
			const auto t = ours.call(c.name, c.args, how);
			const auto r = plain.call(c.name, c.args, how);
			if (!(t == r))
				throw std::runtime_error(compiler + ": " + c.name + " (" + path +
							 "): tavik gives " + describe(t) +
							 ", the reference " + describe(r));
			const auto figure =
				compiler + ": " + c.name + ", " + path + ": instructions";
			const auto diff = static_cast<int64_t>(t.instructions) -
					  static_cast<int64_t>(r.instructions);
			rows.push_back(row(figure, t.instructions, r.instructions,
					   "reference " + std::to_string(r.instructions) + ", " +
						   signed_text(diff)));
			if (c.name == "tavik_read_u32" && how == outcome::success)
				rows.push_back(
					row(compiler + ": tavik_read_u32, success: instructions",
					    t.instructions, u32_success_goal, "at most 24"));
		}
	}
}

uint64_t section_bytes(const elf_file &module, const std::string &prefix)
{
	uint64_t bytes = 0;
	for (const auto &[name, size] : module.sections())
		if (name == prefix || name.rfind(prefix + ".", 0) == 0)
			bytes += size;
	return bytes;
}

void footprint_rows(json &rows, const std::string &compiler, const std::string &folder)
{
	const elf_file module(folder + "/tavik/tavik.ko");
	const elf_file reference(folder + "/tavik_reference/tavik_reference.ko");
	for (const auto *section : { ".text", ".rodata", ".data" }) {
		const auto bytes = section_bytes(module, section);
		rows.push_back(row(
			compiler + ": tavik.ko " + section + ": bytes", bytes,
			std::string(section) == ".text" ? std::optional(text_goal) : std::nullopt,
			"reference " + std::to_string(section_bytes(reference, section))));
	}
	const auto frames = frames_under(folder + "/tavik");
	auto largest = frames.begin();
	for (auto it = frames.begin(); it != frames.end(); ++it)
		if (it->second > largest->second)
			largest = it;
	if (largest != frames.end())
		rows.push_back(row(compiler + ": largest stack frame: bytes", largest->second,
				   frame_goal, largest->first));
	const elf_file image(folder + "/tavik/tavik.elf");
	const auto deepest = deepest_chain(image, frames);
	std::string path;
	for (const auto &f : deepest.functions)
		path += (path.empty() ? "" : " > ") + f;
	rows.push_back(row(compiler + ": deepest chain of calls: stack bytes", deepest.bytes,
			   chain_goal, path));
	// The image links only when every call leaves for a listed kernel service,
	// none of which allocates.
	rows.push_back(row(compiler + ": heap use: bytes", 0, 0, "calls no allocator"));
}

} // namespace

int main(int argc, char **argv)
{
	CLI::App app { "Counts tavik.ko's own arm64 instructions per reader beside a plain-C "
		       "reference, and measures its footprint; writes the figures as JSON." };
	std::vector<std::string> builds;
	std::string output;
	app.add_option("--build", builds,
		       "COMPILER:FOLDER, a folder holding tavik/ (tavik.ko, tavik.elf, .su files) "
		       "and tavik_reference/ (tavik_reference.elf)")
		->required();
	app.add_option("--output", output, "JSON file of figures to write")->required();
	CLI11_PARSE(app, argc, argv);

	try {
		json rows = json::array();
		for (const auto &b : builds) {
			const auto colon = b.find(':');
			if (colon == std::string::npos)
				throw std::runtime_error("--build " + b + ": want COMPILER:FOLDER");
			const auto compiler = b.substr(0, colon), folder = b.substr(colon + 1);
			instruction_rows(rows, compiler, folder);
			footprint_rows(rows, compiler, folder);
		}
		std::ofstream(output) << rows.dump(2) << "\n";
	} catch (const std::exception &e) {
		std::cerr << "arm64_cost: " << e.what() << "\n";
		return 1;
	}
	return 0;
}
