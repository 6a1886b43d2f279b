// SPDX-License-Identifier: GPL-2.0
#include "tools/schema/schema_command.h"

#include "tools/common/errors.h"
#include "tools/common/files.h"
#include "tools/common/text.h"
#include "tools/probe/analyse.h"
#include "tools/schema/binding_model.h"
#include "tools/schema/bus_properties.h"
#include "tools/schema/call_sites.h"
#include "tools/schema/drift.h"
#include "tools/schema/driver_meta.h"
#include "tools/schema/example.h"
#include "tools/schema/schema_write.h"
#include "tools/schema/source_comments.h"
#include "tools/schema/stand_in.h"
#include "tools/tree/dts_compiler.h"
#include "tools/tree/tree_input.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <filesystem>
#include <iostream>

namespace tavik::tool {

namespace {

namespace fs = std::filesystem;

// Implements the schema subcommand. add_schema_command ties the options to a schema_request, and
// run_schema later acts on the filled request. driver_model parses the drivers, runs their probes,
// derives the binding model and produces the example text. From there run_schema either compares
// the model with an existing binding and reports through its exit status, or lets describe
// complete the title and maintainers and writes a new binding.
constexpr const char *schema_footer =
	R"(The driver's probe runs once per compatible of its match table over a tree
holding only a node of that compatible; where it fails on a missing
property, the property is added and the probe runs again.  So `required:`
lists what the probe cannot do without, `default:` each fallback, and
minimum/maximum/enum the values its checks reject (under allOf/if per
compatible where the constants come from the matched entry's data).  Reads
the interpreter cannot evaluate are listed as comments at the top.

--example TREE adds the probe over a board that binds the driver, and takes
the example from that board's node; without it the example is a node with
the defaults and the values the probe accepted.

--against BINDING.yaml prints one line per difference between the driver
and that binding instead ("DRIVER.c:LINE: BINDING.yaml:LINE: KIND:
PROPERTY: what differs"), KIND being "not in binding", "never read",
"required", "type", "size", "default" or "range".  --json prints {"binding",
"driver", "differences": [{"kind", "property", "from", "binding", "text"}]}.

Exit status: 0 when the binding is written, or no difference is found; 1
when --against finds any; 2 for a usage error, a driver that cannot be
parsed or has no match table, or a binding that cannot be read.

Examples:
  tavik schema drivers/power/supply/cw2015_battery.c -p BUILD_DIR \
      -o bindings/power/supply/cellwise,cw2015.yaml
  tavik schema drivers/power/supply/bq25980_charger.c -p BUILD_DIR \
      --against Documentation/devicetree/bindings/power/supply/bq25980.yaml
)";

// The file's path below a bindings folder, as $id names it.
std::string id_path(const std::string &output, const std::string &first_compatible)
{
	// Standard output has no path to take an id from, so a first compatible of "cellwise,cw2015"
	// gives "cellwise,cw2015.yaml".
	if (output.empty() || output == "-")
		return first_compatible + ".yaml";
	// The path is made absolute first so that a relative name given from inside a bindings folder
	// still shows that folder. The last "/bindings/" counts: /src/bindings/power/x.yaml gives
	// power/x.yaml, and a path without one gives just x.yaml.
	const std::string path = fs::absolute(output).lexically_normal().string();
	const std::string folder = "/bindings/";
	const auto at = path.rfind(folder);
	return at == std::string::npos ? fs::path(output).filename().string()
				       : path.substr(at + folder.size());
}

// The probes over the example board go into @results; returns its bound
// node's source text.
std::string board_example(std::vector<probe::driver_result> &results, const schema_request &request,
			  const std::vector<probe::parsed_driver> &drivers)
{
	const tree_input input = read_tree_input(request.example);
	const std::vector<std::uint8_t> blob =
		input.is_blob ? input.bytes
			      : compile_dts(input, { request.example_opts.include_dirs, true });
	const host::device_tree tree = host::device_tree::from_blob(blob);
	std::string node;
	for (auto &d : probe::probe_parsed(tree, drivers)) {
		// The node path is copied before the result is moved away. The first driver that has a
		// probe supplies the example, but the results of all drivers are kept for the model.
		if (node.empty() && !d.probes.empty())
			node = d.probes.front().node;
		results.push_back(std::move(d));
	}
	if (node.empty())
		throw tool_error(request.example + ": the driver binds no node of it");
	// The path came from a tree built from this same blob, so it must be looked up here and not in
	// another compilation of the source.
	return schema::node_source(blob, node);
}

schema::binding_model driver_model(const schema_request &request, std::string &example)
{
	// Parsed once: the stand-in runs of every compatible and the example
	// board interpret the same units.
	const auto drivers = probe::parse_drivers(request.drivers, request.scan);
	schema::stand_in_runs runs = schema::run_without_board(drivers);
	if (!request.example.empty())
		example = board_example(runs.results, request, drivers);
	schema::binding_model model = schema::derive_model(runs.results);
	schema::add_bus_properties(model, drivers);
	schema::add_fixed_lengths(model, drivers);
	schema::describe_from_source(model);
	// Set before the default example is built, because defaults_source takes the node's compatible
	// from the model.
	model.compatibles = runs.compatibles;
	for (const auto &note : runs.notes)
		model.not_evaluated.push_back({ "", "probe", note });
	// Uses the values accepted for the first compatible, the same one defaults_source writes into
	// the node, so the two belong together.
	if (request.example.empty())
		example = schema::defaults_source(model, runs.values[runs.compatibles.front()]);
	return model;
}

void describe(schema::binding_model &model, const schema_request &request)
{
	// Only the first source supplies the description and authors; with several drivers their order
	// on the command line therefore matters.
	const schema::driver_meta meta = schema::read_driver_meta(request.drivers.front());
	model.title = !request.title.empty()	  ? request.title
		      : !meta.description.empty() ? meta.description
						  : model.compatibles.front();
	model.maintainers = request.maintainers.empty() ? meta.authors : request.maintainers;
	// Checked only when a binding is to be written: a drift run does not come through here, so it
	// works for a driver that names no e-mail address.
	if (model.maintainers.empty())
		throw usage_error(request.drivers.front() +
				  " has no MODULE_AUTHOR with an e-mail address: give --maintainer "
				  "'Name <address>'");
}

void write_output(const std::string &output, const std::string &text)
{
	if (output.empty() || output == "-") {
		std::cout << text;
		return;
	}
	write_whole_file(output, text);
}

} // namespace

// CLI11 keeps references to the fields of @request and fills them during parsing, so @request must
// outlive the parse and must not be moved in between.
CLI::App *add_schema_command(CLI::App &app, schema_request &request)
{
	CLI::App *schema = app.add_subcommand(
		"schema", "Write the devicetree binding a driver's probe implies, or the drift "
			  "between the driver and an existing binding");
	schema->add_option("DRIVER.c", request.drivers, "the driver's C source(s)")
		->type_name("")
		->required();
	add_scan_options(*schema, request.scan, false);
	schema->add_option("-o", request.output, "write the binding to FILE (default: stdout)")
		->type_name("FILE");
	schema->add_option("--example", request.example,
			   "a board whose node of the driver becomes the example")
		->type_name("TREE");
	add_tree_options(*schema, request.example_opts);
	auto *against = schema->add_option("--against", request.against,
					   "print the drift against this binding instead")
				->type_name("BINDING.yaml");
	// needs() makes the parser reject --json without --against, so run_schema looks at the flag
	// only in the drift branch.
	schema->add_flag("--json", request.json, "with --against: one JSON document")
		->needs(against);
	schema->add_option("--maintainer", request.maintainers,
			   "'Name <address>' (repeatable; default: the driver's MODULE_AUTHORs)")
		->type_name("TEXT");
	schema->add_option("--title", request.title, "the title (default: MODULE_DESCRIPTION)")
		->type_name("TEXT");
	schema->footer(schema_footer);
	return schema;
}

int run_schema(const schema_request &request)
{
	std::vector<std::string> inputs = request.drivers;
	for (const auto &file : { request.example, request.against })
		if (!file.empty())
			inputs.push_back(file);
	// Done before any parsing or probing, so an output that clashes with an input is refused
	// before anything is written. The board and the existing binding count as inputs alongside the
	// drivers.
	refuse_clashing_outputs({ { "-o", request.output } }, inputs);
	std::string example;
	schema::binding_model model = driver_model(request, example);
	if (!request.against.empty()) {
		const schema::drift result = schema::compare_binding(model, request.against);
		if (request.json)
			schema::print_drift_json(std::cout, request.against,
						 request.drivers.front(), result);
		else
			schema::print_drift(std::cout, result.found);
		// What could not be evaluated goes to standard error, which keeps standard output to the
		// differences or to one JSON document.
		for (const auto &d : result.not_evaluated)
			std::cerr << command_name() << ": not evaluated: " << visible(d.binding)
				  << ": " << d.kind << ": " << visible(d.property) << ": "
				  << visible(d.text) << '\n';
		for (const auto &r : model.not_evaluated)
			std::cerr << command_name() << ": not evaluated: "
				  << (r.from.empty() ? "" : visible(r.from) + ": ") << r.call
				  << ": " << visible(r.reason) << '\n';
		// Only real differences decide the status; a run with nothing but unevaluated entries
		// still returns 0.
		return result.found.empty() ? 0 : 1;
	}
	// Must precede write_binding, which reads the title and maintainers from the model as they
	// stand.
	describe(model, request);
	write_output(
		request.output,
		schema::write_binding(
			model, { id_path(request.output, model.compatibles.front()), example }));
	return 0;
}

} // namespace tavik::tool
