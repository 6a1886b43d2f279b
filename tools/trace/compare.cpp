// SPDX-License-Identifier: GPL-2.0
#include "tools/trace/compare.h"

#include "tools/trace/compare_rows.h"

#include <algorithm>
#include <map>

namespace tavik::tool::trace {

namespace {

// Sets the predicted outcome against @ret, the value the traced probe returned. A prediction that
// depends on something gets a reason and leaves v.outcome as it was initialised, so it is neither
// confirmed nor refuted here.
verdict_comparison compare_verdict(const probe::probe_result &p, std::int64_t ret)
{
	verdict_comparison v;
	v.kernel = std::to_string(ret);
	switch (p.outcome) {
	case probe::verdict::completes:
		v.tool = "completes";
		v.outcome = ret == 0 ? outcome::agrees : outcome::differs;
		break;
	case probe::verdict::fails:
		v.tool = "fails" + (p.returns ? " returning " + std::to_string(*p.returns) : "");
		// A predicted code has to match exactly: -22 predicted and -517 traced differ. With no
		// code predicted, any negative return agrees.
		v.outcome = (p.returns ? ret == *p.returns : ret < 0) ? outcome::agrees
								      : outcome::differs;
		break;
	case probe::verdict::declines:
		// -ENODEV or -ENXIO: the driver core's "no device here".
		v.tool = "declines" + (p.returns ? " returning " + std::to_string(*p.returns) : "");
		v.outcome = (p.returns ? ret == *p.returns : ret < 0) ? outcome::agrees
								      : outcome::differs;
		break;
	case probe::verdict::depends:
		v.tool = "depends";
		v.reason = "the prediction depends on " + p.depends_on;
		break;
	}
	return v;
}

// Pairs predicted probes with traced ones. Each traced probe starts out unclaimed and leaves that
// list when a prediction takes it. The result keeps pointers into the board and the log, so both
// have to outlive it.
class comparer {
public:
	comparer(const probe::board_result &board, const trace_log &log, const locator &locate)
	    : board_(board)
	{
		// Keyed by the address of the log's own record, the same pointer unclaimed_ holds, so a
		// claimed probe leads straight to its located reads.
		for (const auto &p : log.probes) {
			auto &reads = probe_reads_[&p];
			for (const auto &r : p.reads)
				reads.push_back({ &r, locate(r) });
		}
		for (const auto &r : log.outside)
			outside_.push_back({ &r, locate(r) });
		for (const auto &p : log.probes)
			unclaimed_.push_back(&p);
	}

	// The order matters: predictions claim their probes first, what is left counts as unpredicted,
	// and unbound() comes last because it searches the probes recorded by then. The result is
	// moved out, so this can run once per object.
	trace_comparison run()
	{
		for (std::size_t d = 0; d < board_.drivers.size(); ++d)
			for (std::size_t i = 0; i < board_.drivers[d].probes.size(); ++i)
				predicted(d, i);
		for (const probe_record *p : unclaimed_)
			unpredicted_probe(*p);
		for (const auto &t : outside_)
			if (!t.where.driver.empty())
				result_.outside.push_back(unpredicted(t));
		for (std::size_t d = 0; d < board_.drivers.size(); ++d)
			if (board_.drivers[d].not_bound)
				unbound(d);
		return std::move(result_);
	}

private:
	const probe::board_result &board_;
	std::map<const probe_record *, std::vector<traced_read>> probe_reads_;
	std::vector<traced_read> outside_;
	std::vector<const probe_record *> unclaimed_;
	trace_comparison result_;

	bool reads_in(const probe_record *p, const std::string &driver)
	{
		const auto &reads = probe_reads_[p];
		return std::any_of(reads.begin(), reads.end(), [&driver](const traced_read &t) {
			return t.where.driver == driver;
		});
	}

	// The probes of @node in the trace by the driver whose reads are in
	// @driver (all of the node's when none has such reads; else those of
	// no node with reads in @driver), removed from the unclaimed ones.
	std::vector<const probe_record *> claim(const std::string &node, const std::string &driver)
	{
		std::vector<const probe_record *> chosen;
		const probe_record *ours = nullptr;
		for (const probe_record *p : unclaimed_)
			if (p->node == node && !ours && reads_in(p, driver))
				ours = p;
		// Matching on drv also takes in attempts that made no read in the driver, such as one that
		// gave up early, once another attempt has shown which drv it is.
		for (const probe_record *p : unclaimed_)
			if (p->node == node && (!ours || p->drv == ours->drv))
				chosen.push_back(p);
		// A device the kernel gave no node (an MFD cell added without
		// one): known by its reads.
		if (chosen.empty())
			for (const probe_record *p : unclaimed_)
				if (!p->node && reads_in(p, driver))
					chosen.push_back(p);
		// Claimed probes go, so that a later prediction for the same node cannot take them again
		// and run() does not report them as unpredicted.
		std::erase_if(unclaimed_, [&chosen](const probe_record *p) {
			return std::find(chosen.begin(), chosen.end(), p) != chosen.end();
		});
		return chosen;
	}

