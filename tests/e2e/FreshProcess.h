// The plugin starts once per process, so every test that starts it needs a process of its own. Under ctest
// each test already runs alone; a run of the whole program starts the plugin in the first such test and
// runs each later one again, alone, in a child process of its own:
//
//   TEST(Startup, Something) {
//       if (!e2e::ClaimFreshProcess()) return;  // ran (and was judged) in a child process
//       ... start the plugin ...
//   }
#pragma once

namespace e2e {

// True when the plugin has not been started in this process yet: the caller starts it here. Otherwise the
// current test is run in a child process, its outcome becomes this test's, and the result is false.
bool ClaimFreshProcess();

}  // namespace e2e
