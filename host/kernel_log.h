// SPDX-License-Identifier: GPL-2.0
//
// The host kernel log: what _printk() has stored, record by record, as Linux
// 6.1's printk stores it (host/kernel_log.cpp says how).
#pragma once

#include <string>
#include <vector>

namespace tavik::host {

// One record of the kernel log.
struct log_record {
	int level;	  // 0..7, from the leading KERN_<LEVEL> prefix
	std::string text; // level prefixes stripped, one trailing '\n' removed
};

// The records written since the last take_log()/clear_log(), oldest first.
std::vector<log_record> log_records();
// The same, and the log is emptied.
std::vector<log_record> take_log();
void clear_log();
// A record as "dmesg -r" shows it, without the timestamp: "<3>text".
std::string dmesg_line(const log_record &record);

} // namespace tavik::host
