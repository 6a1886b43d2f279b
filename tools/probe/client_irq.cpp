// SPDX-License-Identifier: GPL-2.0
#include "tools/probe/client_irq.h"

#include "host/big_endian.h"
#include "host/node.h"
#include "tools/driver/clang_cursor.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavik::tool::probe {

namespace {

bool has(const device_node *np, const char *name)
{
	return tavik::host::find_property(np, name) != nullptr;
}

// The first cell of @name, big-endian as the tree stores it.
std::optional<std::uint32_t> first_cell(const device_node *np, const char *name)
{
	const auto *prop = tavik::host::find_property(np, name);
	if (!prop || prop->length() < 4)
		return std::nullopt;
	return tavik::host::be32(static_cast<const std::uint8_t *>(prop->value()));
}

const device_node *by_phandle(const device_node *np, std::uint32_t handle)
{
	for (; np; np = np->sibling()) {
		if (first_cell(np, "phandle") == handle)
			return np;
		if (const device_node *found = by_phandle(np->child(), handle))
			return found;
	}
	return nullptr;
}

// The interrupt parent of @np as of_irq_find_parent() finds it: by
// "interrupt-parent", else up the tree, until a node with
// "#interrupt-cells".
const device_node *interrupt_parent(const device_node *np)
{
	const device_node *p = np;
	do {
		const auto handle = first_cell(p, "interrupt-parent");
		p = handle ? by_phandle(tavik::host::live_root(), *handle) : p->parent();
	} while (p && !has(p, "#interrupt-cells"));
	return p;
}

// The number of cells of @np's interrupt specifiers, when it says.
std::optional<std::uint32_t> interrupt_cells(const device_node *np)
{
	return np ? first_cell(np, "#interrupt-cells") : std::nullopt;
}

std::size_t cells_of(const device_node *np, const char *name)
{
	const auto *prop = tavik::host::find_property(np, name);
	return prop ? std::size_t(prop->length()) / 4 : 0;
}

// Whether of_irq_parse_one() parses the node's first interrupt: by
// "interrupts-extended" (a controller and its cells), else by
// "interrupts" with the interrupt parent's cell count.
bool first_interrupt_parses(const device_node *np)
{
	if (const auto handle = first_cell(np, "interrupts-extended")) {
		const auto n = interrupt_cells(by_phandle(tavik::host::live_root(), *handle));
		if (n && cells_of(np, "interrupts-extended") >= 1 + *n)
			return true;
	}
	const auto n = interrupt_cells(interrupt_parent(np));
	return n && cells_of(np, "interrupts") >= *n;
}

value positive(const std::string &why)
{
	value v = value::unknown(why);
	v.positive = true;
	return v;
}

} // namespace

bool is_i2c_client(CXCursor base)
{
	CXType type = clang_getCanonicalType(clang_getCursorType(base));
	if (type.kind == CXType_Pointer)
		type = clang_getCanonicalType(clang_getPointeeType(type));
	if (type.kind != CXType_Record)
		return false;
	return clang::spelling(clang_getTypeDeclaration(type)) == "i2c_client";
}

value client_irq(device_node *np)
{
	if (!np)
		return value::unknown("client->irq: the client's node is not known");
	// A host-notify client gets its irq from the adapter, not the node.
	if (has(np, "host-notify"))
		return value::unknown("client->irq: a host-notify client's irq comes from "
				      "its adapter");
	// of_irq_get_byname(np, "irq") picks the entry "interrupt-names" names
	// so; only the first entry is modelled.
	if (const auto *names = tavik::host::find_property(np, "interrupt-names");
	    names && names->length() > 0 &&
	    std::string(static_cast<const char *>(names->value())) != "irq" &&
	    std::string_view(static_cast<const char *>(names->value()),
			     std::size_t(names->length()))
			    .find(std::string_view("\0irq\0", 5)) != std::string_view::npos)
		return value::unknown("client->irq: the interrupt named \"irq\" is not the "
				      "first");
	// of_irq_get() fails with -EINVAL where nothing parses, and the core
	// stores 0; where it parses, the probe runs once the controller maps it.
	if (!first_interrupt_parses(np))
		return value::number(0);
	return positive("client->irq: the number its interrupt controller maps");
}

} // namespace tavik::tool::probe
