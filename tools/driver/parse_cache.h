// SPDX-License-Identifier: GPL-2.0
//
// Saved parses kept between runs, so that a run re-parses only the drivers
// whose source, build arguments or headers changed.  An entry is keyed by
// the tool itself, libclang's version, the parse's arguments, the file's
// name and content; it lists every file the parse read with a hash of its
// content, and is used only while each still has that content.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tavik::tool {

class parse_cache {
public:
	// The cache in @folder (created when missing).
	explicit parse_cache(std::string folder);

	// The key of a parse of @path (its content read from disk) with @args.
	// None when the file cannot be read.
	std::optional<std::string> key(const std::string &path,
				       const std::vector<std::string> &args) const;

	struct entry {
		std::string saved;  // the saved unit
		std::string report; // what the parse reported (missing headers)
	};
	// The entry of @key, when every file it read is unchanged.
	std::optional<entry> find(const std::string &key) const;

	// Keeps @saved under @key (moved into the cache, or copied from another
	// file system), with the files the parse read and its report; returns
	// where it is kept.  A failure to keep it only loses the entry: none
	// then, and @saved is where it was, or gone when it was moved.
	std::optional<std::string> keep(const std::string &key, const std::string &saved,
					const std::vector<std::string> &files_read,
					const std::string &report) const;

private:
	std::string folder_;
};

} // namespace tavik::tool
