// A simulated machine with its service manager: a short way to register the
// Tidewarden service, and a check after each test that the code under test
// closed every handle of the manager it opened.
#pragma once
#include <cstdint>
#include <string>

#include "link/names.h"
#include "platform/sim/machine.h"
#include "sim_fixture.h"

class SimServiceTest : public SimMachineTest {
 protected:
  void TearDown() override {
    EXPECT_EQ(SM().handlesOpen, 0u) << "a service-manager handle was left open";
    SimMachineTest::TearDown();
  }
  sim::ServiceManager& SM() { return Machine().serviceManager; }
  sim::SimService* Service() { return SM().Find(kServiceName); }

  // The Tidewarden service, registered in the given state to run binaryPath.
  void RegisterService(std::uint32_t state, const std::wstring& binaryPath) {
    sim::SimService service;
    service.name = kServiceName;
    service.displayName = kServiceDisplayName;
    service.binaryPath = binaryPath;
    service.status.currentState = state;
    SM().services[L"tidewarden service"] = service;
  }
};
