// SPDX-License-Identifier: GPL-2.0
//
// The gpio, regulator and battery lookups over consumers.dts: which
// property each finds (the kernel's name lengths included), what a get
// returns when nothing is found, the line an available gpio controller
// hands out and the regulator provider's answer "not known" rather than
// guessed, and power_supply_get_battery_info's result and property table.
#include "host/device_tree.h"
#include "host/errno.h"
#include "host/kernel_api/kernel_api.h"
#include "host/kernel_api/linux_of.h"

#include <gtest/gtest.h>

#include <set>

namespace {

namespace api = tavik::host::kernel_api;
using tavik::host::node_path;

// Each test gets its own copy of the tree, made live for as long as the test runs. No test here
// depends on what another did.
class consumers : public testing::Test {
protected:
	consumers()
	    : tree_(tavik::host::device_tree::from_file(TAVIK_FIXTURES "/consumers.dtb")),
	      live_(tree_)
	{}
	device_node *node(const char *path) const { return tree_.find_node(path); }

	// Runs one modelled function by name, with only a node and an optional string set. A text of
	// std::nullopt stands for a NULL name, which differs from an empty one.
	api::outcome get(std::string_view fn, const char *path, std::optional<std::string> text)
	{
		api::call c;
		c.fn = api::find_function(fn);
		c.node = node(path);
		c.string = std::move(text);
		return api::evaluate(c);
	}

