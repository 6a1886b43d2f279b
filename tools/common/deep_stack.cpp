// SPDX-License-Identifier: GPL-2.0
#include "tools/common/deep_stack.h"

#include <exception>
#include <pthread.h>

namespace tavik::tool {

namespace {

// Lives on the starting thread's stack, which is enough because that thread joins the new one
// before it returns.
struct deep_work {
	const std::function<int()> &work;
	int status = 0;
	std::exception_ptr thrown = nullptr;
};

extern "C" void *run_deep_work(void *data)
{
	auto &w = *static_cast<deep_work *>(data);
	try {
		w.status = w.work();
	} catch (...) {
		// An exception that left a thread's start function would end the process, so it is carried
		// back and rethrown after the join.
		w.thrown = std::current_exception();
	}
	return nullptr;
}

// Runs @work on a new thread of @bytes of stack; with @as_default, the size
// becomes every later thread's too.
int run_on_new_thread(std::size_t bytes, bool as_default, const std::function<int()> &work)
{
	pthread_attr_t attr;
	if (::pthread_attr_init(&attr) != 0)
		return work();
	deep_work w { work };
	pthread_t thread;
	// Creating the thread comes last in the chain, so if any step fails @work has not begun, and
	// the fallback below runs it exactly once.
	const bool started = ::pthread_attr_setstacksize(&attr, bytes) == 0 &&
			     (!as_default || ::pthread_setattr_default_np(&attr) == 0) &&
			     ::pthread_create(&thread, &attr, run_deep_work, &w) == 0;
	::pthread_attr_destroy(&attr);
	if (!started)
		return work();
	::pthread_join(thread, nullptr);
	if (w.thrown)
		std::rethrow_exception(w.thrown);
	return w.status;
}

} // namespace

int run_on_deep_stack(const std::function<int()> &work)
{
	return run_on_new_thread(deep_stack_bytes, true, work);
}

int run_on_stack(std::size_t bytes, const std::function<int()> &work)
{
	return run_on_new_thread(bytes, false, work);
}

} // namespace tavik::tool
