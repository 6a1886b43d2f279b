// SPDX-License-Identifier: GPL-2.0
#include "tools/schema/bus_properties.h"

#include "tools/driver/clang_cursor.h"

#include <clang-c/Index.h>

namespace tavik::tool::schema {

namespace {

// Adds to a driver's model the properties of its node that kernel code reads on its behalf.
// add_bus_properties runs on a model that already holds the probe's own reads and adds a property
// only where the node has none of that name, so what the probe was seen to read stands. Two
// additions follow from properties already in the model; the others come from each driver's
// registered bus and from a search of its syntax tree for the client's irq member.
bool is_client(CXCursor base)
{
	CXType type = clang_getCanonicalType(clang_getCursorType(base));
	// The client may be used through a pointer or as a plain object, so one pointer level is
	// stripped before the record check.
	if (type.kind == CXType_Pointer)
		type = clang_getCanonicalType(clang_getPointeeType(type));
	if (type.kind != CXType_Record)
		return false;
	const std::string name = clang::spelling(clang_getTypeDeclaration(type));
	return name == "i2c_client" || name == "spi_device";
}

// The first `->irq` or `.irq` of an i2c or spi client in @unit's own file,
// as "FILE:LINE".
std::string client_irq_use(CXTranslationUnit unit)
{
	std::string at;
	clang_visitChildren(
		clang_getTranslationUnitCursor(unit),
		[](CXCursor c, CXCursor, CXClientData data) {
			if (!clang_Location_isFromMainFile(clang_getCursorLocation(c)))
				return CXChildVisit_Continue;
			// A node that is not a matching member access is still descended into, since the
			// access may sit deeper in the expression.
			if (clang_getCursorKind(c) != CXCursor_MemberRefExpr ||
			    clang::spelling(c) != "irq")
				return CXChildVisit_Recurse;
			// The first child of a member access is the expression left of the arrow or dot; it
			// has none where `this` is implicit.
			const auto kids = clang::children(c);
			if (kids.empty() || !is_client(kids.front()))
				return CXChildVisit_Recurse;
			const clang::location where = clang::where(c);
			*static_cast<std::string *>(data) =
				where.file + ":" + std::to_string(where.line);
			return CXChildVisit_Break;
		},
		&at);
	return at;
}

property_model core_read(const std::string &name, const std::string &from, const std::string &call,
			 bool required, std::string comment)
{
	property_model prop;
	prop.comment = std::move(comment);
	prop.name = name;
	prop.from = from;
	prop.call = call;
	// With `any`, types_definition gives no type, so the drift report compares none for these
	// properties.
	prop.kind = value_kind::any;
	prop.required = required;
	return prop;
}

} // namespace

void add_bus_properties(binding_model &model, const std::vector<probe::parsed_driver> &drivers)
{
	// core_read copies the strings out of `controller` before push_back can move the vector's
	// elements; the pointer must not be used after that.
	if (const property_model *controller = model.node.find("gpio-controller");
	    controller && !model.node.find("#gpio-cells"))
		model.node.properties.push_back(core_read(
			"#gpio-cells", controller->from, "gpiolib", false,
			"The cells of a consumer's GPIO specifier: gpiolib reads them "
			"(of_parse_phandle_with_args_map) for each lookup on this controller."));
	if (const property_model *names = model.node.find("reg-names");
	    names && !model.node.find("reg"))
		model.node.properties.push_back(core_read(
			"reg", names->from, "the OF platform code", false,
			"The node's register ranges, which reg-names names: the OF platform code "
			"makes a memory resource of each before the probe (of_device_alloc)."));
	for (const auto &d : drivers) {
		std::string bus;
		for (const auto &r : d.reg.drivers)
			if (r.bus == "i2c" || r.bus == "spi")
				bus = r.bus;
		// A driver registered on neither bus, such as a platform driver, gets nothing from this
		// loop.
		if (bus.empty())
			continue;
		if (!model.node.find("reg"))
			model.node.properties.push_back(
				core_read("reg", d.file, "the bus core", true,
					  "The client's address on its bus: the " + bus +
						  " core registers no device without it."));
		const std::string irq = d.unit ? client_irq_use(d.unit->get()) : "";
		if (!irq.empty() && !model.node.find("interrupts"))
			model.node.properties.push_back(
				core_read("interrupts", irq, "client->irq", false,
					  "The irq the " + bus +
						  " core parses before the probe, which takes it "
						  "as client->irq."));
	}
}

} // namespace tavik::tool::schema
