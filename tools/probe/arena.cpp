// SPDX-License-Identifier: GPL-2.0
#include "tools/probe/arena.h"

namespace tavik::tool::probe {

cell *arena::new_cell()
{
	return &cells_.emplace_back();
}

object *arena::new_object(bool zeroed)
{
	object &o = objects_.emplace_back();
	o.owner = this;
	o.zeroed = zeroed;
	return &o;
}

cell *object::field(const std::string &name)
{
	cell *&slot = fields[name];
	if (!slot) {
		slot = owner->new_cell();
		if (zeroed) {
			// Zeroed memory holds 0, but the driver has set nothing.
			slot->content = value::number(0);
			slot->zero_filled = true;
		} else {
			slot->content = value::unknown("the field '" + name + "' is never set");
		}
	}
	return slot;
}

} // namespace tavik::tool::probe