	void predicted(std::size_t d, std::size_t i)
	{
		const auto &driver = board_.drivers[d];
		const auto &p = driver.probes[i];
		probe_comparison c;
		c.driver = driver.file;
		c.node = p.node;
		c.predicted = &p;
		c.driver_index = d;
		c.probe_index = i;
		const auto traced = claim(p.node, driver.file);
		if (traced.empty()) {
			c.verdict.outcome = outcome::predicted_not_run;
			c.verdict.tool = std::string(probe::verdict_name(p.outcome));
			// The predicted reads are still listed, each compared with an empty trace.
			for (const auto &row : p.reads) {
				std::vector<traced_read> none;
				c.rows.push_back(compare_row(row, none));
			}
			result_.probes.push_back(std::move(c));
			return;
		}
		// The last attempt in log order decides the verdict. Returns of -517, -517 and 0 give two
		// entries in earlier and a verdict on 0.
		c.traced = traced.back();
		for (std::size_t k = 0; k + 1 < traced.size(); ++k)
			c.earlier.push_back(traced[k]->ret);
		c.verdict = compare_verdict(p, c.traced->ret);
		auto &reads = probe_reads_[c.traced];
		for (const auto &row : p.reads)
			c.rows.push_back(compare_row(row, reads));
		// Has to follow the loop over the predicted rows: a read still not marked used after it is
		// one that no prediction accounts for.
		for (const auto &t : reads)
			if (!t.used)
				c.rows.push_back(unpredicted(t));
		result_.probes.push_back(std::move(c));
	}

	// A driver predicted not to bind agrees with the trace unless unpredicted_probe() has recorded
	// a probe, one without a prediction, for the same file.
	void unbound(std::size_t d)
	{
		const auto &driver = board_.drivers[d];
		const bool probed =
			std::any_of(result_.probes.begin(), result_.probes.end(),
				    [&driver](const probe_comparison &p) {
					    return !p.predicted && p.driver == driver.file;
				    });
		result_.unbound.push_back(
			{ d, driver.file, *driver.not_bound,
			  probed ? outcome::run_not_predicted : outcome::agrees });
	}

	void unpredicted_probe(const probe_record &p)
	{
		auto &reads = probe_reads_[&p];
		const auto in_driver = std::find_if(reads.begin(), reads.end(), [](const auto &t) {
			return !t.where.driver.empty();
		});
		// With no read located in a driver, which includes a probe with no reads at all, there is
		// nothing to attribute it to, so it is only counted.
		if (in_driver == reads.end()) {
			++result_.other_probes;
			return;
		}
		probe_comparison c;
		c.driver = in_driver->where.driver;
		c.node = p.node.value_or("-");
		c.traced = &p;
		c.verdict.outcome = outcome::run_not_predicted;
		c.verdict.kernel = std::to_string(p.ret);
		// Lists every read of the probe, also those located in no driver.
		for (const auto &t : reads)
			c.rows.push_back(unpredicted(t));
		result_.probes.push_back(std::move(c));
	}
};

// not_compared is no difference, so a verdict left open does not fail the comparison.
bool is_difference(outcome o)
{
	return o == outcome::differs || o == outcome::predicted_not_run ||
	       o == outcome::run_not_predicted;
}

// An unresolved row counts as a difference whatever its outcome says.
bool is_difference(const row_comparison &r)
{
	return is_difference(r.outcome) || r.unresolved;
}

} // namespace

trace_comparison compare(const probe::board_result &board, const trace_log &log,
			 const locator &locate)
{
	return comparer(board, log, locate).run();
}

std::string outcome_name(outcome o)
{
	switch (o) {
	case outcome::agrees:
		return "agrees";
	case outcome::differs:
		return "differs";
	case outcome::predicted_not_run:
		return "predicted but not run";
	case outcome::run_not_predicted:
		return "run but not predicted";
	case outcome::not_compared:
		break;
	}
	return "not compared";
}

// Gives 1 for any difference, and also when nothing was compared, so that an empty comparison does
// not pass for agreement. Probes counted only in other_probes have no effect on the status.
int comparison_exit_status(const trace_comparison &c)
{
	if (c.probes.empty() && c.outside.empty() && c.unbound.empty())
		return 1;
	bool bad = false;
	for (const auto &u : c.unbound)
		bad = bad || is_difference(u.outcome);
	for (const auto &p : c.probes) {
		bad = bad || is_difference(p.verdict.outcome);
		for (const auto &r : p.rows)
			bad = bad || is_difference(r);
	}
	for (const auto &r : c.outside)
		bad = bad || is_difference(r);
	return bad ? 1 : 0;
}

} // namespace tavik::tool::trace
