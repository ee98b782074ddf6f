// Group Policy's signal that it has applied the machine's policy (a refresh at
// start-up, at its interval, or on an administrator's "gpupdate"), through
// RegisterGPNotification, which is looked up in userenv.dll when needed:
// systems without it give no signal, and the service then takes a changed
// policy at its next reading of the settings.
#pragma once

namespace platform {

// Starts watching for the machine's policy; false (and nothing to wait for)
// where the system gives no such signal. One watch per process.
bool WatchMachinePolicy();
// Waits until the system has applied the machine's policy again: true then;
// false once the watch has ended (EndMachinePolicyWatch, from any thread) or
// when there is no watch.
bool WaitForMachinePolicy();
// Ends the watch; a waiting WaitForMachinePolicy returns false at once.
void EndMachinePolicyWatch();

}  // namespace platform