	// The order matters: live_ is built from tree_, and since members are destroyed in reverse, it
	// goes away before the tree it refers to.
	tavik::host::device_tree tree_;
	tavik::host::live_tree live_;
};

// The long name has 27 characters, so 31 leaves room for only four more, "-gpi". The "-gpios" and
// "-gpio" suffixes are therefore cut to the same property name.
TEST_F(consumers, gpio_property_names)
{
	const device_node *charger = node("/charger");
	EXPECT_EQ(api::find_gpio(charger, "enable")->property, "enable-gpios");
	EXPECT_EQ(api::find_gpio(charger, "reset")->property, "reset-gpio");
	// The kernel's 32-byte buffer cuts the name to 31 characters.
	EXPECT_EQ(api::find_gpio(charger, "a-very-long-connection-name")->property,
		  "a-very-long-connection-name-gpi");
	EXPECT_FALSE(api::find_gpio(charger, "power"));
	EXPECT_FALSE(api::find_gpio(charger, std::nullopt)) << "no gpios or gpio";
	const auto legacy = api::find_gpio(node("/spi"), "sck");
	// The lookup result is optional, so it must be known to hold a value before its fields are
	// read below.
	ASSERT_TRUE(legacy);
	EXPECT_EQ(legacy->property, "gpio-sck");
	EXPECT_EQ(legacy->needs_config, "CONFIG_SPI_MASTER");
}

TEST_F(consumers, gpio_get)
{
	EXPECT_EQ(get("devm_gpiod_get", "/charger", "power").result, -ENOENT);
	const api::outcome optional = get("devm_gpiod_get_optional", "/charger", "power");
	EXPECT_EQ(optional.result, 0);
	EXPECT_EQ(optional.not_known, "");
	// An available gpio controller hands out the line (1: a descriptor).
	const api::outcome found = get("gpiod_get_index", "/charger", "enable");
	EXPECT_EQ(found.not_known, "");
	EXPECT_EQ(found.result, 1);
	EXPECT_EQ(node_path(found.node), "/gpio-controller");
	EXPECT_EQ(found.strings, std::vector<std::string> { "enable-gpios" });
	EXPECT_EQ(get("gpiod_count", "/charger", "enable").result, 1);
	EXPECT_EQ(get("gpiod_count", "/charger", "power").result, -ENOENT);
	// The fwnode form knows no legacy names.
	EXPECT_NE(get("devm_gpiod_get", "/spi", "sck").not_known, "");
	EXPECT_EQ(get("fwnode_gpiod_get_index", "/spi", "sck").result, -ENOENT);
}

TEST_F(consumers, supplies)
{
	const device_node *charger = node("/charger");
	EXPECT_EQ(node_path(api::find_supply(charger, "vbus")), "/regulator");
	EXPECT_EQ(node_path(api::find_supply(charger, "vdd")), "/regulator") << "below the node";
	EXPECT_EQ(api::find_supply(charger, "bad"), nullptr) << "a phandle naming no node";
	EXPECT_EQ(api::find_supply(charger, "vio"), nullptr);

	// One absent supply, different answers: the plain get hands back a pointer, reported as 1,
	// whereas the enabling form returns an int, where 0 is success. The optional and exclusive
	// forms refuse with -ENODEV.
	EXPECT_EQ(get("devm_regulator_get", "/charger", "vio").result, 1) << "the dummy";
	EXPECT_EQ(get("devm_regulator_get_enable", "/charger", "vio").result, 0);
	EXPECT_EQ(get("devm_regulator_get_optional", "/charger", "vio").result, -ENODEV);
	EXPECT_EQ(get("regulator_get_exclusive", "/charger", "vio").result, -ENODEV);
	EXPECT_EQ(get("regulator_get", "/charger", std::nullopt).result, -EINVAL);
	EXPECT_NE(get("devm_regulator_get", "/charger", "vbus").not_known, "");
}

// The node is compared even when the call fails, which separates the two -ENODEV rows: one reached
// a battery node and rejected it, the other had none, printed as "(null)".
TEST_F(consumers, battery_info)
{
	struct row {
		const char *supply;
		int result;
		const char *battery;
	} rows[] = {
		{ "/gauge", 0, "/battery-b" },
		{ "/charger", -EINVAL, "/battery-a" },	  // ocv-capacity-table-1 missing
		{ "/not-simple", -ENODEV, "/battery-c" }, // "simple-battery" is not first
		{ "/no-battery", -ENODEV, "(null)" },
	};
	for (const row &r : rows) {
		const api::outcome o = get("power_supply_get_battery_info", r.supply, std::nullopt);
		EXPECT_EQ(o.not_known, "") << r.supply;
		EXPECT_EQ(o.result, r.result) << r.supply;
		EXPECT_EQ(node_path(o.node), r.battery) << r.supply;
	}
}

// The reads expand to what the kernel reads, in its order, and stop where it
// stops; each one evaluates.
TEST_F(consumers, battery_reads)
{
	auto names = [](device_node *battery) {
		std::vector<std::string> list;
		for (const api::battery_read &r : api::battery_reads(battery)) {
			EXPECT_EQ(api::evaluate(r.read).not_known, "") << *r.read.property;
			list.push_back(std::string(r.read.fn->name) + " " + *r.read.property);
		}
		return list;
	};
	const std::vector<std::string> good = names(node("/battery-b"));
	ASSERT_EQ(good.size(), 22u);
	EXPECT_EQ(good[0], "fwnode_property_read_string compatible");
	EXPECT_EQ(good[3], "fwnode_property_read_u32 charge-full-design-microamp-hours");
	EXPECT_EQ(good[18], "of_property_count_u32_elems ocv-capacity-celsius");
	EXPECT_EQ(good[19], "of_property_read_u32_array ocv-capacity-celsius");
	EXPECT_EQ(good[20], "of_get_property ocv-capacity-table-0");
	EXPECT_EQ(good[21], "of_get_property resistance-temp-table");

	const std::vector<std::string> bad = names(node("/battery-a"));
	EXPECT_EQ(bad.back(), "of_get_property ocv-capacity-table-1")
		<< "the missing table ends it";
	EXPECT_EQ(names(node("/battery-c")),
		  std::vector<std::string> { "fwnode_property_read_string compatible" });

	// The capacity read as the driver would see it.
	const api::battery_read capacity = api::battery_reads(node("/battery-b"))[3];
	EXPECT_EQ(api::evaluate(capacity.read).values.at(0).text(), "4000000");
	EXPECT_EQ(capacity.field, "charge_full_design_uah");
}

TEST_F(consumers, battery_properties_are_read_by_modelled_functions)
{
	std::set<std::string_view> names;
	for (const api::battery_property &p : api::battery_properties()) {
		// The insert reports false for a name already in the set, so a property listed twice fails
		// here.
		EXPECT_TRUE(names.insert(p.property).second) << p.property;
		EXPECT_NE(api::find_function(p.reader), nullptr) << p.reader;
	}
	EXPECT_EQ(api::battery_properties().front().property, "compatible");
	EXPECT_TRUE(names.contains("charge-full-design-microamp-hours"));
}

} // namespace
