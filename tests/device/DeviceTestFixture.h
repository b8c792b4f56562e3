// Fixture of the device tests: a pin file of the test's own and the device ports moved back
// after each test.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "CertPinStore.h"
#include "FakeDevice.h"
#include "TestFiles.h"
#include "UtilNetwork.h"

namespace glx::test {

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        pins = std::make_shared<CertPinStore>(dir / "certs.json");
        UtilNetwork::SetPinStore(pins);
        UtilNetwork::AbortAll(false);
    }
    void TearDown() override {
        FakeDevice::UndoRemap();
        UtilNetwork::AbortAll(false);
        UtilNetwork::SetPinStore(nullptr);
    }

    // A started device whose ports the program's device ports reach.
    std::unique_ptr<FakeDevice> Device(FakeDevice::Options options = {}) {
        auto device = std::make_unique<FakeDevice>(std::move(options));
        EXPECT_TRUE(device->Started());
        device->RemapPorts();
        return device;
    }

    TempDir dir;
    std::shared_ptr<CertPinStore> pins;
};

}  // namespace glx::test
