// SPDX-License-Identifier: GPL-2.0
//
// What tests see of the host device tree beyond the kernel's own services:
// reference counts, a count of service calls, and a service call made to
// fail on purpose.
#pragma once

struct device_node;

namespace tavik::host {

// The reference count of a node: 1 after loading, raised by of_node_get and
// by a successful of_find_compatible_node, lowered by of_node_put.
int node_refcount(const device_node *np);

// How many calls have been made to the device-tree services and kstrtoint
// (node references and the kernel log not counted).  Tests compare it before
// and after a call to see that a refused call asked the tree nothing.
unsigned long service_calls();
// Makes the @n-th counted call from now on (1: the next one) fail once, as
// for a missing property or node; kstrtoint then returns -EINVAL.  0
// cancels a failure not yet reached.
void fail_service_call(unsigned long n);

} // namespace tavik::host
