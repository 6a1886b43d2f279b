// SPDX-License-Identifier: GPL-2.0
//
// Runs a fuzz target on saved inputs, without libFuzzer, so that any
// compiler can build it and the ordinary test run replays every corpus.
//
//   <target>_replay PATH...   each PATH a file, or a folder of files
//
// Exits 0 after running every input (a target reports a failure by aborting),
// 1 when there was no input at all, 2 for an unreadable path.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> inputs_of(const fs::path &path)
{
	if (!fs::is_directory(path))
		return { path };
	std::vector<fs::path> files;
	for (const auto &entry : fs::directory_iterator(path))
		if (entry.is_regular_file())
			files.push_back(entry.path());
	std::sort(files.begin(), files.end());
	return files;
}

bool replay(const fs::path &file)
{
	std::ifstream in(file, std::ios::binary);
	if (!in)
		return false;
	const std::vector<std::uint8_t> bytes { std::istreambuf_iterator<char>(in), {} };
	// An empty vector's data() may be null; libFuzzer always passes a pointer.
	static const std::uint8_t none = 0;
	LLVMFuzzerTestOneInput(bytes.empty() ? &none : bytes.data(), bytes.size());
	return true;
}

} // namespace

int main(int argc, char **argv)
{
	unsigned long count = 0;
	for (int i = 1; i < argc; i++) {
		std::error_code ec;
		if (!fs::exists(argv[i], ec)) {
			std::fprintf(stderr, "%s: %s: no such file or folder\n", argv[0], argv[i]);
			return 2;
		}
		for (const auto &file : inputs_of(argv[i])) {
			if (!replay(file)) {
				std::fprintf(stderr, "%s: %s: cannot read\n", argv[0],
					     file.c_str());
				return 2;
			}
			count++;
		}
	}
	std::printf("replayed %lu inputs\n", count);
	return count ? 0 : 1;
}
