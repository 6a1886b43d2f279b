// SPDX-License-Identifier: GPL-2.0
#include "tools/common/deep_stack.h"

#include "tools/tree/cleanup.h"

#include <exception>
#include <pthread.h>

namespace tavik::tool {

namespace {

struct deep_work {
	const std::function<int()> &work;
	int status = 0;
	std::exception_ptr thrown = nullptr;
};

extern "C" void *run_deep_work(void *data)
{
	auto &w = *static_cast<deep_work *>(data);
	use_signal_stack();
	try {
		w.status = w.work();
	} catch (...) {
		w.thrown = std::current_exception();
	}
	return nullptr;
}

} // namespace

int run_on_deep_stack(const std::function<int()> &work)
{
	pthread_attr_t attr;
	if (::pthread_attr_init(&attr) != 0)
		return work();
	deep_work w { work };
	pthread_t thread;
	const bool started = ::pthread_attr_setstacksize(&attr, deep_stack_bytes) == 0 &&
			     ::pthread_setattr_default_np(&attr) == 0 &&
			     ::pthread_create(&thread, &attr, run_deep_work, &w) == 0;
	::pthread_attr_destroy(&attr);
	if (!started)
		return work();
	::pthread_join(thread, nullptr);
	if (w.thrown)
		std::rethrow_exception(w.thrown);
	return w.status;
}

} // namespace tavik::tool
