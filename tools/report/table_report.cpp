// SPDX-License-Identifier: GPL-2.0
//
// The table reporter: its layout follows the number of boards, never the
// options that ask for other files besides.
#include "tools/common/text.h"
#include "tools/report/tables.h"

namespace tavik::tool::report {

namespace {

// Chooses between the two table layouts and builds the finding and verdict text they show. write()
// looks only at the number of boards: exactly one goes to the board table, any other count, zero
// included, to the matrix table. The reporter keeps its own copy of the options, so the caller's
// may go away before write() runs. finding_line() and verdict_text() return their text and print
// nothing.
class table final : public reporter {
public:
	explicit table(const options &opts) : opts_(opts) {}

	void write(std::ostream &out, const matrix::matrix_result &run) const override
	{
		if (run.boards.size() == 1)
			print_board_table(out, run, opts_);
		else
			print_matrix_table(out, run, opts_);
	}

private:
	options opts_;
};

} // namespace

std::string finding_line(const matrix::finding &f)
{
	std::string line = "    " + std::string(matrix::severity_name(f.level)) + " " +
			   std::string(matrix::kind_name(f.kind)) + ": " + f.node;
	if (f.property)
		line += " " + *f.property;
	line += ": " + f.message;
	if (f.source)
		line += " [" + *f.source + "]";
	return visible(line);
}

std::string verdict_text(const probe::probe_result &probe)
{
	std::string line = "the probe " + std::string(probe::verdict_name(probe.outcome));
	if (probe.outcome == probe::verdict::fails || probe.outcome == probe::verdict::declines) {
		// A probe without a known place still gets a full sentence, with "?" for the place and no
		// return value unless one is known.
		line += " at " + probe.at.value_or("?");
		if (probe.returns)
			line += ", returning " + std::to_string(*probe.returns);
	}
	if (probe.outcome == probe::verdict::completes)
		line += probe.reads.empty() ? ": nothing read from the tree"
					    : " its device-tree reads";
	if (probe.outcome == probe::verdict::depends)
		line += " on " + (probe.depends_on.empty()
					  ? std::string("conditions the board does not decide")
					  : probe.depends_on);
	if (probe.outcome == probe::verdict::declines)
		line += " (no device here, as the driver core takes it)";
	// The bound is independent of the verdict, so this note can follow any of the endings above.
	if (probe.bounded)
		line += " (exploration stopped: " + probe.bound + ")";
	return line;
}

std::unique_ptr<reporter> table_reporter(const options &opts)
{
	return std::make_unique<table>(opts);
}

} // namespace tavik::tool::report
