// What the web host's entry and the page's requests need of the host.
#pragma once

namespace platform::web {

// A replay shown as fast as the browser goes instead of at its pace; it
// still hands the browser its turn now and then.
void ReplayAtFullSpeed();

}  // namespace platform::web
