#pragma once

namespace TeskTest {

// The next console request of this kind (KDSETMODE, ...) that the process
// makes fails with EIO before it reaches the stand-in seat, as a console
// changed under the program would refuse it. This suite puts its own ioctl
// in front of the seat's for that.
void refuseNextConsoleRequest(unsigned long request);

} // namespace TeskTest
