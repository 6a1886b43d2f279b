// SPDX-License-Identifier: GPL-2.0
//
// Running a command as a user runs it: its exit status, standard output
// and standard error.
#pragma once

#include <string>
#include <vector>

namespace schema_test {

struct command_output {
	int status = -1; // the exit status; -1 when it did not exit
	std::string out, err;
};

command_output run_command(const std::vector<std::string> &argv);

// A folder of its own under the temporary folder, removed with the object.
class scratch {
public:
	scratch();
	~scratch();
	scratch(const scratch &) = delete;
	scratch &operator=(const scratch &) = delete;
	const std::string &path() const { return path_; }

private:
	std::string path_;
};

} // namespace schema_test
