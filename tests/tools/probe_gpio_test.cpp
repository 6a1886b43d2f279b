// SPDX-License-Identifier: GPL-2.0
//
// `tavik check --from` over gpiolib's lookups on a board whose provider
// nodes say what the kernel does: fixtures/probe/gpio.c takes a line per
// child node, as gpio-keys does, on boards written here.
#include "run_tool.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

const std::string dir = std::string(TOOLS_FIXTURES) + "/probe";

json probe_on(const std::string &body)
{
	const scratch_dir scratch;
	const std::string board = scratch.file(
		"board.dts", "/dts-v1/;\n/ {\n\tgpio: gpio { gpio-controller; #gpio-cells = <2>; "
			     "interrupt-controller; #interrupt-cells = <2>;\n\t\thog { gpio-hog; "
			     "gpios = <3 0>; output-low; };\n\t};\n\tgpio_off: gpio-off { "
			     "gpio-controller; #gpio-cells = <2>; status = \"disabled\"; };\n\t"
			     "gpio_noirq: gpio-noirq { gpio-controller; #gpio-cells = <2>; };\n\t"
			     "intc: intc { interrupt-controller; #interrupt-cells = <1>; };\n" +
				     body + "\n};\n");
	const tool_run run = run_tool({ "check", board, "--from", dir + "/gpio.c", "--json",
					"--from-I", dir + "/include" });
	EXPECT_LE(run.status, 1) << run.err;
	return run.out.empty() ? json() : json::parse(run.out)["drivers"][0]["probes"][0];
}

// The keys node: "led-gpios" on lines of their own, then @keys.
std::string keys(const std::string &keys, const std::string &leds = "led-gpios = <&gpio 20 0>;")
{
	return "\tkeys { compatible = \"fixture,gpio-keys\"; " + leds + "\n" + keys + "\t};";
}

std::string key(int n, const std::string &gpios)
{
	return "\t\tkey-" + std::to_string(n) + " { gpios = <" + gpios + ">; linux,code = <" +
	       std::to_string(100 + n) + ">; };\n";
}

// "VERDICT [RETURNS]", then "PROPERTY STATUS [VALUE] [(RESULT)] [if
// CONDITION]" of each row.
std::vector<std::string> summary(const json &probe)
{
	std::vector<std::string> out {
		probe["verdict"].get<std::string>() +
		(probe["returns"].is_null() ? "" : " " + probe["returns"].dump())
	};
	for (const auto &r : probe["reads"]) {
		std::string line =
			r["property"].is_string() ? r["property"].get<std::string>() : "-";
		line += " " + r["status"].get<std::string>();
		if (!r["value"].is_null())
			line += " " + r["value"].dump();
		if (!r["result"].is_null() && r["result"].get<std::int64_t>() < 0)
			line += " (" + r["result"].dump() + ")";
		if (!r["condition"].is_null())
			line += " if " + r["condition"].get<std::string>();
		out.push_back(line);
	}
	return out;
}

struct gpio_case {
	const char *what;
	std::string body;
	std::vector<std::string> summary;
};

// A line of an available gpio controller is handed out, and so is the
// irq it maps (the provider is an interrupt controller): the probe
// completes.  Linux 6.1's gpiolib otherwise gives -ENOENT to gpiod_count()
// of no gpios (an array of that many, a size_t, is no allocation: -ENOMEM), -EPROBE_DEFER while the
// provider's node is disabled, -EBUSY for a line the chip hogs, the phandle list's -EINVAL where
// the provider has no "#gpio-cells".  A line two consumers name, or a chip that is no interrupt
// controller, is the order of probes or the chip driver's to decide: not evaluated.
class GpioLookups : public testing::TestWithParam<gpio_case> {};

TEST_P(GpioLookups, AsLinuxOnTheBoardsProviders)
{
	EXPECT_EQ(summary(probe_on(GetParam().body)), GetParam().summary);
}

INSTANTIATE_TEST_SUITE_P(
	Probe, GpioLookups,
	testing::Values(
		gpio_case { "two_keys",
			    keys(key(1, "&gpio 1 1") + key(2, "&gpio 2 0")),
			    { "completes", "led-gpios ok 1", "gpios ok 1", "linux,code ok 101",
			      "gpios ok 1", "linux,code ok 102" } },
		gpio_case { "no_led_gpios",
			    keys(key(1, "&gpio 1 1"), ""),
			    { "fails -12", "led-gpios failed (-2)", "- not reached",
			      "linux,code not reached" } },
		gpio_case { "two_led_gpios",
			    keys(key(1, "&gpio 1 1"), "led-gpios = <&gpio 20 0>, <&gpio 21 0>;"),
			    { "completes", "led-gpios ok 2", "gpios ok 1", "linux,code ok 101" } },
		gpio_case { "disabled_provider",
			    keys(key(1, "&gpio_off 1 0")),
			    { "fails -517", "led-gpios ok 1", "gpios failed (-517)",
			      "linux,code not reached" } },
		gpio_case { "hogged_line",
			    keys(key(1, "&gpio 3 0")),
			    { "fails -16", "led-gpios ok 1", "gpios failed (-16)",
			      "linux,code not reached" } },
		gpio_case { "no_gpio_cells",
			    keys(key(1, "&intc 1")),
			    { "fails -22", "led-gpios ok 1", "gpios failed (-22)",
			      "linux,code not reached" } },
		gpio_case { "shared_line",
			    keys(key(1, "&gpio 4 0")) + "\n\tother { reset-gpios = <&gpio 4 0>; };",
			    { "depends", "led-gpios ok 1", "gpios not evaluated",
			      "linux,code ok 101 if !(IS_ERR(key->gpiod)) && !(key->irq<0) && "
			      "!(error<0)" } },
		gpio_case { "no_irq_controller",
			    keys(key(1, "&gpio_noirq 1 0")),
			    { "completes", "led-gpios ok 1", "gpios ok 1",
			      "linux,code ok 101 if !(key->irq<0) && !(error<0)" } }),
	[](const auto &info) { return std::string(info.param.what); });

// Ten keys on one controller: each line, its irq, its debounce and its irq
// request decide nothing the board leaves open, so the keys do not
// multiply the runs (2^10 would pass the bound of 256); the debounce the
// chip may lack is not known after its if, on every key.
TEST(ProbeGpio, KeysDoNotMultiplyTheRuns)
{
	std::string all;
	for (int n = 0; n < 10; n++)
		all += key(n, "&gpio " + std::to_string(n + 4) + " 0");
	const json probe = probe_on(keys(all));
	EXPECT_EQ(probe["verdict"], "completes");
	EXPECT_TRUE(probe["bounded"].is_null()) << probe["bounded"];
	std::size_t codes = 0;
	for (const auto &r : probe["reads"])
		codes += r["property"] == "linux,code" && r["status"] == "ok";
	EXPECT_EQ(codes, 10U);
}

} // namespace
