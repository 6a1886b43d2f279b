// SPDX-License-Identifier: GPL-2.0
//
// Where an object file's code calls each function, as a trace names the
// call: the return address as %pS prints it in a module,
// "function+0xOFF/0xSIZE [module]".  Read from the object's relocations,
// as the kernel's module loader resolves them.
#pragma once

#include <map>
#include <string>
#include <vector>

// By callee, the return addresses of its calls in code order.  Throws
// std::runtime_error when @object cannot be read.
std::map<std::string, std::vector<std::string>> call_sites(const std::string &object,
							   const std::string &module);
